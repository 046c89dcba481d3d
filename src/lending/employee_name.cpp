/*
 * Finds an employee's name in PRAC by code, going through the table's code order with a key padded
 * by employee_key.
 */
#include "lending/employee_name.h"

#include "common/codepage.h"
#include "data/field_read.h"
#include "data/keep_place.h"

namespace irv::lending {

bool employee_register_open(data::TableAccess& ta) { return ta.used(kPracAlias); }

std::string employee_key(int kod) {
  std::string s = std::to_string(kod);
  // Code 42 becomes four blanks and "42", so keys compared as text sort like numbers.
  return s.size() >= 6 ? s : std::string(6 - s.size(), ' ') + s;
}

std::string employee_name(data::TableAccess& ta, int kod) {
  data::DbfTable* t = ta.table(kPracAlias);
  if (t == nullptr || kod <= 0) return {};
  // Must precede set_order and seek, which move the shared table.
  const data::KeepPlace keep(ta, kPracAlias);
  std::string name;
  if (ta.set_order(data::prac::kByKod, kPracAlias) && ta.seek(employee_key(kod), kPracAlias)) {
    const data::Record& r = t->current();
    const std::string imie = trim(data::field_text(r, "imie"));
    const std::string nazwisko = trim(data::field_text(r, "nazwisko"));
    name = trim(imie + " " + nazwisko);
  }
  return name;
}

}  // namespace irv::lending
