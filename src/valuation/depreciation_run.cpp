#include "valuation/depreciation_run.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include "common/codepage.h"
#include "common/settings_files.h"
#include "data/schema.h"
#include "valuation/period.h"
#include "valuation/period_settings.h"
#include "valuation/preparation_journal.h"
#include "valuation/run_journal.h"
#include "valuation/run_steps.h"
#include "valuation/working_month.h"
#include "valuation/year_closing.h"

namespace irv {

using namespace run_steps;

namespace {

using data::DbfTable;
using data::OpKind;
using data::Record;
using data::TableGuard;

Status need_tables(const RunTables& t) {
  if (!t.baza || !t.krst || !t.obroty || !t.odpisy)
    return Status::Error(Cond::invalid_argument, "naliczenia", "tabele bazy nie są otwarte");
  return Status::Ok();
}

Status need_claim(const RunClaim& c) {
  if (!c.held()) return Status::Error(Cond::invalid_argument, "naliczenia", "brak wyłączności naliczeń");
  return Status::Ok();
}

// Every live record of the table, by number, read in large chunks.
template <class Fn>
Status for_each_record(DbfTable& t, Fn&& fn) {
  return t.scan([&fn](std::uint32_t recno, const Record& r) { return fn(recno, r); });
}

// False (with the report filled) when MIESIAC.MEM no longer holds this station's month.
bool month_unchanged(const std::string& folder, const ProgramState& st, RunReport& report) {
  std::optional<WorkingMonth> moved;
  // A missing or unreadable file holds no other station's month.
  if (!month_moved_since(folder, st, moved).ok() || !moved) return true;
  report.outcome = RunReport::Outcome::moved_elsewhere;
  report.message = kMsgMonthMovedElsewhere;
  return false;
}

// Tries every card's record lock once and releases it; false (report filled) when any card is
// held by another station, so that a long operation does not stop half way through.
Status cards_free(const TableGuard& g, DbfTable& baza, RunReport& report, bool& free) {
  std::uint32_t n = 0;
  Status s = g(OpKind::read, baza, "count BAZA", [&] { return baza.raw_count(n); });
  if (!s.ok()) return s;
  std::vector<std::uint32_t> busy;
  for (std::uint32_t i = 1; i <= n; ++i) {
    if (baza.holds_record(i)) continue;
    Status l = baza.lock_record(i);
    if (l.ok()) {
      baza.unlock_record(i);
    } else if (l.cond() == Cond::locked || l.cond() == Cond::in_use) {
      busy.push_back(i);
    } else {
      return g.failed(OpKind::lock, baza, "lock record " + std::to_string(i), l);
    }
  }
  free = busy.empty();
  if (free) return Status::Ok();
  Record r;
  const int f = baza.field_index("pozycja");
  for (std::uint32_t recno : busy)
    if (baza.read(recno, r).ok()) report.busy.push_back(static_cast<int>(r.integer(f)));
  if (report.busy.empty()) {  // only deleted records were held: nothing of ours is in the way
    free = true;
    return Status::Ok();
  }
  report.outcome = RunReport::Outcome::cards_busy;
  report.message = "Karty o pozycjach: " + join_positions(report.busy) +
                   " są w tej chwili zablokowane na innym stanowisku. Nic nie zostało zmienione - "
                   "spróbuj ponownie, gdy zostaną zwolnione.";
  return Status::Ok();
}

// One table's write for write_side_by_side: `write` is run again when the user asks for a retry.
struct TableStep {
  DbfTable* table;
  OpKind kind;
  const char* statement;
  std::function<Status()> write;
};

// Runs the two tables' writes side by side, each table forced once written (two files: nothing
// orders one before the other, and the disk takes both at once), then hands each failure to the
// handler as g() does, in the order given, a retry running that step again. `report.flush_seconds`
// gets the longer of the two forced writes.
Status write_side_by_side(const TableGuard& g, const std::array<TableStep, 2>& steps, RunReport& report) {
  struct Done {
    Status write, flush;
    bool flushed = false;
    double seconds = 0;
  };
  std::array<Done, 2> done;
  const auto run = [&steps, &done](std::size_t i) {
    Done& d = done[i];
    d.write = steps[i].write();
    if (!d.write.ok()) return;
    const auto t0 = std::chrono::steady_clock::now();
    d.flush = steps[i].table->flush();
    d.flushed = true;
    d.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  {
    std::thread other(run, 1);
    run(0);
    other.join();
  }
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const TableStep& step = steps[i];
    Done& d = done[i];
    bool first = true;
    Status s = g(step.kind, *step.table, step.statement, [&] {
      if (!std::exchange(first, false)) return step.write();
      return d.write;
    });
    if (!s.ok()) return s;
    first = d.flushed;  // a write repeated here is forced here
    if (!(s = g(OpKind::write, *step.table, "flush", [&] {
            if (!std::exchange(first, false)) return step.table->flush();
            return d.flush;
          })).ok())
      return s;
  }
  report.flush_seconds += std::max(done[0].seconds, done[1].seconds);
  return Status::Ok();
}

// False (the report filled) when BAZA holds no card while ODPISY or OBROTY hold records of cards:
// the register has been lost (BAZA.DBF removed, cut to nothing, or made anew by the structure
// verification), and a writer run on it would move the month, close or reset the year of cards that
// are gone. Nothing is written then.
Status register_present(const TableGuard& g, RunTables& t, RunReport& report, bool& present) {
  present = true;
  std::uint32_t cards = 0, odpisy = 0, obroty = 0;
  Status s = g(OpKind::read, *t.baza, "count BAZA", [&] { return t.baza->live_count(cards); });
  if (!s.ok() || cards > 0) return s;
  if (!(s = g(OpKind::read, *t.odpisy, "count ODPISY", [&] { return t.odpisy->live_count(odpisy); })).ok()) return s;
  if (!(s = g(OpKind::read, *t.obroty, "count OBROTY", [&] { return t.obroty->live_count(obroty); })).ok()) return s;
  if (odpisy == 0 && obroty == 0) return Status::Ok();
  present = false;
  report.outcome = RunReport::Outcome::wrong_state;
  report.message = "Kartoteka środków trwałych (" + t.baza->file_name() + ") nie zawiera żadnej karty, a tabele " +
                   t.odpisy->file_name() + " (odpisów: " + std::to_string(odpisy) + ") i " + t.obroty->file_name() +
                   " (dokumentów: " + std::to_string(obroty) +
                   ") zawierają zapisy kart. Plik kartoteki został najpewniej usunięty albo uszkodzony - przywróć "
                   "go z kopii zapasowej. Nic nie zostało zmienione.";
  return Status::Ok();
}

constexpr const char* kMsgTablesBusy =
    "Tabele ewidencji są w tej chwili używane na innym stanowisku. Nic nie zostało zmienione - "
    "spróbuj ponownie za chwilę.";

// Locks `tables` whole for a writer. `refused` (with the report filled: the cards another station
// holds, or the tables in use) when that cannot be done; nothing is written then.
Status lock_whole(const TableGuard& g, RunTables& t, std::initializer_list<DbfTable*> tables, TableLocks& locks,
                  const LockRetry& retry, RunReport& report, bool& refused) {
  refused = false;
  for (DbfTable* table : tables) {
    Status s = locks.take(*table, retry);
    if (s.cond() == Cond::locked || s.cond() == Cond::in_use) {
      refused = true;
      bool free = false;
      if (!(s = cards_free(g, *t.baza, report, free)).ok() || !free) return s;
      report.outcome = RunReport::Outcome::cards_busy;
      report.message = kMsgTablesBusy;
      return Status::Ok();
    }
    if (!(s = g.failed(OpKind::lock, *table, "lock table", s)).ok()) return s;
  }
  return Status::Ok();
}

Status load_class_rates(DbfTable& krst, std::map<std::string, Decimal>& rates) {
  const int f_krst = krst.field_index("krst"), f_stawka = krst.field_index("stawka");
  return for_each_record(krst, [&](std::uint32_t, const Record& r) {
    rates.emplace(r.text(f_krst), r.decimal(f_stawka));  // the first of equal codes wins, as a seek would
    return Status::Ok();
  });
}

// The progress of one operation over the cards: a unit for each card of the pass over BAZA, one
// more for each later step (a batch of writes, a forced write), so that the line keeps moving to
// the end.
class RunProgress {
 public:
  RunProgress(Progress& p, const char* text, std::uint64_t cards, std::uint64_t steps)
      : p_(p), text_(text), cards_(cards), total_(cards + steps) {
    p_.update(0, total_, text_);
  }
  void card(std::uint32_t recno) { p_.update(std::min<std::uint64_t>(recno, cards_), total_, text_); }
  void step() { p_.update(std::min(total_, cards_ + ++steps_), total_, text_); }
  void done() { p_.update(total_, total_, text_); }

