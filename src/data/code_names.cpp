/*
 * Composes display names from dictionary records. krst_name and dzial_name pass read_by_code a
 * callback that fills a local optional, and for a department the callback joins both name fields
 * through dzial_opis.
 */
#include "data/code_names.h"

#include "data/field_read.h"
#include "data/schema.h"

namespace irv::data {

std::string dzial_opis(std::string_view nazwa_1, std::string_view nazwa_2) {
  std::string opis = trim(nazwa_1);
  const std::string n2 = trim(nazwa_2);
  if (!n2.empty()) opis += (opis.empty() ? "" : " ") + n2;
  return opis;
}

std::string dzial_opis(const Record& dz) { return dzial_opis(field_text(dz, "nazwa_1"), field_text(dz, "nazwa_2")); }

std::optional<std::string> krst_name(TableAccess& ta, std::string_view krst) {
  // Stays empty unless the callback runs, so a record found with a blank `nazwa` gives an empty
  // string, not nothing.
  std::optional<std::string> name;
  read_by_code(ta, krst::kAlias, krst::kByKrst, "krst", krst,
               [&](const Record& r) { name = trim(field_text(r, "nazwa")); });
  return name;
}

std::optional<std::string> dzial_name(TableAccess& ta, std::string_view dzial) {
  std::optional<std::string> name;
  read_by_code(ta, dzialy::kAlias, dzialy::kByKod, "kod", dzial, [&](const Record& r) { name = dzial_opis(r); });
  return name;
}

}  // namespace irv::data
