// The employee register `get_prac` without its window: the list of PRAC in its current order
// with archived rows greyed, the current employee, the modes (browsing, new, correcting) and the
// changes the window makes: a saved employee (codes are unique), archiving and restoring under
// the record's lock, deleting an employee with no names, the search on order 2, the new-code
// proposal and the printed list's rows in order 4. Every write is flushed at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/program_state.h"
#include "common/prompts.h"
#include "data/table_access.h"
#include "lending/employee.h"

namespace irv::lending {

inline constexpr const char* kCaptionGetPrac = "Kartoteka pracowników";
inline constexpr const char* kMsgEmployeeBusy =
    "Ten pracownik jest w tej chwili zmieniany na innym stanowisku - nic nie zmieniono. Spróbuj ponownie za "
    "chwilę.";
inline constexpr const char* kMsgNoNames = "Podaj nazwisko albo imię pracownika.";

// One row of the list.
struct EmployeeRow {
  std::uint32_t recno = 0;
  std::string imie, nazwisko;
  std::string stanowisko;  // as listed: upper case when planned, lower case otherwise
  std::string nazwa;
  int kod = 0;
  std::string dzial;
  bool greyed = false;  // archived
};

// True when the user holds the right A or D (adding, correcting and archiving).
bool may_change_employees(const ProgramState& st);

class EmployeeRegister {
 public:
  enum class Mode { browsing, adding, correcting };

  // REQUIRES: PRAC open under its alias when available() is to answer true.
  EmployeeRegister(data::TableAccess& ta, Prompts& prompts);

  bool available() const;

  // Opening: the list from PRAC's first record in its current order.
  void open();

  // Every employee in PRAC's current order.
  std::vector<EmployeeRow> rows();
  // The current employee (0: none) and its fields.
  std::uint32_t current() const { return current_; }
  std::optional<Employee> current_employee();

  // A row selected: that employee becomes current, browsing.
  void select(std::uint32_t recno);
  // "<" and ">": the previous / next employee in the current order, staying on the first / last.
  void previous();
  void next();

  // The search field changed: its text trimmed and upper-cased is sought in order 2 (which stays
  // in force). Found: that employee becomes current; otherwise the employee shown before the
  // search stays current. Answers whether one was found.
  bool search(std::string_view text);

  // "Nowy": the new mode, answering the emptied fields with the proposed code (the highest + 1,
  // 1 in an empty register). "Edycja": the correcting mode.
  Employee start_new();
  void start_correcting();
  Mode mode() const { return mode_; }

  enum class SaveResult { saved, refused, nothing };
  // "Zapisz" with the fields as typed: the record with the code shown is sought by order 1 and
  // appended when there is none; a code that belongs to another employee than the one corrected,
  // or a new employee's code already given, is refused with a message; an employee with neither
  // name is refused. Back to browsing after a save; the typed values stay on a refusal.
  SaveResult save(const Employee& typed);

  // "Usuń": an employee with both names empty is deleted and the next becomes current; any other
  // toggles between active and archived (archived: stat_acc "A", plan "N"), under the record's
  // lock. A lock held elsewhere changes nothing (with a message). Answers whether it changed.
  bool toggle_archive();

  // The printed list's employees in order 4 from the first; order 4 stays in force and the
  // current employee stays current.
  std::vector<Employee> print_rows();

  // The highest code in the register; 0 when it is empty.
  int highest_code();

 private:
  data::DbfTable* table() const;
  bool stand_on_current();

  data::TableAccess& ta_;
  Prompts& prompts_;
  Mode mode_ = Mode::browsing;
  std::uint32_t current_ = 0;
  // The planning flag of the employee as shown when correcting began.
  std::string shown_plan_;
};

}  // namespace irv::lending