 private:
  Progress& p_;
  const char* text_;
  std::uint64_t cards_, total_, steps_ = 0;
};

std::uint64_t card_count(DbfTable& baza) {
  std::uint32_t n = 0;
  return baza.raw_count(n).ok() ? n : 0;
}

// One pass over BAZA that changes cards, the year closing's and the year reset's: `change` is given
// each card's values (its position included) and changes them, true when it counts the card
// (`counted`). The changes of each card whose fields it changed go to `changes` and, with a
// `journal`, the card's values before them to its entries first.
template <class Change>
Status change_cards(const TableGuard& g, RunTables& t, const CardBinding& b, RunProgress& shown, Change&& change,
                    std::vector<data::RecordChanges>& changes, int& counted, RunJournal* journal = nullptr) {
  const int f_poz = t.baza->field_index("pozycja");
  return g(OpKind::read, *t.baza, "scan BAZA", [&] {
    if (journal) journal->cards.clear();
    changes.clear();
    counted = 0;
    Card c;
    return for_each_record(*t.baza, [&](std::uint32_t recno, const Record& r) {
      shown.card(recno);
      b.load_values(r, c);
      c.pozycja = static_cast<int>(r.integer(f_poz));
      Card after = c;
      if (change(after)) ++counted;
      std::vector<data::FieldChange> ch = b.changes(c, after);
      if (ch.empty()) return Status::Ok();
      if (journal) journal->cards.push_back(RunJournalEntry::of(journal->kind, recno, c));
      changes.push_back({recno, std::move(ch)});
      return Status::Ok();
    });
  });
}

}  // namespace

namespace run_steps {

Status tables_sound(const TableGuard& g, std::initializer_list<DbfTable*> tables) {
  for (DbfTable* t : tables) {
    Status s = g(OpKind::read, *t, "validate", [&] { return t->validate(); });
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

Status begin_entry(const RunTables& t, const RunClaim& claim, RunReport& report) {
  report = {};
  Status s = need_tables(t);
  if (!s.ok()) return s;
  return need_claim(claim);
}

Status TableHold::take(const TableGuard& g, RunTables& t, std::initializer_list<DbfTable*> sound,
                       std::initializer_list<DbfTable*> locked, bool register_needed, const LockRetry& retry,
                       RunReport& report, bool& refused) {
  refused = false;
  Status s = tables_sound(g, sound);
  if (!s.ok()) return s;
  if (register_needed) {
    bool present = true;
    if (!(s = register_present(g, t, report, present)).ok()) return s;
    if (!present) {
      refused = true;
      return s;
    }
  }
  if (!(s = lock_whole(g, t, locked, locks_, retry, report, refused)).ok() || refused) return s;
  binding_.emplace(t.baza->layout());
  return binding_->ok();
}

std::string join_positions(const std::vector<int>& p) {
  std::string out;
  const std::size_t shown = std::min<std::size_t>(p.size(), 20);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i) out += ", ";
    out += std::to_string(p[i]);
  }
  if (p.size() > shown) out += " i jeszcze " + std::to_string(p.size() - shown);
  return out;
}

Status locate_card(DbfTable& baza, std::uint32_t hint, int pozycja, int f_pozycja, std::uint32_t& recno) {
  recno = hint;
  if (recno != 0) {
    Record r;
    Status s = baza.read(recno, r);
    if (s.ok() && r.integer(f_pozycja) == pozycja) return s;
    if (!s.ok() && s.cond() != Cond::not_found) return s;
  }
  return find_card(baza, pozycja, recno);
}

Status flush_timed(const TableGuard& g, std::initializer_list<DbfTable*> tables, RunReport& report) {
  if (tables.size() == 0) return Status::Ok();
  const auto t0 = std::chrono::steady_clock::now();
  // The tables are written out side by side: the disk takes the writes of all at once.
  std::vector<Status> done(tables.size(), Status::Ok());
  {
    std::vector<std::thread> others;
    std::size_t i = 0;
    for (DbfTable* t : tables) {
      if (i > 0) others.emplace_back([t, &done, i] { done[i] = t->flush(); });
      ++i;
    }
    done[0] = (*tables.begin())->flush();
    for (std::thread& th : others) th.join();
  }
  std::size_t i = 0;
  for (DbfTable* t : tables) {
    const Status& s = done[i++];
    if (!s.ok()) return g.failed(OpKind::write, *t, "flush", s);
  }
  report.flush_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return Status::Ok();
}

const std::vector<ObrotRecord>& docs_of(const std::map<int, std::vector<ObrotRecord>>& docs, int pozycja) {
  static const std::vector<ObrotRecord> none;
  auto it = docs.find(pozycja);
  return it == docs.end() ? none : it->second;
}

Status undo_booking(RunTables& t, const TableGuard& g, const CardBinding& b, const RunJournal& j,
                    const PreparationJournal* prepared, RunReport& report) {
  std::vector<data::RecordChanges> back, unprepared;
  Status s = journal_changes(
      t, g, b, j.cards, [&](const RunJournalEntry& e, Card& c) { e.restore(j.kind, c); }, back);
  if (s.ok() && prepared)
    s = journal_changes(
        t, g, b, prepared->cards, [](const PreparationEntry& e, Card& c) { e.restore(c); }, unprepared);
  if (!s.ok()) return s;
  // The two journals keep different fields of a card: each list writes only its own.
  std::set<std::uint32_t> restored;
  for (const auto* list : {&back, &unprepared}) {
    if (list->empty()) continue;
    if (!(s = g(OpKind::write, *t.baza, "restore cards", [&] { return t.baza->replace_many(*list); })).ok()) return s;
    for (const data::RecordChanges& rc : *list) restored.insert(rc.recno);
  }
  report.cards_written = static_cast<int>(restored.size());

  std::set<int> positions;
  for (const RunJournalEntry& e : j.cards) positions.insert(e.pozycja);
  std::set<std::uint32_t> doomed;
  s = g(OpKind::read, *t.odpisy, "read appended ODPISY", [&] {
    doomed.clear();
    std::uint32_t n = 0;
    Status o = t.odpisy->raw_count(n);
    for (std::uint32_t recno = j.odpisy_records + 1; o.ok() && recno <= n; ++recno) {
      Record r;
      o = t.odpisy->read(recno, r, true);
      if (o.ok() && !r.deleted()) doomed.insert(recno);
    }
    if (!o.ok()) return o;
    std::vector<std::pair<std::uint32_t, OdpisRecord>> month;
    if (!(o = read_month_odpisy(*t.odpisy, j.rok, j.miesiac, month)).ok()) return o;
    for (const auto& [recno, rec] : month)
      if (positions.count(rec.pozycja)) doomed.insert(recno);
    return Status::Ok();
  });
  if (!s.ok()) return s;
  for (std::uint32_t recno : doomed) {
    if (!(s = g(OpKind::write, *t.odpisy, "delete record " + std::to_string(recno), [&] {
            return t.odpisy->delete_record(recno);
          })).ok())
      return s;
    ++report.odpisy_deleted;
  }
  return Status::Ok();
}

Status apply_reset(RunTables& t, const TableGuard& g, const CardBinding& b, const ProgramState& st, RunReport& report,
                   Progress& progress) {
  RunProgress shown(progress, "Zerowanie roku", card_count(*t.baza), 2);
  std::map<int, std::vector<ObrotRecord>> docs;
  Status s = g(OpKind::read, *t.obroty, "read month OBROTY", [&] {
    docs.clear();
    return read_month_obroty(*t.obroty, st.mm_rok, st.mm_miesiac, docs);
  });
  if (!s.ok()) return s;
  std::vector<data::RecordChanges> changes;
  int reset = 0;
  s = change_cards(
      g, t, b, shown, [&](Card& c) { return reset_year_card(c, docs_of(docs, c.pozycja), st); }, changes, reset);
  if (!s.ok()) return s;
  if (!(s = g(OpKind::write, *t.baza, "reset cards", [&] { return t.baza->replace_many(changes); })).ok()) return s;
  report.cards_written = reset;
  shown.step();

  // The year's write-off records, found through the tag on rok+miesiac.
  std::vector<std::uint32_t> doomed;
  s = g(OpKind::read, *t.odpisy, "seek year ODPISY", [&] {
    doomed.clear();
    Status o = t.odpisy->set_order(data::odpisy::kByMonth);
    if (o.ok()) o = t.odpisy->seek(num_key(st.mm_rok, 4));
    if (!o.ok()) return o;
    const data::OdpisyReader rd(t.odpisy->layout());
    if (!rd.ok().ok()) return rd.ok();
    while (t.odpisy->found() && !t.odpisy->eof() &&
           rd.integer(t.odpisy->current().bytes(), data::odpisy::Field::rok) == st.mm_rok) {
      doomed.push_back(t.odpisy->recno());
      if (!(o = t.odpisy->skip(1)).ok()) return o;
    }
    return Status::Ok();
  });
  if (!s.ok()) return s;
  for (std::uint32_t recno : doomed) {
    progress.update(static_cast<std::uint64_t>(report.odpisy_deleted), doomed.size(),
                    "Zerowanie roku: usuwanie odpisów");
    if (!(s = g(OpKind::write, *t.odpisy, "delete record " + std::to_string(recno), [&] {
            return t.odpisy->delete_record(recno);
          })).ok())
      return s;
    ++report.odpisy_deleted;
  }
  if (!(s = flush_timed(g, {t.baza, t.odpisy}, report)).ok()) return s;
  shown.done();
  return Status::Ok();
}

}  // namespace run_steps

RunTables run_tables(data::TableAccess& ta) {
  return RunTables{ta.table(data::baza::kAlias), ta.table(data::krst::kAlias), ta.table(data::obroty::kAlias),
                   ta.table(data::odpisy::kAlias), &ta};
}

Status RunClaim::acquire(const std::string& folder) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  path += kRunLockFile;
  Status s = FileLock::try_lock(path, lock_);
  if (!s.ok() && s.cond() == Cond::locked) return Status::Error(Cond::locked, "naliczenia", kMsgRunBusy);
  return s;
}

