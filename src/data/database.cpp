/*
 * Builds an empty database in a folder, driven by the schema's table and tag lists. The first
 * engine error ends the work and is returned as it came, with the files made so far left in place.
 */
#include "data/database.h"

#include <memory>

#include "common/codepage.h"
#include "common/paths.h"
#include "data/schema.h"
#include "engine/container.h"
#include "engine/dbf_table.h"

namespace irv::data {

std::string table_file_name(const std::string& table) { return upper_ascii(table) + ".DBF"; }

std::string table_path(const std::string& folder, const std::string& table) {
  return path_join(folder, table_file_name(table));
}

Status create_database(const std::string& folder, Env* env) {
  if (env == nullptr) env = Env::posix();
  const std::string base = path_join(folder, kContainerName);
  // All names are checked before the first file is made, ignoring letter case, so a leftover
  // baza.dbf also stops the creation.
  for (const auto& t : schema_tables())
    if (file_exists(find_file_nocase(table_path(folder, t.name))))
      return Status::Error(Cond::exists, "tworzenie bazy danych", t.name + ".DBF już istnieje");
  Status s = Container::create(base, false, env);
  if (!s.ok()) return s;
  std::unique_ptr<Container> c;
  s = Container::open(base, true, c, env);
  if (!s.ok()) return s;
  for (const auto& t : schema_tables()) {
    CreateOptions co;
    co.tags = t.tags;
    co.env = env;
    s = DbfTable::create(table_path(folder, t.name), t.fields, co);
    if (!s.ok()) return s;
    s = c->add_table(t.name, t.name + ".DBF");
    if (!s.ok()) return s;
  }
  // A tag is listed under its table, so this waits until every table has been added.
  for (const auto& e : inde_dbf_bis()) {
    s = c->add_tag(e.table, e.tag);
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

}  // namespace irv::data
