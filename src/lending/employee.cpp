/*
 * Turns a PRAC record into an Employee and back, and derives the texts shown for it. employee_of
 * copies the fields out of the record, and employee_changes lists the same fields as changes to
 * write. Beyond one constant table of field widths nothing is kept between calls.
 */
#include "lending/employee.h"

#include <cctype>

#include "common/codepage.h"
#include "common/helpers.h"
#include "data/field_read.h"

namespace irv::lending {

const std::vector<EmployeeTextField>& employee_text_fields() {
  static const std::vector<EmployeeTextField> fields = {
      {"imie", 15},    {"nazwisko", 30}, {"nazwa", 15},    {"stanowisko", 30}, {"grupa", 2},
      {"dzial", 7},    {"plan", 1},      {"stat_acc", 1},  {"inf_dod", 100},   {"telefon", 20},
      {"komorka", 20}, {"email", 60},    {"kod_poczt", 6}, {"miasto", 30},     {"adres", 50}};
  return fields;
}

int employee_text_width(std::string_view name) {
  for (const auto& f : employee_text_fields())
    if (name == f.name) return f.width;
  return 0;
}

Employee employee_of(const data::Record& r) {
  Employee e;
  e.kod = data::field_number(r, "kod");
  e.imie = data::field_text(r, "imie");
  e.nazwisko = data::field_text(r, "nazwisko");
  e.nazwa = data::field_text(r, "nazwa");
  e.stanowisko = data::field_text(r, "stanowisko");
  e.grupa = data::field_text(r, "grupa");
  e.dzial = data::field_text(r, "dzial");
  // plan and stat_acc are trimmed because later tests compare them exactly with "T" and "A"; a
  // blank field becomes empty text.
  e.plan = trim(data::field_text(r, "plan"));
  e.stat_acc = trim(data::field_text(r, "stat_acc"));
  e.inf_dod = data::field_text(r, "inf_dod");
  e.telefon = data::field_text(r, "telefon");
  e.komorka = data::field_text(r, "komorka");
  e.email = data::field_text(r, "email");
  e.kod_poczt = data::field_text(r, "kod_poczt");
  e.miasto = data::field_text(r, "miasto");
  e.adres = data::field_text(r, "adres");
  e.data_zat = data::field_date(r, "data_zat");
  e.data_zwol = data::field_date(r, "data_zwol");
  e.last_bad = data::field_date(r, "last_bad");
  e.next_bad = data::field_date(r, "next_bad");
  e.data_ur = data::field_date(r, "data_ur");
  return e;
}

// Must name the same fields as employee_of: one left out here would be read but not written back.
std::vector<data::FieldChange> employee_changes(const Employee& e) {
  return {{"kod", e.kod},
          {"imie", e.imie},
          {"nazwisko", e.nazwisko},
          {"nazwa", e.nazwa},
          {"stanowisko", e.stanowisko},
          {"grupa", e.grupa},
          {"dzial", e.dzial},
          {"plan", e.plan},
          {"stat_acc", e.stat_acc},
          {"inf_dod", e.inf_dod},
          {"telefon", e.telefon},
          {"komorka", e.komorka},
          {"email", e.email},
          {"kod_poczt", e.kod_poczt},
          {"miasto", e.miasto},
          {"adres", e.adres},
          {"data_zat", e.data_zat},
          {"data_zwol", e.data_zwol},
          {"last_bad", e.last_bad},
          {"next_bad", e.next_bad},
          {"data_ur", e.data_ur}};
}

std::string short_name(std::string_view nazwisko) {
  // The letters are converted as Windows-1250 bytes; the cut to 15, the width of nazwa, comes
  // after the return to UTF-8. "Żółkiewski" gives "ZOLKIEWSKI".
  const std::string plain = cnv_pl(upper_cp1250(utf8_to_cp1250(nazwisko)), "W", "N");
  return utf8_left(cp1250_to_utf8(plain), 15);
}

// The outer trim drops the joining blank when there is no surname: "Jan " becomes "Jan", and two
// empty names give empty text.
std::string full_name(const Employee& e) { return trim(trim(e.imie) + " " + trim(e.nazwisko)); }

std::string listed_job_title(const Employee& e) {
  return e.plan == "T" ? upper_utf8(e.stanowisko) : lower_utf8(e.stanowisko);
}

bool valid_postal_code(std::string_view s) {
  const std::string t = trim(s);
  if (t.empty()) return true;
  // The length is tested first so that t[2] exists: "00-950" goes on, "00950" fails with five
  // characters.
  if (t.size() != 6 || t[2] != '-') return false;
  // The cast is needed because isdigit is undefined for negative char values, which non-ASCII
  // bytes can be.
  for (std::size_t i = 0; i < t.size(); ++i)
    if (i != 2 && !std::isdigit(static_cast<unsigned char>(t[i]))) return false;
  return true;
}

}  // namespace irv::lending