// ---------------------------------------------------------------------------- DkList

void DkList::clear() {
  rows_.clear();
  by_pozycja_.clear();
  totals = {};
}

void DkList::add(const DkEntry& row) {
  // Rows come in the order of the records, which is usually that of the positions: the index
  // then only grows at its end.
  const std::pair<int, std::uint32_t> key{row.pozycja, static_cast<std::uint32_t>(rows_.size())};
  if (by_pozycja_.empty() || by_pozycja_.back().first < row.pozycja) {
    by_pozycja_.push_back(key);
  } else {
    auto at = std::lower_bound(by_pozycja_.begin(), by_pozycja_.end(), key,
                               [](const auto& a, const auto& b) { return a.first < b.first; });
    if (at != by_pozycja_.end() && at->first == row.pozycja) {
      at->second = key.second;  // the latest row of a position is the one found, as before
    } else {
      by_pozycja_.insert(at, key);
    }
  }
  rows_.push_back(row);
}

const DkEntry* DkList::find(int pozycja) const {
  auto it = std::lower_bound(by_pozycja_.begin(), by_pozycja_.end(), pozycja,
                             [](const auto& a, int p) { return a.first < p; });
  return it == by_pozycja_.end() || it->first != pozycja ? nullptr : &rows_[it->second];
}

