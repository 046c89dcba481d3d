/*
 * Keeps the list of a database's tables and index tags in a DBF table, with two text files beside
 * it that repeat the list so that a mismatch can be noticed. One record stands for the database,
 * one for each table and one for each tag; parentid ties a tag to its table and a table to the
 * database. Lookups read the live records again through load, so nothing is cached. A change needs
 * the container opened exclusively and ends in touch, which raises the generation number and
 * rewrites the text files; validate compares them all.
 */
#include "engine/container.h"
#include "common/paths.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "common/codepage.h"
#include "common/paths.h"

namespace irv::data {
namespace {

// First lines of the two side files. validate compares the files against these, so after a change
// here existing containers report a mismatch until their side files are written again.
constexpr const char* kDct = "IRV-DCT 1";
constexpr const char* kDcx = "IRV-DCX 1";

// The columns of the .DBC file. open refuses a file that lacks one of these names, and load and
// the add methods use the same names, so renaming a column means changing all of them. The list is
// built once, on first use.
const std::vector<FieldDef>& dbc_fields() {
  static const std::vector<FieldDef> f = {
      {"objectid", FieldType::numeric, 6, 0},   {"parentid", FieldType::numeric, 6, 0},
      {"objtype", FieldType::character, 10, 0}, {"objname", FieldType::character, 128, 0},
      {"path", FieldType::character, 254, 0},   {"keyexpr", FieldType::character, 240, 0},
      {"filter", FieldType::character, 240, 0}, {"generation", FieldType::numeric, 12, 0},
  };
  return f;
}

Env* env_or_posix(Env* e) { return e != nullptr ? e : Env::posix(); }

// Writes a temporary file beside the target and swaps it in at the end, so a failed write leaves
// the old file in place.
Status write_whole(Env* env, const std::string& path, const std::string& bytes) {
  const std::string tmp = path + ".tmp";
  std::unique_ptr<File> f;
  Status s = env->open(tmp, OpenMode::create_trunc, f);
  if (!s.ok()) return s;
  s = f->write_at(0, bytes.data(), bytes.size());
  if (s.ok()) s = f->sync();
  // The file has to be closed before it is moved over the target, since Windows may refuse to
  // rename an open one.
  f.reset();
  // Another station reading the old file for a moment makes Windows refuse; it is tried again.
  if (s.ok()) s = replace_open_file(env, tmp, path, nullptr);
  if (!s.ok()) env->remove(tmp).ignore();
  return s;
}

Status read_whole(Env* env, const std::string& path, std::string& out) {
  std::unique_ptr<File> f;
  Status s = env->open(path, OpenMode::read_only, f);
  if (!s.ok()) return s;
  std::uint64_t n = 0;
  s = f->size(n);
  if (!s.ok()) return s;
  // The limit is 1 shifted left by 24, which is 16,777,216 bytes; it keeps a damaged side file
  // from being loaded whole into memory.
  if (n > (1u << 24)) return Status::Error(Cond::corrupted, "read " + path, "plik za duży");
  out.assign(static_cast<std::size_t>(n), '\0');
  std::size_t got = 0;
  s = f->read_at(0, out.size(), out.data(), got);
  // Fewer bytes than the size may arrive; the unread tail of zero bytes is cut off, so comparisons
  // see only what was read.
  out.resize(got);
  return s;
}

bool is_table(const std::string& t) { return t == "Table"; }
bool is_index(const std::string& t) { return t == "Index"; }

}  // namespace

// base is the path without an extension; the three file names differ only in what is appended to
// it.
std::string container_dbc(const std::string& base) { return base + ".DBC"; }
std::string container_dct(const std::string& base) { return base + ".DCT"; }
std::string container_dcx(const std::string& base) { return base + ".DCX"; }

Container::~Container() = default;

std::string Container::folder() const { return utf8_path(fs_path(base_).parent_path()); }

// Makes the empty table, opens it exclusively and appends the database record. The side files are
// written only by the final touch, which also raises the generation from 0 to 1.
Status Container::create(const std::string& base, bool overwrite, Env* env) {
  env = env_or_posix(env);
  CreateOptions co;
  co.overwrite = overwrite;
  co.env = env;
  Status s = DbfTable::create(container_dbc(base), dbc_fields(), co);
  if (!s.ok()) return s;
  std::unique_ptr<Container> c;
  s = open(base, true, c, env);
  if (!s.ok()) return s;
  Record r(c->table_->layout_ptr());
  // The database record takes id 1, which add_table writes as the parentid of its tables.
  r.set("objectid", 1).ignore();
  r.set("parentid", 0).ignore();
  r.set("objtype", std::string("Database")).ignore();
  r.set("objname", std::string("Database")).ignore();
  r.set("generation", 0).ignore();
  s = c->table_->append(r);
  if (!s.ok()) return s;
  return c->touch();
}

Status Container::open(const std::string& base, bool exclusive, std::unique_ptr<Container>& out, Env* env) {
  env = env_or_posix(env);
  // The file is looked up without regard to case and base_ is taken from the one found, so the
  // side files get the same spelling as the .DBC where case matters.
  const std::string dbc = find_file_nocase(container_dbc(base));
  std::unique_ptr<Container> c(new Container());
  c->env_ = env;
  c->base_ = path_without_ext(dbc);
  c->name_ = upper_ascii(path_file_name(c->base_));
  OpenOptions oo;
  oo.exclusive = exclusive;
  oo.env = env;
  // load reads the records in file order, so no index is needed.
  oo.open_index = false;
  Status s = DbfTable::open(dbc, oo, c->table_);
  if (!s.ok()) return s;
  // An ordinary DBF would open just as well, so the columns are what tells a container from
  // another table. out is set only after this check, and a failed open leaves it unchanged.
  for (const auto& f : dbc_fields())
    if (c->table_->field_index(f.name) < 0)
      return Status::Error(Cond::corrupted, "open " + path_file_name(dbc), "to nie jest plik kontenera");
  out = std::move(c);
  return Status::Ok();
}

// The methods that change the list call this first. They pick new ids from what they have just
// read and then write records and side files, which would clash with another station writing at
// the same time.
Status Container::check_exclusive(const char* what) const {
  if (!table_->exclusive())
    return Status::Error(Cond::in_use, std::string(what) + " w kontenerze " + name_,
                         "kontener nie jest otwarty na wyłączność");
  return Status::Ok();
}

Status Container::load(std::vector<Entry>& out) {
  out.clear();
  std::uint32_t n = 0;
  // Record numbers run from 1 to n with the removed ones included; those come back as not_found
  // below and are skipped.
  Status s = table_->raw_count(n);
  if (!s.ok()) return s;
  const RecordLayout& l = table_->layout();
  const int fo = l.find("objectid"), fp = l.find("parentid"), ft = l.find("objtype"), fn = l.find("objname"),
            fpa = l.find("path"), fk = l.find("keyexpr"), ff = l.find("filter");
  Record r;
  for (std::uint32_t i = 1; i <= n; ++i) {
    s = table_->read(i, r);
    if (s.cond() == Cond::not_found) continue;  // a removed object
    if (!s.ok()) return s;
    Entry e;
    // The record number is kept for later deletes and replaces. It holds only until the table is
    // packed.
    e.recno = i;
    e.objectid = static_cast<int>(r.integer(fo));
    e.parentid = static_cast<int>(r.integer(fp));
    e.objtype = r.text(ft);
    e.objname = r.text(fn);
    e.path = r.text(fpa);
    e.keyexpr = r.text(fk);
    e.filter = r.text(ff);
    out.push_back(std::move(e));
  }
  return Status::Ok();
}

Status Container::find_table(std::string_view table, Entry& out, bool& found) {
  found = false;
  std::vector<Entry> all;
  Status s = load(all);
  if (!s.ok()) return s;
  // Only the wanted name is put in upper case; the match relies on add_table having stored its
  // name that way.
  const std::string want = upper_ascii(table);
  for (auto& e : all)
    if (is_table(e.objtype) && e.objname == want) {
      out = e;
      found = true;
      break;
    }
  return Status::Ok();
}

Status Container::tables(std::vector<std::string>& out) {
  out.clear();
  std::vector<Entry> all;
  Status s = load(all);
  if (!s.ok()) return s;
  for (const auto& e : all)
    if (is_table(e.objtype)) out.push_back(e.objname);
  return Status::Ok();
}

// A container that cannot be read also answers false, so false alone does not prove that the table
// is missing.
bool Container::has_table(std::string_view table) {
  Entry e;
  bool found = false;
  return find_table(table, e, found).ok() && found;
}

bool Container::path_stays_in_folder(std::string_view stored) {
  // A plain file name: no folder, no drive, no way up or out, so that a damaged or crafted
  // container cannot make the program open (and write) a file elsewhere.
  if (stored.empty() || stored == "." || stored == "..") return false;
  // KRST.DBF passes, while ..\KRST.DBF fails on the backslash and C:KRST.DBF on the colon. Both
  // kinds of slash are refused on every platform.
  for (char c : stored)
    if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
  return true;
}

// Returns the stored file name without its folder. The result is empty for an unknown table, a
// failed read and a name that path_stays_in_folder refuses, and the caller cannot tell these
// apart.
std::string Container::table_file(std::string_view table) {
  Entry e;
  bool found = false;
  if (!find_table(table, e, found).ok() || !found || !path_stays_in_folder(e.path)) return {};
  return e.path;
}

Status Container::add_table(std::string_view table, std::string_view file) {
  Status s = check_exclusive("dodanie tabeli");
  if (!s.ok()) return s;
  std::vector<Entry> all;
  s = load(all);
  if (!s.ok()) return s;
  const std::string name = upper_ascii(table);
  // Tables, tags and the database share one series of ids, so the maximum runs over all entries:
  // with 1, 2 and 5 in use the next id is 6, and the gap is not filled.
  int next_id = 1;
  for (const auto& e : all) {
    next_id = std::max(next_id, e.objectid + 1);
    if (is_table(e.objtype) && e.objname == name)
      return Status::Error(Cond::exists, "dodanie tabeli " + name + " do kontenera " + name_,
                           "tabela już należy do kontenera");
  }
  Record r(table_->layout_ptr());
  // The chain stops at the first set that fails, and then no record is appended.
  s = r.set("objectid", next_id);
  if (s.ok()) s = r.set("parentid", 1);
  if (s.ok()) s = r.set("objtype", std::string("Table"));
  if (s.ok()) s = r.set("objname", name);
  if (s.ok()) s = r.set("path", std::string(file));
  if (!s.ok()) return s;
  s = table_->append(r);
  if (!s.ok()) return s;
  return touch();
}

Status Container::remove_table(std::string_view table) {
  Status s = check_exclusive("usunięcie tabeli");
  if (!s.ok()) return s;
  std::vector<Entry> all;
  s = load(all);
  if (!s.ok()) return s;
  const std::string name = upper_ascii(table);
  auto it =
      std::find_if(all.begin(), all.end(), [&](const Entry& e) { return is_table(e.objtype) && e.objname == name; });
  if (it == all.end())
    return Status::Error(Cond::not_found, "usunięcie tabeli " + name + " z kontenera " + name_,
                         "tabela nie należy do kontenera");
  const int id = it->objectid;
  // The tags go with their table, found by their parentid; left behind, they would belong to no
  // table and validate would report them. The table's own file is not touched.
  for (const auto& e : all)
    if (e.objectid == id || e.parentid == id) {
      s = table_->delete_record(e.recno);
      if (!s.ok()) return s;
    }
  return touch();
}

Status Container::tags(std::string_view table, std::vector<TagDef>& out) {
  out.clear();
  std::vector<Entry> all;
  Status s = load(all);
  if (!s.ok()) return s;
  const std::string name = upper_ascii(table);
  // An unknown table is not an error here: id stays -1, which add_tag never writes as a parent, so
  // the list comes back empty.
  int id = -1;
  for (const auto& e : all)
    if (is_table(e.objtype) && e.objname == name) id = e.objectid;
  for (const auto& e : all)
    if (is_index(e.objtype) && e.parentid == id) out.push_back({e.objname, e.keyexpr, e.filter});
  return Status::Ok();
}

bool Container::has_tag(std::string_view table, std::string_view tag) {
  std::vector<TagDef> t;
  if (!tags(table, t).ok()) return false;
  // Tag names are stored as given, unlike table names, so both sides are put in upper case before
  // they are compared.
  const std::string want = upper_ascii(tag);
  return std::any_of(t.begin(), t.end(), [&](const TagDef& d) { return upper_ascii(d.name) == want; });
}

Status Container::add_tag(std::string_view table, const TagDef& tag) {
  Status s = check_exclusive("dodanie znacznika");
  if (!s.ok()) return s;
  std::vector<Entry> all;
  s = load(all);
  if (!s.ok()) return s;
  const std::string name = upper_ascii(table);
  // One pass finds both the table's id, which becomes the tag's parentid, and the next free id.
  int id = -1, next_id = 1;
  for (const auto& e : all) {
    next_id = std::max(next_id, e.objectid + 1);
    if (is_table(e.objtype) && e.objname == name) id = e.objectid;
  }
  const std::string ctx = "dodanie znacznika " + tag.name + " tabeli " + name;
  if (id < 0) return Status::Error(Cond::not_found, ctx, "tabela nie należy do kontenera");
  // Different tables may have tags of the same name; only a second one within this table is
  // refused.
  for (const auto& e : all)
    if (is_index(e.objtype) && e.parentid == id && upper_ascii(e.objname) == upper_ascii(tag.name))
      return Status::Error(Cond::exists, ctx, "znacznik już jest w kontenerze");
  Record r(table_->layout_ptr());
  s = r.set("objectid", next_id);
  if (s.ok()) s = r.set("parentid", id);
  if (s.ok()) s = r.set("objtype", std::string("Index"));
  if (s.ok()) s = r.set("objname", tag.name);
  if (s.ok()) s = r.set("keyexpr", tag.key);
  if (s.ok()) s = r.set("filter", tag.filter);
  if (!s.ok()) return s;
  s = table_->append(r);
  if (!s.ok()) return s;
  return touch();
}

Status Container::remove_tag(std::string_view table, std::string_view tag) {
  Status s = check_exclusive("usunięcie znacznika");
  if (!s.ok()) return s;
  std::vector<Entry> all;
  s = load(all);
  if (!s.ok()) return s;
  const std::string name = upper_ascii(table);
  // With an unknown table id stays -1, nothing matches below and the caller gets the same
  // not_found as for an unknown tag.
  int id = -1;
  for (const auto& e : all)
    if (is_table(e.objtype) && e.objname == name) id = e.objectid;
  for (const auto& e : all)
    if (is_index(e.objtype) && e.parentid == id && upper_ascii(e.objname) == upper_ascii(tag)) {
      s = table_->delete_record(e.recno);
      if (!s.ok()) return s;
      return touch();
    }
  return Status::Error(Cond::not_found, "usunięcie znacznika " + std::string(tag) + " tabeli " + name,
                       "znacznika nie ma w kontenerze");
}

Status Container::generation(long long& g) {
  g = 0;
  std::vector<Entry> all;
  Status s = load(all);
  if (!s.ok()) return s;
  for (const auto& e : all)
    if (e.objtype == "Database") {
      // An Entry does not carry the generation, so the database record is read once more for it.
      Record r;
      s = table_->read(e.recno, r);
      if (!s.ok()) return s;
      g = r.integer(table_->field_index("generation"));
      return Status::Ok();
    }
  return Status::Error(Cond::corrupted, "kontener " + name_, "brak rekordu bazy danych");
}

namespace {
std::string dcx_text(long long generation, std::vector<std::string> lines) {
  // Sorting makes the text independent of the record order, so validate can compare the whole file
  // with one string. Index lines come before table lines: INDEX A.B 3 stands ahead of TABLE A 2.
  std::sort(lines.begin(), lines.end());
  std::string t = std::string(kDcx) + "\ngeneration=" + std::to_string(generation) + "\n";
  for (const auto& l : lines) t += l + "\n";
  return t;
}

std::vector<std::string> dcx_lines(const std::vector<std::pair<std::string, int>>& objs) {
  std::vector<std::string> lines;
  for (const auto& [key, id] : objs) lines.push_back(key + " " + std::to_string(id));
  return lines;
}
}  // namespace

Status Container::write_side_files(long long gen, const std::vector<Entry>& live) {
  std::vector<std::pair<std::string, int>> objs;
  std::map<int, std::string> table_names;
  // The names are collected before any line is made, since a tag's line needs the name of its
  // table and the lookup must not depend on which record comes first.
  for (const auto& e : live)
    if (is_table(e.objtype)) table_names[e.objectid] = e.objname;
  for (const auto& e : live) {
    if (is_table(e.objtype)) objs.push_back({"TABLE " + e.objname, e.objectid});
    if (is_index(e.objtype)) {
      auto it = table_names.find(e.parentid);
      objs.push_back(
          {"INDEX " + (it == table_names.end() ? std::string("?") : it->second) + "." + e.objname, e.objectid});
    }
  }
  // The count takes in the database record too: one table with two tags gives objects=4.
  const std::string dct =
      std::string(kDct) + "\ngeneration=" + std::to_string(gen) + "\nobjects=" + std::to_string(live.size()) + "\n";
  Status s = write_whole(env_, container_dct(base_), dct);
  if (!s.ok()) return s;
  return write_whole(env_, container_dcx(base_), dcx_text(gen, dcx_lines(objs)));
}

// Ends a change to the list. The new generation is flushed to the .DBC before the side files are
// written, so a stop between the two leaves side files with the older number, which validate
// reports. The entries are loaded before the generation is replaced and still serve afterwards,
// because they do not hold it.
Status Container::touch() {
  long long g = 0;
  Status s = generation(g);
  if (!s.ok()) return s;
  ++g;
  std::vector<Entry> all;
  s = load(all);
  if (!s.ok()) return s;
  for (const auto& e : all)
    if (e.objtype == "Database") {
      s = table_->replace(e.recno, {{"generation", static_cast<std::int64_t>(g)}});
      if (!s.ok()) return s;
    }
  s = table_->flush();
  if (!s.ok()) return s;
  return write_side_files(g, all);
}

Status Container::pack() {
  Status s = check_exclusive("porządkowanie");
  if (!s.ok()) return s;
  s = table_->pack();
  if (!s.ok()) return s;
  // touch loads the entries afresh, which matters here because packing can renumber the records.
  return touch();
}

Status Container::validate(std::string& report) {
  report.clear();
  int problems = 0;
  // Notes a problem and lets the checks run on, so one report can show several; the count decides
  // the result at the end.
  auto note = [&](const std::string& line) {
    report += line + "\n";
    ++problems;
  };
  const std::string dbc_name = path_file_name(container_dbc(base_));
  Status s = table_->validate();
  if (!s.ok()) note("Plik " + dbc_name + " jest uszkodzony: " + s.context() + ": " + s.detail());
  std::vector<Entry> all;
  s = load(all);
  if (!s.ok()) {
    note("Nie można odczytać pliku " + dbc_name + ": " + s.context() + ": " + s.detail());
  }
  long long gen = -1;
  if (!generation(gen).ok()) note("Plik " + dbc_name + " nie ma rekordu bazy danych");

  // Side files.
  std::string dct;
  // The generation is searched for with a line break on both sides, so that generation 1 does not
  // match a file that says 12.
  if (!read_whole(env_, container_dct(base_), dct).ok()) {
    note("Brak pliku " + path_file_name(container_dct(base_)));
  } else if (dct.rfind(kDct, 0) != 0 || dct.find("\ngeneration=" + std::to_string(gen) + "\n") == std::string::npos) {
    note("Plik " + path_file_name(container_dct(base_)) + " nie zgadza się z plikiem " + dbc_name);
  }
  std::map<int, std::string> table_names;
  for (const auto& e : all)
    if (is_table(e.objtype)) table_names[e.objectid] = e.objname;
  std::vector<std::pair<std::string, int>> objs;
  for (const auto& e : all) {
    if (is_table(e.objtype)) objs.push_back({"TABLE " + e.objname, e.objectid});
    if (is_index(e.objtype)) {
      auto it = table_names.find(e.parentid);
      if (it == table_names.end()) {
        note("Znacznik " + e.objname + " nie należy do żadnej tabeli kontenera");
        // Uses the same question mark as write_side_files, so a tag without a table is reported
        // once and does not also make the .DCX seem out of step.
        objs.push_back({"INDEX ?." + e.objname, e.objectid});
      } else {
        objs.push_back({"INDEX " + it->second + "." + e.objname, e.objectid});
      }
    }
  }
  std::string dcx;
  if (!read_whole(env_, container_dcx(base_), dcx).ok())
    note("Brak pliku " + path_file_name(container_dcx(base_)));
  else if (dcx != dcx_text(gen, dcx_lines(objs)))
    note("Plik " + path_file_name(container_dcx(base_)) + " nie zgadza się z plikiem " + dbc_name);

  // Members against their files.
  for (const auto& e : all) {
    if (!is_table(e.objtype)) continue;
    // Checked before the name is joined to the folder, so a refused name is never opened.
    if (!path_stays_in_folder(e.path)) {
      note("Ścieżka tabeli " + e.objname + " (" + e.path + ") wychodzi poza folder bazy danych - pominięta");
      continue;
    }
    const std::string path = find_file_nocase(path_join(folder(), e.path));
    if (!file_exists(path)) {
      note("Brak pliku tabeli " + e.objname + " (" + e.path + ")");
      continue;
    }
    std::unique_ptr<DbfTable> t;
    OpenOptions oo;
    oo.read_only = true;  // checking writes nothing
    oo.env = env_;
    s = DbfTable::open(path, oo, t);
    if (s.cond() == Cond::in_use) {
      // A table in use adds a line to the report but not to the count, so it does not make the
      // whole check fail.
      report += "Tabela " + e.objname + " jest używana przez inne stanowisko - nie sprawdzona\n";
      continue;
    }
    if (s.ok()) s = t->validate();
    if (!s.ok()) {
      note("Tabela " + e.objname + ": " + s.context() + ": " + s.detail());
      continue;
    }
    for (const auto& x : all) {
      if (!is_index(x.objtype) || x.parentid != e.objectid) continue;
      const int n = t->tag_number(x.objname);
      // The comparison starts from the container's tags; a tag that only the index file has is not
      // looked for.
      if (n == 0) {
        note("Znacznika " + x.objname + " tabeli " + e.objname + " nie ma w jej pliku indeksowym");
        continue;
      }
      const TagInfo ti = t->tag(n);
      // Key and filter must match exactly as stored, so even a difference in spacing counts.
      if (ti.key != x.keyexpr || ti.filter != x.filter)
        note("Znacznik " + x.objname + " tabeli " + e.objname +
             " ma w pliku indeksowym inne wyrażenie niż w kontenerze");
    }
  }
  if (problems == 0)
    report += "Kontener " + name_ + ": wszystkie pliki są zgodne.\n";
  else
    report += "Kontener " + name_ + ": znalezione niezgodności: " + std::to_string(problems) + ".\n";
  if (problems != 0)
    return Status::Error(Cond::corrupted, "kontrola kontenera " + name_, std::to_string(problems) + " niezgodności");
  return Status::Ok();
}

// Takes a table out of its container if it belongs to one. A missing container file or a container
// without the table counts as success, so the caller need not ask first. The container is opened
// exclusively before membership is looked up, so the call can fail while another station has it
// open.
Status free_table(const std::string& base, std::string_view table, Env* env) {
  env = env_or_posix(env);
  if (!file_exists(find_file_nocase(container_dbc(base)))) return Status::Ok();
  std::unique_ptr<Container> c;
  Status s = Container::open(base, true, c, env);
  if (!s.ok()) return s;
  if (!c->has_table(table)) return Status::Ok();
  return c->remove_table(table);
}

}  // namespace irv::data
