#include "data/code_names.h"

#include "data/schema.h"

namespace irv::data {

std::string dzial_opis(std::string_view nazwa_1, std::string_view nazwa_2) {
  std::string opis = trim(nazwa_1);
  const std::string n2 = trim(nazwa_2);
  if (!n2.empty()) opis += (opis.empty() ? "" : " ") + n2;
  return opis;
}

std::string dzial_opis(const Record& dz) {
  const int n1 = dz.layout().find("nazwa_1"), n2 = dz.layout().find("nazwa_2");
  return dzial_opis(n1 < 0 ? std::string() : dz.text(n1), n2 < 0 ? std::string() : dz.text(n2));
}

std::optional<std::string> krst_name(TableAccess& ta, std::string_view krst) {
  std::optional<std::string> name;
  read_by_code(ta, krst::kAlias, "krst", krst, [&](const Record& r) {
    const int f = r.layout().find("nazwa");
    name = f < 0 ? std::string() : trim(r.text(f));
  });
  return name;
}

std::optional<std::string> dzial_name(TableAccess& ta, std::string_view dzial) {
  std::optional<std::string> name;
  read_by_code(ta, dzialy::kAlias, "kod", dzial, [&](const Record& r) { name = dzial_opis(r); });
  return name;
}

}  // namespace irv::data