std::uint32_t DkList::record_of(int pozycja) const {
  const DkEntry* e = find(pozycja);
  return e == nullptr ? 0 : e->recno;
}

void DkList::reindex() {
  by_pozycja_.clear();
  by_pozycja_.reserve(rows_.size());
  for (std::size_t i = 0; i < rows_.size(); ++i)
    by_pozycja_.emplace_back(rows_[i].pozycja, static_cast<std::uint32_t>(i));
  // Equal positions keep their order, so the last of them is found, as add() leaves it.
  std::stable_sort(by_pozycja_.begin(), by_pozycja_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::pair<int, std::uint32_t>> unique;
  unique.reserve(by_pozycja_.size());
  for (const auto& k : by_pozycja_) {
    if (!unique.empty() && unique.back().first == k.first)
      unique.back() = k;
    else
      unique.push_back(k);
  }
  by_pozycja_.swap(unique);
}

void DkList::reorder(const std::vector<std::size_t>& order) {
  std::vector<DkEntry> sorted;
  sorted.reserve(rows_.size());
  for (std::size_t i : order) sorted.push_back(rows_[i]);
  rows_.swap(sorted);
  reindex();
}

void DkList::order_by_position() {
  auto before = [](const DkEntry& a, const DkEntry& b) { return a.pozycja < b.pozycja; };
  // Cards are usually kept in the order of their positions: nothing to move then.
  if (std::is_sorted(rows_.begin(), rows_.end(), before)) return;
  std::stable_sort(rows_.begin(), rows_.end(), before);
  reindex();
}

void order_for_print(DkList& list, bool by_departments, std::vector<DkRow>& rows) {
  std::vector<std::size_t> order(rows.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) {
    const DkRow& a = rows[i];
    const DkRow& b = rows[j];
    if (by_departments) {
      if (a.dzial != b.dzial) return a.dzial < b.dzial;
      if (a.krst != b.krst) return a.krst < b.krst;
    } else {
      if (a.krst != b.krst) return a.krst < b.krst;
      if (a.dzial != b.dzial) return a.dzial < b.dzial;
    }
    return a.numer < b.numer;
  });
  std::vector<DkRow> sorted;
  sorted.reserve(rows.size());
  for (std::size_t i : order) sorted.push_back(std::move(rows[i]));
  rows.swap(sorted);
  list.reorder(order);
}

Status order_for_print(RunTables& t, DkList& list, bool by_departments, std::vector<DkRow>& rows) {
  Status s = read_dk_rows(t, list, rows);
  if (!s.ok()) return s;
  order_for_print(list, by_departments, rows);
  return Status::Ok();
}

// ---------------------------------------------------------------------------- rows read again

namespace {

// Reads the listed cards again for their rows, the binding made once.
class DkRowReader {
 public:
  explicit DkRowReader(RunTables& t) : t_(t), g_(t.conditions, "read_dk_row") {}

  Status read(const DkEntry& e, DkRow& out) {
    Status s = need_tables(t_);
    if (!s.ok()) return s;
    if (!binding_) {
      binding_.emplace(t_.baza->layout());
      f_poz_ = t_.baza->field_index("pozycja");
    }
    if (!binding_->ok().ok()) return binding_->ok();
    std::uint32_t recno = 0;
    s = g_(OpKind::read, *t_.baza, "seek card",
           [&] { return locate_card(*t_.baza, e.recno, e.pozycja, f_poz_, recno); });
    if (!s.ok()) return s;
    if (recno == 0) {
      Card gone;
      gone.pozycja = e.pozycja;
      gone.nazwa = kDkCardGone;
      out = make_dk_row(gone, e);
      return Status::Ok();
    }
    if (!(s = g_(OpKind::read, *t_.baza, "read card", [&] { return t_.baza->read(recno, rec_); })).ok()) return s;
    out = make_dk_row(binding_->load(rec_), e);
    return Status::Ok();
  }

 private:
  RunTables& t_;
  TableGuard g_;
  std::optional<CardBinding> binding_;
  int f_poz_ = -1;
  Record rec_;
};

}  // namespace

Status read_dk_row(RunTables& t, const DkEntry& e, DkRow& out) { return DkRowReader(t).read(e, out); }

Status for_each_dk_row(RunTables& t, const DkList& list, const std::function<Status(std::size_t, const DkRow&)>& fn) {
  DkRowReader reader(t);
  DkRow row;
  for (std::size_t i = 0; i < list.size(); ++i) {
    Status s = reader.read(list.rows()[i], row);
    if (!s.ok()) return s;
    if (!(s = fn(i, row)).ok()) return s;
  }
  return Status::Ok();
}

Status read_dk_rows(RunTables& t, const DkList& list, std::vector<DkRow>& out) {
  out.clear();
  out.reserve(list.size());
  return for_each_dk_row(t, list, [&out](std::size_t, const DkRow& r) {
    out.push_back(r);
    return Status::Ok();
  });
}

// ---------------------------------------------------------------------------- compute

namespace {

// The class rates by the class code's table bytes, each new code converted and looked up once.
class ClassRates {
 public:
  explicit ClassRates(std::map<std::string, Decimal> by_text) : by_text_(std::move(by_text)) {}
  std::optional<Decimal> of(std::string_view krst_bytes) {
    if (!last_key_.empty() && krst_bytes == last_key_) return last_;
    auto it = by_bytes_.find(krst_bytes);
    if (it == by_bytes_.end()) {
      auto t = by_text_.find(cp1250_to_utf8(krst_bytes));
      std::optional<Decimal> r;
      if (t != by_text_.end()) r = t->second;
      it = by_bytes_.emplace(std::string(krst_bytes), r).first;
    }
    last_key_ = it->first;
    last_ = it->second;
    return last_;
  }

 private:
  std::map<std::string, Decimal> by_text_;
  std::map<std::string, std::optional<Decimal>, std::less<>> by_bytes_;
  std::string last_key_;
  std::optional<Decimal> last_;
};

}  // namespace

void DkNames::clear() {
  recnos_.clear();
  ends_.clear();
  text_.clear();
}

void DkNames::add(std::uint32_t recno, std::string_view name) {
  recnos_.push_back(recno);
  text_ += cp1250_to_utf8(name);
  ends_.push_back(static_cast<std::uint32_t>(text_.size()));
}

