/*
 * Runs the employee register on the shared PRAC table, remembering the current employee by record
 * number in current_. Scans, seeks and order changes move the table itself, so methods return to
 * that record through stand_on_current before reading it and after wandering off. start_new or
 * start_correcting sets the mode that save requires; selecting, stepping, archiving and a
 * successful save return to browsing.
 */
#include "lending/employee_register.h"

#include "common/codepage.h"
#include "data/table_conditions.h"
#include "lending/employee_name.h"

namespace irv::lending {
namespace {

EmployeeRow row_of(std::uint32_t recno, const Employee& e) {
  EmployeeRow r;
  r.recno = recno;
  r.imie = e.imie;
  r.nazwisko = e.nazwisko;
  r.stanowisko = listed_job_title(e);
  r.nazwa = e.nazwa;
  r.kod = e.kod;
  r.dzial = e.dzial;
  r.greyed = e.archived();
  return r;
}

}  // namespace

bool may_change_employees(const ProgramState& st) {
  return st.has_status.find('A') != std::string::npos || st.has_status.find('D') != std::string::npos;
}

EmployeeRegister::EmployeeRegister(data::TableAccess& ta, Prompts& prompts) : ta_(ta), prompts_(prompts) {}

bool EmployeeRegister::available() const { return ta_.used(kPracAlias); }

data::DbfTable* EmployeeRegister::table() const { return ta_.table(kPracAlias); }

// False when there is no current employee or its record cannot be reached; callers then must not
// read the table's current record as that employee.
bool EmployeeRegister::stand_on_current() {
  return current_ != 0 && ta_.go(current_, kPracAlias) && !ta_.eof(kPracAlias);
}

void EmployeeRegister::open() {
  mode_ = Mode::browsing;
  current_ = 0;
  if (!available()) return;
  // In an empty table the end is reached at once and current_ stays 0.
  if (ta_.go_top(kPracAlias) && !ta_.eof(kPracAlias)) current_ = ta_.recno(kPracAlias);
}

std::vector<EmployeeRow> EmployeeRegister::rows() {
  std::vector<EmployeeRow> out;
  data::DbfTable* t = table();
  if (t == nullptr) return out;
  if (ta_.go_top(kPracAlias)) {
    while (!ta_.eof(kPracAlias)) {
      out.push_back(row_of(ta_.recno(kPracAlias), employee_of(t->current())));
      if (!ta_.skip(1, kPracAlias)) break;
    }
  }
  if (!stand_on_current()) current_ = out.empty() ? 0 : current_;
  // A current employee deleted meanwhile on another station: the first one instead.
  if (current_ != 0 && !stand_on_current()) current_ = out.empty() ? 0 : out.front().recno;
  return out;
}

std::optional<Employee> EmployeeRegister::current_employee() {
  if (!stand_on_current()) return std::nullopt;
  return employee_of(table()->current());
}

void EmployeeRegister::select(std::uint32_t recno) {
  mode_ = Mode::browsing;
  // current_ changes only once the table has reached the record, so an unreachable number keeps
  // the former employee, though the mode is browsing already.
  if (recno != 0 && ta_.go(recno, kPracAlias) && !ta_.eof(kPracAlias)) current_ = recno;
}

void EmployeeRegister::previous() {
  mode_ = Mode::browsing;
  if (!stand_on_current()) return;
  if (ta_.skip(-1, kPracAlias) && !ta_.bof(kPracAlias) && !ta_.eof(kPracAlias))
    current_ = ta_.recno(kPracAlias);
  else if (!ta_.eof(kPracAlias))
    current_ = ta_.recno(kPracAlias);  // stayed on the first
  stand_on_current();
}

void EmployeeRegister::next() {
  mode_ = Mode::browsing;
  if (!stand_on_current()) return;
  // Stepping past the last record ends at eof, so current_ keeps the last employee and the call
  // below brings the table back to it.
  if (ta_.skip(1, kPracAlias) && !ta_.eof(kPracAlias)) current_ = ta_.recno(kPracAlias);
  stand_on_current();
}

bool EmployeeRegister::search(std::string_view text) {
  if (!available()) return false;
  const std::uint32_t before = current_;
  ta_.set_order(data::prac::kByNazwisko, kPracAlias);
  const std::string key = upper_utf8(trim(text));
  // An emptied search field seeks nothing: the employee shown stays.
  if (!key.empty() && ta_.seek(key, kPracAlias)) {
    current_ = ta_.recno(kPracAlias);
    return true;
  }
  current_ = before;
  // A failed seek has moved the table, so it is put back on the employee still shown.
  stand_on_current();
  return false;
}

// Codes are padded to six characters in the code order, so its last record holds the highest one.
// The previous order and the current record are then restored, because the list on screen depends
// on them.
int EmployeeRegister::highest_code() {
  data::DbfTable* t = table();
  if (t == nullptr) return 0;
  const int order = t->order();
  int code = 0;
  if (ta_.set_order(data::prac::kByKod, kPracAlias) && ta_.go_bottom(kPracAlias) && !ta_.eof(kPracAlias))
    code = employee_of(t->current()).kod;
  ta_.set_order(order, kPracAlias);
  stand_on_current();
  return code;
}

Employee EmployeeRegister::start_new() {
  mode_ = Mode::adding;
  Employee e;
  // A highest code of 41 proposes 42. At 999999 the same number is proposed again, and save
  // refuses it as taken.
  e.kod = std::min(highest_code() + 1, kMaxEmployeeCode);
  return e;
}

void EmployeeRegister::start_correcting() {
  mode_ = Mode::correcting;
  const std::optional<Employee> e = current_employee();
  // save takes the planning flag from this copy, not from the typed fields.
  shown_plan_ = e ? e->plan : "";
}

EmployeeRegister::SaveResult EmployeeRegister::save(const Employee& typed) {
  if (!available() || mode_ == Mode::browsing) return SaveResult::nothing;
  data::DbfTable* t = table();
  // The upper limit also keeps employee_key at six characters, the width the code order is
  // searched with.
  if (typed.kod <= 0 || typed.kod > kMaxEmployeeCode) {
    prompts_.message("Kod pracownika musi być liczbą od 1 do 999999.", kTitleRefusal, kAutoCloseMs, Icon::exclamation);
    return SaveResult::refused;
  }
  if (trim(typed.imie).empty() && trim(typed.nazwisko).empty()) {
    prompts_.message(kMsgNoNames, kTitleRefusal, kAutoCloseMs, Icon::exclamation);
    return SaveResult::refused;
  }
  // The search by code needs another order; the one in force is restored before any outcome is
  // handled. target stays 0 when no record has the code.
  const int order = t->order();
  std::uint32_t target = 0;
  if (ta_.set_order(data::prac::kByKod, kPracAlias) && ta_.seek(employee_key(typed.kod), kPracAlias))
    target = ta_.recno(kPracAlias);
  ta_.set_order(order, kPracAlias);
  // Codes are unique: a new employee may not take a code given already, nor may a correction
  // land on another employee's record.
  if (target != 0 && (mode_ == Mode::adding || target != current_)) {
    ta_.go(target, kPracAlias);
    const Employee other = employee_of(t->current());
    stand_on_current();
    prompts_.message("Kod " + std::to_string(typed.kod) + " ma już pracownik " + full_name(other) +
                         ". Kody pracowników nie mogą się powtarzać - podaj inny kod.",
                     kTitleRefusal, kAutoCloseMs, Icon::exclamation);
    return SaveResult::refused;
  }
  Employee e = typed;
  e.nazwa = upper_utf8(e.nazwa);
  e.grupa = upper_utf8(e.grupa);
  e.dzial = upper_utf8(e.dzial);
  // "T" survives only a correction of an employee shown as planned; in all other cases the flag is
  // written empty, whatever was typed.
  e.plan = mode_ == Mode::correcting && shown_plan_ == "T" ? "T" : "";
  std::vector<data::FieldChange> changes = employee_changes(e);
  bool ok = false;
  if (target == 0) {
    // stat_acc is not changed by saving: a new employee is active.
    for (auto it = changes.begin(); it != changes.end(); ++it)
      if (it->field == "stat_acc") {
        // Erasing invalidates the iterator, so the loop must stop right here.
        changes.erase(it);
        break;
      }
    ok = ta_.append(changes, kPracAlias);
    if (ok) current_ = ta_.recno(kPracAlias);
  } else {
    // The record was found by this very code, so kod need not be written; the archive mark belongs
    // to toggle_archive.
    std::erase_if(changes, [](const data::FieldChange& c) { return c.field == "stat_acc" || c.field == "kod"; });
    ok = ta_.go(target, kPracAlias) && ta_.replace(changes, kPracAlias);
  }
  // The mode is left unchanged on a failed write, so save can be called again with the same
  // values.
  if (!ok) return SaveResult::nothing;
  data::TableGuard(&ta_, "get_prac").failed(data::OpKind::write, *t, "flush", t->flush()).ignore();
  mode_ = Mode::browsing;
  stand_on_current();
  return SaveResult::saved;
}

// The absence of both names decides between deletion and toggling. A neighbour is looked up before
// the deletion, while the record still has its place in the order; after stays 0 if there is none.
bool EmployeeRegister::toggle_archive() {
  mode_ = Mode::browsing;
  if (!stand_on_current()) return false;
  data::DbfTable* t = table();
  const Employee e = employee_of(t->current());
  const std::uint32_t rec = current_;
  const bool erase = trim(e.imie).empty() && trim(e.nazwisko).empty();
  // The employee that becomes current after a deletion: the next one in the current order, the
  // one before at the end.
  std::uint32_t after = 0;
  if (erase) {
    if (ta_.skip(1, kPracAlias) && !ta_.eof(kPracAlias)) {
      after = ta_.recno(kPracAlias);
    } else if (stand_on_current() && ta_.skip(-1, kPracAlias) && !ta_.bof(kPracAlias) && ta_.recno(kPracAlias) != rec) {
      after = ta_.recno(kPracAlias);
    }
    // The look-up moved the table, and the lock and the deletion below act on its current record.
    if (!stand_on_current()) return false;
  }
  // A lock this program already had on the record must outlive the call, so only one taken here is
  // released at the end.
  const bool held_before = t->holds_record(rec);
  // rec_lock takes no alias, so PRAC has to be selected first.
  if (!ta_.select(kPracAlias) || !ta_.rec_lock()) {
    prompts_.message(kMsgEmployeeBusy, kTitleRefusal, kAutoCloseMs, Icon::exclamation);
    return false;
  }
  // Archiving also sets plan to "N"; restoring clears only stat_acc, so the employee does not come
  // back as planned.
  bool ok = false;
  if (erase)
    ok = ta_.delete_current(kPracAlias);
  else if (e.archived())
    ok = ta_.replace({{"stat_acc", std::string()}}, kPracAlias);
  else
    ok = ta_.replace({{"stat_acc", std::string("A")}, {"plan", std::string("N")}}, kPracAlias);
  if (ok) {
    data::TableGuard(&ta_, "get_prac").failed(data::OpKind::write, *t, "flush", t->flush()).ignore();
  }
  if (!held_before) ta_.rec_unlock(rec, kPracAlias);
  // Only a successful deletion moves current_ on; after a failed one the employee stays current.
  if (ok && erase) current_ = after;
  stand_on_current();
  return ok;
}

// Archived employees are included. A failing skip ends the scan, and the rows gathered so far are
// returned.
std::vector<Employee> EmployeeRegister::print_rows() {
  std::vector<Employee> out;
  data::DbfTable* t = table();
  if (t == nullptr) return out;
  const std::uint32_t keep = current_;
  if (ta_.set_order(data::prac::kByDzialNazwisko, kPracAlias) && ta_.go_top(kPracAlias)) {
    while (!ta_.eof(kPracAlias)) {
      out.push_back(employee_of(t->current()));
      if (!ta_.skip(1, kPracAlias)) break;
    }
  }
  current_ = keep;
  stand_on_current();
  return out;
}

}  // namespace irv::lending
