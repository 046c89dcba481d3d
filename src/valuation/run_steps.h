// The steps that the run's entries (depreciation_run.cpp) and the settling of runs cut short
// (run_settling.cpp) share. Included by those two files only.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/program_state.h"
#include "common/progress.h"
#include "common/status.h"
#include "data/table_conditions.h"
#include "engine/dbf_table.h"
#include "valuation/card_table.h"
#include "valuation/depreciation_run.h"
#include "valuation/preparation_journal.h"
#include "valuation/run_journal.h"

namespace irv::run_steps {

// What every entry of the run opens with: the report cleared, the run's tables open, the claim on
// the run held.
Status begin_entry(const RunTables& t, const RunClaim& claim, RunReport& report);

// The tables a writer changes, checked against their headers and indexes before the first write:
// damage found now stops the work before anything is booked.
Status tables_sound(const data::TableGuard& g, std::initializer_list<data::DbfTable*> tables);

// At most twenty card positions, then how many more.
std::string join_positions(const std::vector<int>& p);

// The card's record: `hint` (a record it was read from earlier) when that record still holds the
// card (records keep their numbers while the table is shared; a pack in between renumbers them),
// otherwise the one the position tag finds. 0 when the card is gone.
Status locate_card(data::DbfTable& baza, std::uint32_t hint, int pozycja, int f_pozycja, std::uint32_t& recno);

// Forces the tables to disk side by side; the time it took goes to `report.flush_seconds`.
Status flush_timed(const data::TableGuard& g, std::initializer_list<data::DbfTable*> tables, RunReport& report);

// The documents of the card at `pozycja` in `docs` (none when it has none).
const std::vector<ObrotRecord>& docs_of(const std::map<int, std::vector<ObrotRecord>>& docs, int pozycja);

// Both tables the registration writes, locked whole for it (one attempt each, as LockRetry says)
// and released when it ends.
class TableLocks {
 public:
  ~TableLocks() {
    for (data::DbfTable* t : taken_) t->unlock_table();
  }
  // Cond::locked / Cond::in_use when another station holds a record or the table.
  Status take(data::DbfTable& t, const LockRetry& retry) {
    if (t.holds_table()) return Status::Ok();
    Status s;
    for (int i = 0; i < std::max(1, retry.attempts); ++i) {
      if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(retry.pause_ms));
      s = t.lock_table();
      if (s.ok()) {
        taken_.push_back(&t);
        return s;
      }
      if (s.cond() != Cond::locked && s.cond() != Cond::in_use) return s;
    }
    return s;
  }

 private:
  std::vector<data::DbfTable*> taken_;
};

// A writer's hold on the tables it changes, kept until it ends: `sound` checked against their
// headers and indexes, the register found present when `register_needed` (a writer the user
// starts: see register_present), `locked` locked whole, and the card fields bound. `refused`
// (with the report filled) when the register is gone or another station holds a table or a card;
// nothing is written then.
class TableHold {
 public:
  Status take(const data::TableGuard& g, RunTables& t, std::initializer_list<data::DbfTable*> sound,
              std::initializer_list<data::DbfTable*> locked, bool register_needed, const LockRetry& retry,
              RunReport& report, bool& refused);
  // REQUIRES: take() succeeded and did not refuse.
  const CardBinding& binding() const { return *binding_; }

 private:
  TableLocks locks_;
  std::optional<CardBinding> binding_;
};

// Each journal card's record (found by its number when that still holds it, else by position) and
// the changes that give it `redo`'s values; cards gone meanwhile are passed over. `Entry` has the
// card's recno and pozycja (a run journal's or a preparation journal's entry).
template <class Entry, class Redo>
Status journal_changes(RunTables& t, const data::TableGuard& g, const CardBinding& b, const std::vector<Entry>& entries,
                       Redo&& redo, std::vector<data::RecordChanges>& out) {
  const int f_poz = t.baza->field_index("pozycja");
  for (const Entry& e : entries) {
    std::uint32_t recno = 0;
    Status s = g(data::OpKind::read, *t.baza, "seek card",
                 [&] { return locate_card(*t.baza, e.recno, e.pozycja, f_poz, recno); });
    if (!s.ok()) return s;
    if (recno == 0) continue;
    data::Record r;
    if (!(s = g(data::OpKind::read, *t.baza, "read card", [&] { return t.baza->read(recno, r); })).ok()) return s;
    Card now;
    b.load_values(r, now);
    now.pozycja = e.pozycja;
    Card after = now;
    redo(e, after);
    std::vector<data::FieldChange> ch = b.changes(now, after);
    if (!ch.empty()) out.push_back({recno, std::move(ch)});
  }
  return Status::Ok();
}

// Takes back a registration whose month did not move: the journal's cards get their umorz and
// umorz_nk back, the cards of `prepared` (the new month's preparation written with the booking)
// the sixteen fields it kept, and the write-off records it appended are deleted: every record
// beyond the count the journal kept, and any record of the month of a journal card (a card booked
// now had none before; a repair in between may have renumbered the table). Running it again
// changes nothing more. REQUIRES: BAZA and ODPISY locked whole.
Status undo_booking(RunTables& t, const data::TableGuard& g, const CardBinding& b, const RunJournal& j,
                    const PreparationJournal* prepared, RunReport& report);

// The year reset's writes for the month `st` has been reset to: every card cleared for the year
// and given January's value changes, the year's write-off records deleted, all forced to disk.
// Running it again changes nothing more. REQUIRES: BAZA and ODPISY locked whole.
Status apply_reset(RunTables& t, const data::TableGuard& g, const CardBinding& b, const ProgramState& st,
                   RunReport& report, Progress& progress = no_progress());

}  // namespace irv::run_steps