bool DkNames::find(std::uint32_t recno, std::string_view& out) const {
  auto it = std::lower_bound(recnos_.begin(), recnos_.end(), recno);
  if (it == recnos_.end() || *it != recno) return false;
  const std::size_t i = static_cast<std::size_t>(it - recnos_.begin());
  const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
  out = std::string_view(text_).substr(begin, ends_[i] - begin);
  return true;
}

Status compute_on_tables(RunTables& t, const ProgramState& st, DkList& out,
                         const std::function<void(const DepreciationTotals&)>& progress, DkNames* names) {
  out.clear();
  if (names != nullptr) names->clear();
  Status s = need_tables(t);
  if (!s.ok()) return s;
  if (year_not_opened(st))
    return Status::Error(Cond::invalid_argument, "naliczenia", "najpierw trzeba zamknąć poprzedni rok");
  const TableGuard g(t.conditions, "compute_on_tables");
  std::map<std::string, Decimal> rates;
  if (!(s = g(OpKind::read, *t.krst, "read KRST", [&] { return load_class_rates(*t.krst, rates); })).ok()) return s;
  ClassRates class_rates(std::move(rates));
  CardValueDecoder decoder(t.baza->layout());
  if (!decoder.ok().ok()) return decoder.ok();
  MonthlyComputation run(st, {});
  // Room for every card at once: a list grown by doubling would for a moment hold its rows twice.
  // Room never filled is never touched, so it costs no memory.
  std::uint32_t cards = 0;
  if (!(s = g(OpKind::read, *t.baza, "count BAZA", [&] { return t.baza->raw_count(cards); })).ok()) return s;
  out.reserve(cards);
  // Where the name lies in a record, when the names are asked for.
  std::size_t name_at = 0, name_width = 0;
  if (names != nullptr) {
    const data::RecordLayout& layout = t.baza->layout();
    const int f = layout.find("nazwa");
    if (f < 0) return Status::Error(Cond::invalid_argument, "powiązanie karty z tabelą", "brak pola nazwa");
    name_at = static_cast<std::size_t>(layout.offset(f));
    name_width = static_cast<std::size_t>(layout.field(f).width);
  }
  Card c;
  std::string_view krst;
  s = g(OpKind::read, *t.baza, "scan BAZA", [&] {
    out.clear();
    run.reset();
    if (names != nullptr) names->clear();
    return t.baza->scan_bytes([&](std::uint32_t recno, std::string_view bytes) {
      decoder.load(bytes, c, krst);
      Decimal rate = c.stawka;
      if (rate.is_zero()) rate = class_rates.of(krst).value_or(Decimal(0, 2));
      if (std::optional<WriteOff> wo = run.consider(c, rate)) {
        out.add({recno, c.pozycja, wo->rate, wo->w, wo->n});
        if (names != nullptr) {
          std::string_view name = bytes.substr(std::min(name_at, bytes.size()), name_width);
          while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
          names->add(recno, name);
        }
      }
      if (progress) progress(run.totals());
      return Status::Ok();
    });
  });
  out.totals = run.totals();
  if (!s.ok()) return s;
  out.order_by_position();
  return Status::Ok();
}

// ---------------------------------------------------------------------------- register

namespace {

// True (with the report filled) while cards wait to be prepared for the working month: nothing
// else runs on the month until the monthly run's entry finishes them.
bool preparation_unfinished(const std::string& folder, RunReport& report) {
  if (!preparation_pending(folder) && !run_journal_pending(folder)) return false;
  report.outcome = RunReport::Outcome::wrong_state;
  report.message = kMsgPreparationPending;
  return true;
}

// Two lists of changes, each in increasing record order but for a few records at its end, as one
// list in record order with one entry per record (a record's changes from `a` first).
std::vector<data::RecordChanges> merge_changes(std::vector<data::RecordChanges> a, std::vector<data::RecordChanges> b) {
  const auto by_record = [](const data::RecordChanges& x, const data::RecordChanges& y) { return x.recno < y.recno; };
  std::stable_sort(a.begin(), a.end(), by_record);
  std::stable_sort(b.begin(), b.end(), by_record);
  std::vector<data::RecordChanges> out;
  out.reserve(a.size() + b.size());
  std::size_t i = 0, k = 0;
  while (i < a.size() || k < b.size()) {
    const bool from_a = k == b.size() || (i < a.size() && a[i].recno <= b[k].recno);
    data::RecordChanges& next = from_a ? a[i++] : b[k++];
    if (!out.empty() && out.back().recno == next.recno) {
      for (data::FieldChange& c : next.changes) out.back().changes.push_back(std::move(c));
    } else {
      out.push_back(std::move(next));
    }
  }
  return out;
}

// What the pass over BAZA decided for a registration, to be written.
struct RegistrationWrites {
  RunJournal booked;                           // the booked cards' values before the booking
  PreparationJournal prepared;                 // the prepared cards' values before the preparation
  std::vector<data::RecordChanges> booking;    // the booked cards' write-off fields
  std::vector<data::RecordChanges> preparing;  // the prepared cards' sixteen fields
  std::vector<Record> appended;                // the write-off records, in the order of the list
  std::vector<std::uint32_t> stale;            // the month's records of cards found not booked: replaced
};

// The registration's protocol: the journals, the writes of both tables, the month moved to `next`
// (into `st` once it stands), the journals dropped; taken back when the month cannot be moved.
Status write_registration(RunTables& t, const TableGuard& g, const CardBinding& b, const std::string& folder,
                          ProgramState& st, const ProgramState& next, RegistrationWrites& w, RunProgress& shown,
                          RunReport& report) {
  Status s;
  // Both journals go to disk before the first table write: what the booking and the preparation of
  // the new month change, with the values they start from. A station that dies before the month
  // moves leaves what the next opening of the run needs to take the registration back whole; one
  // that dies after it leaves the preparation to be finished without preparing any card twice.
  const bool journaled = !w.booking.empty() || !w.appended.empty() || !w.preparing.empty();
  if (journaled) {
    if (!(s = g(OpKind::read, *t.odpisy, "count ODPISY", [&] {
            return t.odpisy->raw_count(w.booked.odpisy_records);
          })).ok())
      return s;
    if (!(s = write_run_journal(folder, w.booked, t.env)).ok()) return s;
  }
  if (!w.prepared.cards.empty() && !(s = write_preparation(folder, w.prepared, t.env)).ok()) {
    remove_run_journal(folder, t.env).ignore();  // nothing was written yet
    return s;
  }
  // Takes the registration back when the month cannot be moved; the journals stay when that fails too.
  const auto take_back = [&] {
    RunReport ignored;
    if (undo_booking(t, g, b, w.booked, w.prepared.cards.empty() ? nullptr : &w.prepared, ignored).ok() &&
        flush_timed(g, {t.baza, t.odpisy}, ignored).ok() &&
        (w.prepared.cards.empty() || remove_preparation(folder, t.env).ok()))
      remove_run_journal(folder, t.env).ignore();
  };
  // The booking and the preparation in one write of each card (they change different fields).
  // The cards and the write-offs are written and forced side by side.
  const std::vector<data::RecordChanges> writes = merge_changes(std::move(w.booking), std::move(w.preparing));
  s = write_side_by_side(
      g,
      {TableStep{t.baza, OpKind::write, "book and prepare cards", [&] { return t.baza->replace_many(writes); }},
       TableStep{t.odpisy, OpKind::append, "append ODPISY",
                 [&] {
                   for (std::uint32_t recno : w.stale) {
                     Status d = t.odpisy->delete_record(recno);
                     if (!d.ok()) return d;
                   }
                   return t.odpisy->append_many(w.appended);
                 }}},
      report);
  if (!s.ok()) return s;
  report.booked = static_cast<int>(w.appended.size());
  report.cards_written = static_cast<int>(w.prepared.cards.size());
  for (int step = 0; step < 3; ++step) shown.step();  // the cards, the write-offs, both forced
  if (!(s = save_mem(MemFile::miesiac, folder, next)).ok()) {
    if (journaled) take_back();
    return s;
  }
  // The month has moved: the registration stands. The preparation's journal goes first, so that
  // a station dying in between leaves nothing more to do than to drop the booking's.
  st.mm_miesiac = next.mm_miesiac;
  st.mm_rok = next.mm_rok;
  st.mm_rok_rej = next.mm_rok_rej;
  if (!w.prepared.cards.empty() && !(s = remove_preparation(folder, t.env)).ok()) return s;
  if (journaled) remove_run_journal(folder, t.env).ignore();  // a journal left is dropped at the next start
  shown.done();
  return Status::Ok();
}

}  // namespace

