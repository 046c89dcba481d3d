// The error handler's side of the table operations, for tests of services that hand their
// tables' failures over: what was handed over, and for which file. Every failure is answered
// "carry on", as the handler answers a failure it has shown.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "data/table_conditions.h"

namespace irv::test {

class RecordedConditions : public data::TableConditions {
 public:
  struct Entry {
    Status s;
    data::OpKind op;
    std::string file;
  };
  data::Reaction report(const Status& s, data::OpKind op, std::string_view file, std::string_view, std::string_view,
                        int) override {
    got.push_back({s, op, std::string(file)});
    return data::Reaction::carry_on;
  }
  std::vector<Entry> got;
};

}  // namespace irv::test
