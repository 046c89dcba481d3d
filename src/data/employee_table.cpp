/*
 * Defines the layout of the employee table, creates an empty copy of it with its container, and
 * tests whether an existing one can be used. Creation and probe derive the same paths: the
 * container is named by the upper-cased type, the table by prac::kName, both inside the given
 * folder. The probe goes from the cheapest check to the dearest, type, folder, files, container,
 * then table, and returns at the first failure with a sentence for the user.
 */
#include "data/employee_table.h"

#include <filesystem>
#include <memory>

#include "common/codepage.h"
#include "common/paths.h"
#include "data/database.h"
#include "data/schema.h"
#include "engine/container.h"
#include "engine/dbf_table.h"

namespace irv::data {

const TableDef& prac_def() {
  // Built once, on the first call, and shared afterwards; the returned reference stays valid for
  // the program's life.
  static const TableDef def = [] {
    auto C = [](const char* n, int w) { return FieldDef{n, FieldType::character, w, 0}; };
    auto D = [](const char* n) { return FieldDef{n, FieldType::date, 8, 0}; };
    TableDef t;
    t.name = prac::kName;
    t.fields = {{"kod", FieldType::numeric, 6, 0},
                C("imie", 15),
                C("nazwisko", 30),
                C("nazwa", 15),
                C("stanowisko", 30),
                C("grupa", 2),
                C("dzial", 7),
                C("plan", 1),
                C("stat_acc", 1),
                C("inf_dod", 100),
                C("telefon", 20),
                C("komorka", 20),
                C("email", 60),
                C("kod_poczt", 6),
                C("miasto", 30),
                C("adres", 50),
                D("data_zat"),
                D("data_zwol"),
                D("last_bad"),
                D("next_bad"),
                D("data_ur")};
    // Their order matters, as orders are chosen by position: a new tag belongs at the end.
    // str(kod,6) pads the number on the left, so 42 becomes "    42" and sorts before "   100" as
    // text.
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
  // An existing container of this type is kept and the table is added to it; a new one is made
  // only when none is found.
  if (!file_exists(find_file_nocase(container_dbc(base)))) {
    s = Container::create(base, false, env);
    if (!s.ok()) return s;
  }
  const TableDef& t = prac_def();
  CreateOptions co;
  co.tags = t.tags;
  co.env = env;
  s = DbfTable::create(table_path(folder, prac::kName), t.fields, co);
  if (!s.ok()) return s;
  std::unique_ptr<Container> c;
  s = Container::open(base, true, c, env);
  if (!s.ok()) return s;
  s = c->add_table(prac::kName, table_file_name(prac::kName));
  // After the first failure the remaining tags are skipped, and that failure is what the caller
  // gets.
  for (const auto& tag : t.tags)
    if (s.ok()) s = c->add_tag(prac::kName, tag);
  return s;
}

// Strips the blanks around the setting: in "  kadry " the text runs from position 2 to 6, so 6 - 2
// + 1 = 5 characters are taken. An empty or all-blank setting gives the working folder itself.
std::string employee_db_folder(const std::string& working_folder, const std::string& wyp_pth) {
  const std::size_t b = wyp_pth.find_first_not_of(' ');
  const std::string dir = b == std::string::npos ? "" : wyp_pth.substr(b, wyp_pth.find_last_not_of(' ') - b + 1);
  return dir.empty() ? working_folder : path_join(working_folder, dir);
}

Status probe_employee_db(const std::string& folder, const std::string& typ, Env* env) {
  if (env == nullptr) env = Env::posix();
  const char* what = "kartoteka pracowników";
  const std::string kind = upper_ascii(typ);
  // Checked first because the type becomes a file name below; an empty type gets its own sentence
  // pointing to the options.
  if (kind != "HEB" && kind != "PAQ" && kind != "KRX")
    return Status::Error(Cond::invalid_argument, what,
                         kind.empty() ? "Nie wybrano typu kartoteki pracowników (Opcje)."
                                      : "Nieznany typ kartoteki pracowników: " + kind + ".");
  // With an error code is_directory doesn't throw, so an unreachable drive is reported like a
  // missing folder.
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(fs_path(folder), ec))
    return Status::Error(Cond::not_found, what,
                         "Folder kartoteki pracowników \"" + folder + "\" nie istnieje lub jest niedostępny.");
  const std::string base = path_join(folder, kind);
  if (!file_exists(find_file_nocase(container_dbc(base))) && !file_exists(find_file_nocase(base + ".dbc")))
    return Status::Error(Cond::not_found, what,
                         "W folderze \"" + folder + "\" nie ma bazy kartoteki pracowników " + kind + ".dbc.");
  const std::string prac = find_file_nocase(table_path(folder, prac::kName));
  if (!file_exists(prac))
    return Status::Error(Cond::not_found, what, "W folderze \"" + folder + "\" nie ma tabeli PRAC.DBF.");
  {
    // The block closes the container before the table is opened. It is opened only to see whether
    // it can be read and lists PRAC.
    std::unique_ptr<Container> c;
    Status s = Container::open(base, false, c, env);
    if (!s.ok())
      return Status::Error(s.cond(), what,
                           "Baza kartoteki pracowników " + kind + ".dbc jest niedostępna lub uszkodzona.");
    if (!c->has_table(prac::kName))
      return Status::Error(Cond::corrupted, what,
                           "Baza kartoteki pracowników " + kind + ".dbc nie zawiera tabeli PRAC.");
  }
  std::unique_ptr<DbfTable> t;
  OpenOptions oo;
  oo.env = env;
  Status s = DbfTable::open(prac, oo, t);
  // Told apart from damage, because the user can wait for the other station to finish.
  if (s.cond() == Cond::in_use)
    return Status::Error(s.cond(), what, "Tabela PRAC.DBF jest zajęta na wyłączność na innym stanowisku.");
  if (!s.ok())
    return Status::Error(s.cond(), what, "Tabela PRAC.DBF jest uszkodzona lub niedostępna (" + s.detail() + ").");
  // These three fields are the least the table must have; other differences from prac_def() don't
  // fail the probe.
  for (const char* field : {"kod", "imie", "nazwisko"})
    if (t->field_index(field) < 0)
      return Status::Error(Cond::corrupted, what, std::string("Tabela PRAC.DBF nie ma pola ") + field + ".");
  // Four is the highest order in use, so a table with fewer tags can't serve every list.
  if (t->tag_count() < 4) return Status::Error(Cond::corrupted, what, "Tabela PRAC.DBF nie ma swoich indeksów.");
  return Status::Ok();
}

}  // namespace irv::data
