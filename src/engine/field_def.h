// Definitions of fields and index tags, as the schema lists them and the engine creates them.
#pragma once

#include <string>
#include <vector>

namespace irv::data {

enum class FieldType : char { character = 'C', numeric = 'N', date = 'D', datetime = 'T' };

struct FieldDef {
  std::string name;  // lower case, at most 10 characters
  FieldType type = FieldType::character;
  int width = 1;     // bytes in the record; date and datetime are 8
  int decimals = 0;  // numeric only
};

struct TagDef {
  std::string name;    // "baza1"
  std::string key;     // key expression, e.g. "str(pozycja,6)"
  std::string filter;  // filter expression; empty: every record
};

struct TableDef {
  std::string name;  // upper case, "BAZA"
  std::vector<FieldDef> fields;
  std::vector<TagDef> tags;  // in their fixed order; tag number n is tags[n-1]
  int record_length() const {
    int n = 1;
    for (const auto& f : fields) n += f.width;
    return n;
  }
};

}  // namespace irv::data
