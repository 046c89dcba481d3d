/*
 * Converts between a PRAC record and the Employee structure and holds the rules for its texts:
 * field widths, the short name, the listed job title and the postal code form. employee_of() and
 * employee_changes() are counterparts that go by the same column names, so a new field has to be
 * added to both.
 */
#include "lending/employee.h"

#include <cctype>

#include "common/codepage.h"
#include "common/helpers.h"

namespace irv::lending {
namespace {

// A column the table does not have reads as empty instead of being fetched with a negative index.
std::string text_of(const data::Record& r, const char* name) {
  const int i = r.layout().find(name);
  return i < 0 ? std::string() : r.text(i);
}
Date date_of(const data::Record& r, const char* name) {
  const int i = r.layout().find(name);
  return i < 0 ? Date() : r.date(i);
}

}  // namespace

const std::vector<EmployeeTextField>& employee_text_fields() {
  // Built at the first call and kept for the whole run, so the returned reference stays valid.
  static const std::vector<EmployeeTextField> fields = {
      {"imie", 15},     {"nazwisko", 30},  {"nazwa", 15},     {"stanowisko", 30}, {"grupa", 2},
      {"dzial", 7},     {"plan", 1},       {"stat_acc", 1},   {"inf_dod", 100},   {"telefon", 20},
      {"komorka", 20},  {"email", 60},     {"kod_poczt", 6},  {"miasto", 30},     {"adres", 50}};
  return fields;
}

int employee_text_width(std::string_view name) {
  for (const auto& f : employee_text_fields())
    if (name == f.name) return f.width;
  return 0;
}

Employee employee_of(const data::Record& r) {
  Employee e;
  const int k = r.layout().find("kod");
  e.kod = k < 0 ? 0 : static_cast<int>(r.integer(k));
  e.imie = text_of(r, "imie");
  e.nazwisko = text_of(r, "nazwisko");
  e.nazwa = text_of(r, "nazwa");
  e.stanowisko = text_of(r, "stanowisko");
  e.grupa = text_of(r, "grupa");
  e.dzial = text_of(r, "dzial");
  // plan and stat_acc are trimmed because they are compared as whole strings with "T" and "A"; a
  // value padded with blanks would not match.
  e.plan = trim(text_of(r, "plan"));
  e.stat_acc = trim(text_of(r, "stat_acc"));
  e.inf_dod = text_of(r, "inf_dod");
  e.telefon = text_of(r, "telefon");
  e.komorka = text_of(r, "komorka");
  e.email = text_of(r, "email");
  e.kod_poczt = text_of(r, "kod_poczt");
  e.miasto = text_of(r, "miasto");
  e.adres = text_of(r, "adres");
  e.data_zat = date_of(r, "data_zat");
  e.data_zwol = date_of(r, "data_zwol");
  e.last_bad = date_of(r, "last_bad");
  e.next_bad = date_of(r, "next_bad");
  e.data_ur = date_of(r, "data_ur");
  return e;
}

std::vector<data::FieldChange> employee_changes(const Employee& e) {
  // The register removes stat_acc and kod from this list by name before some writes, so those
  // names must stay as they are.
  return {{"kod", e.kod},           {"imie", e.imie},         {"nazwisko", e.nazwisko},
          {"nazwa", e.nazwa},       {"stanowisko", e.stanowisko}, {"grupa", e.grupa},
          {"dzial", e.dzial},       {"plan", e.plan},         {"stat_acc", e.stat_acc},
          {"inf_dod", e.inf_dod},   {"telefon", e.telefon},   {"komorka", e.komorka},
          {"email", e.email},       {"kod_poczt", e.kod_poczt}, {"miasto", e.miasto},
          {"adres", e.adres},       {"data_zat", e.data_zat}, {"data_zwol", e.data_zwol},
          {"last_bad", e.last_bad}, {"next_bad", e.next_bad}, {"data_ur", e.data_ur}};
}

std::string short_name(std::string_view nazwisko) {
  // The letters are replaced on CP1250 text, where each Polish letter is one byte, and the result
  // goes back to UTF-8 before the cut. The 15 characters are the width of nazwa in
  // employee_text_fields().
  const std::string plain = cnv_pl(upper_cp1250(utf8_to_cp1250(nazwisko)), "W", "N");
  return utf8_left(cp1250_to_utf8(plain), 15);
}

// The outer trim removes the joining blank when either name is missing.
std::string full_name(const Employee& e) { return trim(trim(e.imie) + " " + trim(e.nazwisko)); }

std::string listed_job_title(const Employee& e) {
  return e.plan == "T" ? upper_utf8(e.stanowisko) : lower_utf8(e.stanowisko);
}

bool valid_postal_code(std::string_view s) {
  const std::string t = trim(s);
  if (t.empty()) return true;
  // "00-950" passes: six characters with the dash at index 2. "00950" fails on length and "000-50"
  // on the place of the dash.
  if (t.size() != 6 || t[2] != '-') return false;
  for (std::size_t i = 0; i < t.size(); ++i)
    if (i != 2 && !std::isdigit(static_cast<unsigned char>(t[i]))) return false;
  return true;
}

}  // namespace irv::lending