Status register_on_tables(RunTables& t, const RunClaim& claim, const std::string& folder, ProgramState& st,
                          const DkList& list, Date today, RunReport& report, const LockRetry& retry,
                          Progress& progress) {
  Status s = begin_entry(t, claim, report);
  if (!s.ok()) return s;
  if (preparation_unfinished(folder, report)) return Status::Ok();
  if (!registering_allowed(st, today)) {
    report.outcome = RunReport::Outcome::too_early;
    report.message = kMsgRegisterTooEarly;
    return Status::Ok();
  }
  if (!month_unchanged(folder, st, report)) return Status::Ok();
  const TableGuard g(t.conditions, "register_on_tables");
  // BAZA and ODPISY locked whole: no other station changes a card or appends a write-off until the
  // registration ends. A station holding cards refuses it, naming them, before anything is written.
  TableHold hold;
  bool refused = false;
  if (!(s = hold.take(g, t, {t.baza, t.odpisy, t.obroty}, {t.baza, t.odpisy}, true, retry, report, refused)).ok() ||
      refused)
    return s;
  const CardBinding& b = hold.binding();

  // The cards' write-off records of the year: a card that has the month's record already, or whose
  // write-offs of the year hold the month's write-off without a record, was booked by an earlier
  // registration whose journal is gone; which of them is told by the card's values (month_booking).
  std::map<int, CardYearWriteOffs> year;
  if (!(s = g(OpKind::read, *t.odpisy, "read year ODPISY", [&] {
          return read_year_write_offs(*t.odpisy, st.mm_rok, st.mm_miesiac, year);
        })).ok())
    return s;
  std::set<int> decided;             // rows dealt with: booked now, found booked, or left as unclear
  std::vector<std::uint32_t> stale;  // the month's records of cards found not booked: replaced

  ProgramState next = st;
  advance_working_month(next);
  std::map<int, std::vector<ObrotRecord>> docs;
  if (!(s = g(OpKind::read, *t.obroty, "read month OBROTY", [&] {
          docs.clear();
          return read_month_obroty(*t.obroty, next.mm_rok, next.mm_miesiac, docs);
        })).ok())
    return s;

  RunProgress shown(progress, "Rejestracja naliczeń", card_count(*t.baza), 4);
  // One pass over BAZA: each listed card booked (on the record the computation read it from), and
  // each card the new month's preparation will change noted with the values it starts from. Only
  // what the two steps read and write is decoded, by place: the position, the two write-off
  // fields, the sixteen fields of the preparation and, for a listed card, the texts its write-off
  // record copies.
  const int f_poz = t.baza->field_index("pozycja");
  struct Place {
    Money Card::*m;
    int field;
    const char* name;
  };
  std::vector<Place> booked_places, prepared_places;
  for (Money Card::*m : {&Card::umorz, &Card::umorz_nk})
    booked_places.push_back({m, b.money_field(m), CardBinding::money_name(m)});
  for (Money Card::*m : kPreparedFields) prepared_places.push_back({m, b.money_field(m), CardBinding::money_name(m)});
  const int f_krst = t.baza->field_index("krst"), f_dzial = t.baza->field_index("dzial"),
            f_kat1 = t.baza->field_index("kat_1"), f_kat2 = t.baza->field_index("kat_2");
  for (const auto* places : {&booked_places, &prepared_places})
    for (const Place& pl : *places)
      if (pl.field < 0) return Status::Error(Cond::invalid_argument, "rejestracja", "brak pola karty w tabeli BAZA");
  // The write-off record's fields; the texts it copies from the card are taken as the card's bytes
  // when both tables hold them at one width (they always do in this program's tables).
  const data::RecordLayout& ol = t.odpisy->layout();
  const data::OdpisyReader ord(ol);
  if (!ord.ok().ok()) return Status::Error(Cond::not_found, "zapis w tabeli " + t.odpisy->file_name(), "brak pola");
  using OF = data::odpisy::Field;
  const int o_poz = ord.index(OF::pozycja), o_krst = ord.index(OF::krst), o_dzial = ord.index(OF::dzial),
            o_kwota = ord.index(OF::kwota), o_kwota_nk = ord.index(OF::kwota_nk), o_mies = ord.index(OF::miesiac),
            o_rok = ord.index(OF::rok), o_stawka = ord.index(OF::stawka), o_kat1 = ord.index(OF::kat_1),
            o_kat2 = ord.index(OF::kat_2);
  const std::array<std::pair<int, int>, 4> texts = {
      {{f_krst, o_krst}, {f_dzial, o_dzial}, {f_kat1, o_kat1}, {f_kat2, o_kat2}}};
  bool raw_texts = true;
  for (const auto& [from, to] : texts)
    raw_texts = raw_texts && from >= 0 && t.baza->layout().field(from).type == data::FieldType::character &&
                ol.field(to).type == data::FieldType::character &&
                t.baza->layout().field(from).width == ol.field(to).width;
  const data::RecordLayout& bl = t.baza->layout();
  const auto field = [&bl](std::string_view bytes, int f) {
    return bytes.substr(static_cast<std::size_t>(bl.offset(f)), static_cast<std::size_t>(bl.field(f).width));
  };
  const auto money = [&](std::string_view bytes, int f) {
    return data::money_of_bytes(field(bytes, f), bl.field(f).decimals);
  };
  const auto load = [&](std::string_view bytes, Card& c, bool listed) {
    c.pozycja = static_cast<int>(data::integer_of_bytes(field(bytes, f_poz), bl.field(f_poz).decimals));
    for (const Place& pl : booked_places) c.*pl.m = money(bytes, pl.field);
    for (const Place& pl : prepared_places) c.*pl.m = money(bytes, pl.field);
    if (listed && !raw_texts) {
      Record r(t.baza->layout_ptr());
      r.mutable_bytes().assign(bytes);
      c.krst = r.text(f_krst);
      c.dzial = r.text(f_dzial);
      c.kat_1 = r.text(f_kat1);
      c.kat_2 = r.text(f_kat2);
    }
  };
  // The write-off record of each row of the list booked now, by the row's place in the list.
  std::vector<std::optional<Record>> odpis_of(list.size());
  const auto row_place = [&](const auto* row) { return static_cast<std::size_t>(row - list.rows().data()); };
  std::vector<data::RecordChanges> booking;
  PreparationJournal journal{next.mm_rok, next.mm_miesiac, {}};
  std::vector<data::RecordChanges> preparing;
  const auto prepare = [&](std::uint32_t recno, Card& card) {
    const PreparationEntry before = PreparationEntry::of(recno, card);
    prepare_card_for_month(card, docs_of(docs, card.pozycja), next.mm_rok, next.mm_miesiac);
    std::vector<data::FieldChange> ch;
    for (std::size_t i = 0; i < prepared_places.size(); ++i)
      if (card.*prepared_places[i].m != before.before[i])
        ch.push_back({prepared_places[i].name, card.*prepared_places[i].m});
    if (ch.empty()) return;
    journal.cards.push_back(before);
    preparing.push_back({recno, std::move(ch)});
  };
  RunJournal booked{RunJournalKind::booking, st.mm_rok, st.mm_miesiac, st.mm_rok_rej, 0, {}};
  // `record_only`: the card holds the month's write-off already (booked, its record lost): only the
  // record is written.
  const auto book = [&](std::uint32_t recno, const auto& row, Card& card, std::string_view bytes,
                        bool record_only = false) -> Status {
    const Money umorz = card.umorz, umorz_nk = card.umorz_nk;
    if (!record_only) booked.cards.push_back(RunJournalEntry::of(RunJournalKind::booking, recno, card));
    Card unchanged = card;
    const OdpisRecord o = book_row(record_only ? unchanged : card, row, st);
    Record rec(t.odpisy->layout_ptr());
    Status w;
    for (const auto& [f, v] : {std::pair<int, data::FieldValue>{o_poz, o.pozycja},
                               {o_kwota, o.kwota},
                               {o_kwota_nk, o.kwota_nk},
                               {o_mies, o.miesiac},
                               {o_rok, o.rok},
                               {o_stawka, o.stawka}})
      if (!(w = rec.set(f, v)).ok()) return w;
    if (raw_texts) {
      for (const auto& [from, to] : texts) {
        const std::string_view text = field(bytes, from);
        rec.mutable_bytes().replace(static_cast<std::size_t>(ol.offset(to)), text.size(), text);
      }
    } else {
      for (const auto& [f, v] :
           {std::pair<int, data::FieldValue>{o_krst, o.krst}, {o_dzial, o.dzial}, {o_kat1, o.kat_1}, {o_kat2, o.kat_2}})
        if (!(w = rec.set(f, v)).ok()) return w;
    }
    odpis_of[row_place(&row)] = std::move(rec);
    std::vector<data::FieldChange> ch;
    if (card.umorz != umorz) ch.push_back({booked_places[0].name, card.umorz});
    if (card.umorz_nk != umorz_nk) ch.push_back({booked_places[1].name, card.umorz_nk});
    if (!ch.empty()) booking.push_back({recno, std::move(ch)});
    return Status::Ok();
  };
  // A listed card booked as its values and its records of the year say (month_booking): one that
  // has the month's record is booked only when its values show that the record is not on it yet
  // (the record is then replaced by the one booked now); one that holds the month's write-off
  // without a record gets the record alone; one whose values fit neither keeps what it has and is
  // named to the user.
  const auto book_checked = [&](std::uint32_t recno, const DkEntry& row, Card& card, std::string_view bytes) -> Status {
    decided.insert(row.pozycja);
    auto y = year.find(row.pozycja);
    const WriteOffSums others = y == year.end() ? WriteOffSums{} : y->second.others;
    const bool has_record = y != year.end() && !y->second.month_records.empty();
    const MonthBooking m =
        month_booking(card, others, has_record ? y->second.month : WriteOffSums{row.umorzenie, row.umorzenie2});
    if (has_record) {
      if (m == MonthBooking::booked) {
        ++report.already_booked;
        return Status::Ok();
      }
      if (m == MonthBooking::unclear) {
        report.unclear.push_back(row.pozycja);
        return Status::Ok();
      }
      stale.insert(stale.end(), y->second.month_records.begin(), y->second.month_records.end());
      return book(recno, row, card, bytes);
    }
    if (m == MonthBooking::booked) ++report.already_booked;
    return book(recno, row, card, bytes, m == MonthBooking::booked);
  };
  {
    Card c;
    s = g(OpKind::read, *t.baza, "scan BAZA", [&] {
      std::fill(odpis_of.begin(), odpis_of.end(), std::nullopt);
      booking.clear();
      booked.cards.clear();
      journal.cards.clear();
      preparing.clear();
      booking.reserve(list.size());
      booked.cards.reserve(list.size());
      decided.clear();
      stale.clear();
      report.already_booked = 0;
      report.unclear.clear();
      return t.baza->scan_bytes([&](std::uint32_t recno, std::string_view bytes) {
        shown.card(recno);
        const int pozycja = static_cast<int>(data::integer_of_bytes(field(bytes, f_poz), bl.field(f_poz).decimals));
        const auto* row = list.find(pozycja);
        const bool listed = row != nullptr && !decided.count(pozycja) && list.record_of(pozycja) == recno;
        load(bytes, c, listed);
        if (listed) {
          Status w = book_checked(recno, *row, c, bytes);
          if (!w.ok()) return w;
        }
        prepare(recno, c);
        return Status::Ok();
      });
    });
    if (!s.ok()) return s;
  }
  // Rows whose card moved to another record since the computation (a pack in between), or is
  // gone: found by their position.
  for (const auto& row : list.rows()) {
    if (decided.count(row.pozycja)) continue;
    std::uint32_t recno = 0;
    if (!(s = g(OpKind::read, *t.baza, "seek card", [&] { return find_card(*t.baza, row.pozycja, recno); })).ok())
      return s;
    if (recno == 0) {
      ++report.missing_cards;
      continue;
    }
    Record r;
    if (!(s = g(OpKind::read, *t.baza, "read card", [&] { return t.baza->read(recno, r); })).ok()) return s;
    Card c;
    load(r.bytes(), c, true);
    c.pozycja = row.pozycja;
    if (!(s = book_checked(recno, row, c, r.bytes())).ok()) return s;
    // The preparation noted this record with the values before the booking: note it again.
    for (std::size_t i = 0; i < journal.cards.size(); ++i)
      if (journal.cards[i].recno == recno) {
        journal.cards.erase(journal.cards.begin() + static_cast<std::ptrdiff_t>(i));
        preparing.erase(preparing.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    prepare(recno, c);
  }

  // The write-offs in the order of the list, as the cards were booked one by one before.
  std::vector<Record> appended;
  appended.reserve(odpis_of.size());
  for (std::optional<Record>& rec : odpis_of)
    if (rec) appended.push_back(std::move(*rec));
  RegistrationWrites w{std::move(booked),    std::move(journal),  std::move(booking),
                       std::move(preparing), std::move(appended), std::move(stale)};
  if (!(s = write_registration(t, g, b, folder, st, next, w, shown, report)).ok()) return s;
  report.message = registered_message(report.missing_cards);
  if (!report.unclear.empty())
    report.message +=
        "\nUWAGA: kart o pozycjach: " + join_positions(report.unclear) +
        " nie zaksięgowano - mają już zapisany odpis tego miesiąca, ale ich umorzenie w roku nie "
        "zgadza się z ich odpisami ani z tym odpisem, ani bez niego. Sprawdź je (historia umorzeń karty).";
  return Status::Ok();
}

// ---------------------------------------------------------------------------- year closing

Status close_year_on_tables(RunTables& t, const RunClaim& claim, const std::string& folder, ProgramState& st,
                            RunReport& report, const LockRetry& retry, Progress& progress) {
  Status s = begin_entry(t, claim, report);
  if (!s.ok()) return s;
  if (preparation_unfinished(folder, report)) return Status::Ok();
  if (!month_unchanged(folder, st, report)) return Status::Ok();
  if (!year_not_opened(st)) {
    report.outcome = RunReport::Outcome::wrong_state;
    report.message = kMsgYearAlreadyOpened;
    return Status::Ok();
  }
  const TableGuard g(t.conditions, "close_year_on_tables");
  TableHold hold;
  bool refused = false;
  if (!(s = hold.take(g, t, {t.baza}, {t.baza}, true, retry, report, refused)).ok() || refused) return s;
  const CardBinding& b = hold.binding();

  // One pass: every card the closing changes, with the values it had, goes to the journal first.
  // A card the closing skips is left unchanged (close_year_card), so it is neither counted nor journaled.
  const Period p = period_of(st);
  RunJournal j{RunJournalKind::closing, st.mm_rok, st.mm_miesiac, st.mm_rok_rej, 0, {}};
  std::vector<data::RecordChanges> changes;
  int closed = 0;
  RunProgress shown(progress, "Zamknięcie roku", card_count(*t.baza), 2);
  s = change_cards(
      g, t, b, shown, [&](Card& c) { return close_year_card(c, st.mm_rok, p); }, changes, closed, &j);
  if (!s.ok()) return s;
  if (!j.cards.empty() && !(s = write_run_journal(folder, j, t.env)).ok()) return s;
  if (!(s = g(OpKind::write, *t.baza, "close cards", [&] { return t.baza->replace_many(changes); })).ok()) return s;
  shown.step();
  if (!(s = flush_timed(g, {t.baza}, report)).ok()) return s;
  shown.done();
  report.cards_written = closed;
  ProgramState next = st;
  next.mm_rok_rej = true;
  // The year is opened once every card is closed and on disk; a failure here leaves the journal,
  // from which the next opening of the run finishes the closing.
  if (!(s = save_mem(MemFile::miesiac, folder, next)).ok()) return s;
  st.mm_rok_rej = true;
  remove_run_journal(folder, t.env).ignore();
  report.message = kMsgYearClosed;
  return Status::Ok();
}

// ---------------------------------------------------------------------------- year reset

Status reset_year_on_tables(RunTables& t, const RunClaim& claim, const std::string& folder, ProgramState& st,
                            RunReport& report, const LockRetry& retry, Progress& progress) {
  Status s = begin_entry(t, claim, report);
  if (!s.ok()) return s;
  if (preparation_unfinished(folder, report)) return Status::Ok();
  // The month as the other stations left it.
  ProgramState cur = st;
  WorkingMonth file;
  s = read_working_month(folder, file);
  if (s.ok()) set_working_month(cur, file);
  if (!s.ok() && s.cond() != Cond::not_found) return s;
  const TableGuard g(t.conditions, "reset_year_on_tables");
  TableHold hold;
  bool refused = false;
  if (!(s = hold.take(g, t, {t.baza, t.odpisy, t.obroty}, {t.baza, t.odpisy}, true, retry, report, refused)).ok() ||
      refused)
    return s;
  const CardBinding& b = hold.binding();

  reset_working_month(cur);
  // The month reset to goes to the journal before anything changes: a reset cut short is run again.
  const RunJournal j{RunJournalKind::reset, cur.mm_rok, cur.mm_miesiac, cur.mm_rok_rej, 0, {}};
  if (!(s = write_run_journal(folder, j, t.env)).ok()) return s;
  if (!(s = save_mem(MemFile::miesiac, folder, cur)).ok()) return s;
  st.mm_miesiac = cur.mm_miesiac;
  st.mm_rok = cur.mm_rok;
  st.mm_rok_rej = cur.mm_rok_rej;
  if (!(s = apply_reset(t, g, b, st, report, progress)).ok()) return s;
  return remove_run_journal(folder, t.env);
}

}  // namespace irv
