#include "data/employee_table.h"

#include <memory>

#include "data/container.h"
#include "data/dbf_table.h"
#include "common/codepage.h"
#include "common/paths.h"
#include "data/schema.h"

namespace irv::data {

const TableDef& prac_def() {
  static const TableDef def = [] {
    auto C = [](const char* n, int w) { return FieldDef{n, FieldType::character, w, 0}; };
    auto D = [](const char* n) { return FieldDef{n, FieldType::date, 8, 0}; };
    TableDef t;
    t.name = prac::kName;
    t.fields = {{"kod", FieldType::numeric, 6, 0},
                C("imie", 15),     C("nazwisko", 30), C("nazwa", 15),    C("stanowisko", 30),
                C("grupa", 2),     C("dzial", 7),     C("plan", 1),      C("stat_acc", 1),
                C("inf_dod", 100), C("telefon", 20),  C("komorka", 20),  C("email", 60),
                C("kod_poczt", 6), C("miasto", 30),   C("adres", 50),    D("data_zat"),
                D("data_zwol"),    D("last_bad"),     D("next_bad"),     D("data_ur")};
    t.tags = {{"prac1", "str(kod,6)", ""},
              {"prac2", "upper(nazwisko+imie)", ""},
              {"prac3", "nazwa", ""},
              {"prac4", "dzial+upper(nazwisko+imie)", ""}};
    return t;
  }();
  return def;
}

Status create_employee_db(const std::string& folder, const std::string& typ, Env* env) {
  if (env == nullptr) env = Env::posix();
  const std::string base = path_join(folder, upper_ascii(typ));
  Status s;
  if (!file_exists(find_file_nocase(container_dbc(base)))) {
    s = Container::create(base, false, env);
    if (!s.ok()) return s;
  }
  const TableDef& t = prac_def();
  CreateOptions co;
  co.tags = t.tags;
  co.env = env;
  s = DbfTable::create(path_join(folder, "PRAC.DBF"), t.fields, co);
  if (!s.ok()) return s;
  std::unique_ptr<Container> c;
  s = Container::open(base, true, c, env);
  if (!s.ok()) return s;
  s = c->add_table(prac::kName, "PRAC.DBF");
  for (const auto& tag : t.tags)
    if (s.ok()) s = c->add_tag(prac::kName, tag);
  return s;
}

}  // namespace irv::data
