// The one path from a failed table operation to the user for services that work on their tables
// directly (the monthly run, the year closing and reset, the document operations): each failure
// is handed, with its operation kind and the table's file, to the same handler the access layer
// hands its own to (P_ErrHandle), which reacts as its table of conditions says (repair and end of
// the program for damage, a repeat after a read-only message, a message for a table in use).
#pragma once

#include <initializer_list>
#include <source_location>
#include <string_view>

#include "common/status.h"
#include "data/err_handle.h"
#include "engine/dbf_table.h"

namespace irv::data {

// Where the conditions go: the access layer (TableAccess), or a test's recorder.
class TableConditions {
 public:
  virtual ~TableConditions() = default;
  // Hands a condition to the handler; answers its reaction.
  virtual Reaction report(const Status& s, OpKind op, std::string_view file, std::string_view statement,
                          std::string_view procedure, int line) = 0;
};

// The guard of one procedure of a service: runs a call on a table and hands its failure to the
// sink, repeating the call while the handler answers retry. Conditions in `expected` (a card held
// elsewhere, a record deleted meanwhile) are the caller's to handle and go nowhere. The answer is
// the call's last status, handed over (Status::was_handed_over) when it went to the sink. Without
// a sink (the command-line tool) the status is only returned.
class TableGuard {
 public:
  TableGuard(TableConditions* sink, const char* procedure) : sink_(sink), procedure_(procedure) {}

  template <class Op>
  Status operator()(OpKind kind, const DbfTable& table, std::string_view statement, Op&& op,
                    std::initializer_list<Cond> expected = {},
                    std::source_location loc = std::source_location::current()) const {
    for (;;) {
      Status s = op();
      if (s.ok() || sink_ == nullptr || s.was_handed_over()) return s;
      for (Cond c : expected)
        if (s.cond() == c) return s;
      if (sink_->report(s, kind, table.path(), statement, procedure_, static_cast<int>(loc.line())) != Reaction::retry)
        return s.handed_over();
    }
  }
  // A failure met already (inside a pass, a flush of several tables): handed to the sink once,
  // without a repeat.
  Status failed(OpKind kind, const DbfTable& table, std::string_view statement, const Status& s,
                std::source_location loc = std::source_location::current()) const {
    if (s.ok() || sink_ == nullptr || s.was_handed_over()) return s;
    sink_->report(s, kind, table.path(), statement, procedure_, static_cast<int>(loc.line()));
    return s.handed_over();
  }
  TableConditions* sink() const { return sink_; }

 private:
  TableConditions* sink_;
  const char* procedure_;
};

// A table failure met while a record lock is held: only noted, the first of them, and handed to
// the guard's sink once the lock is released, since the handler's reaction to damage closes the
// tables.
class NotedFailure {
 public:
  // Notes `s` when it failed and nothing is noted yet.
  void note(const Status& s, OpKind kind, const DbfTable& table, std::string_view statement,
            std::source_location loc = std::source_location::current()) {
    if (!s.ok() && table_ == nullptr) {
      table_ = &table;
      kind_ = kind;
      statement_ = statement;
      status_ = s;
      loc_ = loc;
    }
  }
  bool noted() const { return table_ != nullptr; }
  // Forgets the failure noted (what it concerned came out right after all).
  void clear() { table_ = nullptr; }
  // Hands the noted failure to the guard's sink and answers it, handed over (as returned when
  // there is no sink); ok when nothing is noted. Forgets it.
  Status hand_over(const TableGuard& g) {
    if (table_ == nullptr) return Status::Ok();
    const DbfTable& table = *table_;
    table_ = nullptr;
    return g.failed(kind_, table, statement_, status_, loc_);
  }

 private:
  const DbfTable* table_ = nullptr;
  OpKind kind_ = OpKind::other;
  std::string_view statement_;
  Status status_;
  std::source_location loc_;
};

}  // namespace irv::data
