// One employee of the personnel module's table PRAC as this system reads and writes it: the
// fields with the widths the employee register accepts, the conversion from and to a PRAC
// record, and the short name that follows the surname.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/date.h"
#include "engine/dbf_record.h"

namespace irv::lending {

struct Employee {
  int kod = 0;
  std::string imie, nazwisko, nazwa, stanowisko, grupa, dzial;
  std::string plan;      // "T", "N" or empty
  std::string stat_acc;  // "A" archived, empty active
  std::string inf_dod, telefon, komorka, email, kod_poczt, miasto, adres;
  Date data_zat, data_zwol, last_bad, next_bad, data_ur;

  bool archived() const { return stat_acc == "A"; }
};

// The highest employee code (6 digits).
inline constexpr int kMaxEmployeeCode = 999999;

// A text field of PRAC with the most characters the register takes into it.
struct EmployeeTextField {
  const char* name;
  int width;
};
// Every text field of PRAC, in the table's order.
const std::vector<EmployeeTextField>& employee_text_fields();
// The width of a text field by name; 0 for another name.
int employee_text_width(std::string_view name);

Employee employee_of(const data::Record& r);
// Every field of the employee, for a new record or a full rewrite; the code included.
std::vector<data::FieldChange> employee_changes(const Employee& e);

// The short name a surname gives: Polish letters replaced by plain Latin ones, upper case, cut
// to the field's width.
std::string short_name(std::string_view nazwisko);

// "Jan Kowalski": first name and surname, each trimmed, one blank between.
std::string full_name(const Employee& e);

// The job title as the list shows it: upper case for an employee planned ("T"), lower case
// otherwise.
std::string listed_job_title(const Employee& e);

// Whether a postal code has the form two digits, a dash, three digits (or is empty).
bool valid_postal_code(std::string_view s);

}  // namespace irv::lending
