/*
 * Brings the tables of a folder in line with their definitions and rebuilds their indexes.
 * wer_struc works in passes over an open container: test_dbf has test_dbf2 create, repair or
 * convert each table, and if that went well inde_dbf runs the tag list through kontrola twice,
 * first erasing, then building. Failures meet in the shared flag st.rep_this, which calls for
 * another pass and holds back the version record, while tables held elsewhere go to res.skipped
 * and end the run. reindex is the shorter way: it rebuilds the tags of existing tables and refers
 * the user to the verification when something is wrong.
 */
#include "data/wer_struc.h"
#include "common/paths.h"

#include <filesystem>
#include <memory>
#include <optional>

#include "common/clock.h"
#include "common/codepage.h"
#include "common/mem_file.h"
#include "common/paths.h"
#include "common/settings_files.h"
#include "data/database.h"
#include "data/err_handle.h"
#include "data/repair.h"
#include "data/schema.h"
#include "engine/dbf_table.h"

namespace irv::data {
namespace {

// Changes only the letters A to Z, so the result does not depend on the locale and other bytes
// pass through untouched.
std::string lower_ascii_copy(std::string_view s) {
  std::string out(s);
  for (char& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return out;
}

Env* env_of(const MaintEnv& m) { return m.env ? m.env : Env::posix(); }

std::string container_base_of(const MaintEnv& m) { return path_join(m.folder, kContainerName); }

// When no such file exists the composed path itself comes back, so callers must still ask
// file_exists.
std::string existing_table_file(const MaintEnv& m, const std::string& table) {
  return find_file_nocase(table_path(m.folder, table));
}

// One missing file of the three is enough for wer_struc to make the container anew and for reindex
// to refuse.
bool container_complete(const MaintEnv& m) {
  const std::string base = container_base_of(m);
  return file_exists(find_file_nocase(container_dbc(base))) && file_exists(find_file_nocase(container_dct(base))) &&
         file_exists(find_file_nocase(container_dcx(base)));
}

// Each name is looked up without regard to case before it is removed. A failed removal is not
// reported here; new_container judges by whether the create and the open that follow succeed.
void remove_container_files(const MaintEnv& m) {
  const std::string base = container_base_of(m);
  Env* env = env_of(m);
  for (const std::string& p : {container_dbc(base), container_dct(base), container_dcx(base)}) {
    const std::string f = find_file_nocase(p);
    if (file_exists(f)) env->remove(f).ignore();
  }
}

// The notice of a table held elsewhere, then which table is left as it was.
void tell_skipped(MaintEnv& m, const std::string& table) {
  m.prompts.message(kMsgInUse, kTitleInUse, kAutoCloseMs, Icon::exclamation);
  m.prompts.message(skipped_table_text(table), kTitleSkipped, 0, Icon::exclamation);
}

// Only shows the message. Setting st.rep_this is left to the caller, and a failure told without it
// would not lead to another pass.
void tell_failure(MaintEnv& m, const std::string& table, const Status& s) {
  m.prompts.message("Tabela " + table + ": " + s.to_string(), kTitleProblems, kAutoCloseMs, Icon::exclamation);
}

// Callers look at the condition before they use `out`: in_use means a table to skip, while other
// failures mostly mark the run for a repeat through st.rep_this.
Status open_exclusive(const MaintEnv& m, const std::string& path, bool with_index, bool check_header,
                      std::unique_ptr<DbfTable>& out) {
  OpenOptions o;
  o.exclusive = true;
  o.open_index = with_index;
  o.check_header = check_header;
  o.env = env_of(m);
  return DbfTable::open(path, o, out);
}

// Splits a definition line at every comma and full stop, blanks dropped: name, type, width and
// the rest together as the decimal count.
struct DefParts {
  std::string name, type, width, dec;
};
// "CENA, N, 10.2" gives name CENA, type N, width 10 and decimals 2. The list starts with one empty
// part, so parts[0] exists even for an empty line; parts that are missing stay empty, and those
// from the fourth on are joined into `dec`.
DefParts split_def_line(std::string_view line) {
  std::vector<std::string> parts(1);
  for (char ch : line) {
    if (ch == ',' || ch == '.')
      parts.emplace_back();
    else if (ch != ' ')
      parts.back() += ch;
  }
  DefParts d;
  d.name = parts[0];
  if (parts.size() > 1) d.type = parts[1];
  if (parts.size() > 2) d.width = parts[2];
  for (std::size_t i = 3; i < parts.size(); ++i) d.dec += parts[i];
  return d;
}

// The order of these columns matters: make_tmp_s reads them back by position, 0 for the name, 1
// for the type, 2 for the width and 3 for the decimals.
const std::vector<FieldDef>& tmp_s_fields() {
  static const std::vector<FieldDef> f{{"field_name", FieldType::character, 10, 0},
                                       {"field_type", FieldType::character, 1, 0},
                                       {"field_len", FieldType::numeric, 3, 0},
                                       {"field_dec", FieldType::numeric, 3, 0}};
  return f;
}

// Writes TMP_S with one row per definition line and reads the field list back from it.
Status make_tmp_s(const MaintEnv& m, const std::vector<std::string>& lines, std::vector<FieldDef>& fields) {
  // The file stays in the folder on success and on failure alike, and test_dbf2 removes it on its
  // ways out. The table itself is closed on return, as `t` is local.
  const std::string path = path_join(m.folder, std::string(kTmpS) + ".DBF");
  CreateOptions co;
  co.overwrite = true;
  co.env = env_of(m);
  Status s = DbfTable::create(path, tmp_s_fields(), co);
  if (!s.ok()) return s;
  std::unique_ptr<DbfTable> t;
  if (!(s = open_exclusive(m, path, false, true, t)).ok()) return s;
  for (const auto& line : lines) {
    const DefParts d = split_def_line(line);
    Record r(t->layout_ptr());
    if (!(s = r.set("field_name", d.name)).ok()) return s;
    if (!(s = r.set("field_type", d.type)).ok()) return s;
    // A definition may leave out the width or the decimals; the numeric columns then get an
    // explicit zero.
    if (!(s = r.set("field_len", d.width.empty() ? std::string("0") : d.width)).ok()) return s;
    if (!(s = r.set("field_dec", d.dec.empty() ? std::string("0") : d.dec)).ok()) return s;
    if (!(s = t->append(r)).ok()) return s;
  }
  std::uint32_t n = 0;
  if (!(s = t->raw_count(n)).ok()) return s;
  fields.clear();
  // Records are numbered from 1, so the last one read is number n.
  for (std::uint32_t i = 1; i <= n; ++i) {
    Record r;
    if (!(s = t->read(i, r)).ok()) return s;
    FieldDef f;
    f.name = lower_ascii_copy(r.text(0));
    const std::string type = r.text(1);
    // An empty type counts as character; otherwise the first letter is taken as the field type as
    // it stands, without a check against the known types.
    f.type = static_cast<FieldType>(type.empty() ? 'C' : type[0]);
    f.width = static_cast<int>(r.integer(2));
    f.decimals = static_cast<int>(r.integer(3));
    fields.push_back(f);
  }
  return Status::Ok();
}

int seconds_of_day_now() { return SystemClock().now().seconds_of_day(); }

void remove_file(const MaintEnv& m, const std::string& path) {
  const std::string f = find_file_nocase(path);
  if (file_exists(f)) env_of(m)->remove(f).ignore();
}

// Does nothing for a table already listed, so it can be called again in a later pass. A failed
// entry sets st.rep_this, and the pass is then repeated.
void add_member(MaintEnv& m, Container& c, const std::string& table) {
  if (c.has_table(table)) return;
  Status s = c.add_table(table, table + ".DBF");
  if (!s.ok()) {
    m.st.rep_this = true;
    tell_failure(m, table, s);
  }
}

// The tags of the table list that belong to `table`, in their order.
std::vector<TagDef> listed_tags(const std::string& table) {
  std::vector<TagDef> out;
  for (const auto& e : inde_dbf_bis())
    if (upper_ascii(e.table) == upper_ascii(table)) out.push_back(e.tag);
  return out;
}

// Names are compared position by position, so A, B and B, A count as different. Keys and filters
// are not looked at.
bool same_names(const std::vector<TagDef>& a, const std::vector<TagDef>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper_ascii(a[i].name) != upper_ascii(b[i].name)) return false;
  return true;
}

}  // namespace

std::string skipped_table_text(std::string_view table) {
  return "Tabela " + std::string(table) +
         " jest otwarta na innym stanowisku i została pominięta - jej dane pozostały bez zmian.\n"
         "Zamknij program na pozostałych stanowiskach i powtórz operację.";
}

// The number is padded to five places so that the lines stand in a column: 7 gets four blanks
// before it, 12 gets three, and a number of five or more digits gets none.
std::string reindex_status(int n, std::string_view table) {
  std::string num = std::to_string(n);
  if (num.size() < 5) num.insert(0, 5 - num.size(), ' ');
  return num + ".  " + std::string(table) + " - reindeksacja pliku";
}

std::string reindex_stopped_text(std::string_view table) {
  return "Reindeksacja została przerwana przy tabeli " + std::string(table) +
         ". Dane nie zostały zmienione: tabele przed nią mają nowe indeksy, ta i następne "
         "dotychczasowe.";
}

// ------------------------------------------------------------------ verification

ProgressFor::ProgressFor(MaintEnv& m, Progress* p) : m_(m), outer_(m.progress) { m.progress = p; }
// Puts the outer progress back on every way out of the scope, so m.progress is not left pointing
// at one that is about to be destroyed.
ProgressFor::~ProgressFor() { m_.progress = outer_; }

// Enters the schema's tables whose files are present into a new container. A table without a file
// is passed over here; test_dbf2 enters those it creates.
void dod_bazy(MaintEnv& m, Container& c) {
  for (const auto& t : schema_tables()) {
    if (!file_exists(existing_table_file(m, t.name))) continue;
    // Tables carry no link of their own; an entry of this container is the only one to clear.
    if (c.has_table(t.name)) continue;
    add_member(m, c, t.name);
  }
}

// Checks one table in a fixed order: exclusive use, removal of its container entry, a comparison
// of the file with a sample built from the definition, conversion if they differ, and the entry
// again. A way out by failure after the removal leaves the table without an entry, which is why
// each of them sets st.rep_this: the next pass comes back to it.
void test_dbf2(MaintEnv& m, Container& c, const std::string& table, VerifyResult& res) {
  const TableDef* def = find_table_def(table);
  std::vector<std::string> lines;
  // Without a definition there is nothing to compare with or to create from, so the program is
  // ended. The tables are closed first, and test_dbf sees the end through m.end.
  if (def == nullptr || def_baza(table, lines) == 0) {
    m.prompts.message(kMsgNoDefinition + table, "", 0, Icon::stop);
    m.close_everything();
    m.end.end_program(1);
    return;
  }
  Env* env = env_of(m);
  const std::string path = existing_table_file(m, table);
  const bool exists = file_exists(path);

  // Exclusive use first: a table held elsewhere keeps its container entry and its files.
  std::unique_ptr<DbfTable> old;
  if (exists) {
    Status s = open_exclusive(m, path, false, true, old);
    if (s.cond() == Cond::corrupted) {
      // A damaged header or index: the table is repaired the safe way (every complete record
      // kept, a backup beside it) and the user learns what the header promised and what was kept.
      const RepairResult r = repair_table_file(path, seconds_of_day_now(), env, m.progress);
      m.prompts.message(repair_report_text(r), r.ok ? kTitleDone : kTitleProblems, 10000,
                        r.ok ? Icon::information : Icon::exclamation);
      // When the repair failed, `s` still says corrupted and falls through to the general failure
      // branch. After a good repair the reopening may itself answer in_use, so that test comes
      // after this one.
      if (r.ok) s = open_exclusive(m, path, false, true, old);
    }
    if (s.cond() == Cond::in_use) {
      tell_skipped(m, table);
      res.skipped.push_back(table);
      return;
    }
    if (!s.ok()) {
      m.st.rep_this = true;
      tell_failure(m, table, s);
      return;
    }
  }

  // From here on the table is unlisted until add_member at the end. As add_member passes over a
  // listed table, the removal is what makes it write a fresh entry.
  if (c.has_table(table)) c.remove_table(table).ignore();

  std::vector<FieldDef> fields;
  Status s = make_tmp_s(m, lines, fields);
  const std::string tmp_s = path_join(m.folder, std::string(kTmpS) + ".DBF");
  if (!s.ok()) {
    m.prompts.message(table, "", 0, Icon::exclamation);
    m.st.rep_this = true;
    remove_file(m, tmp_s);
    return;
  }

  if (exists) {
    // An empty table made from the definition serves two ends: its record length is the measure
    // for the existing file, and if they differ it becomes the target of the conversion.
    const std::string akuku = path_join(m.folder, std::string(kAkuku) + ".DBF");
    CreateOptions co;
    co.overwrite = true;
    co.env = env;
    std::unique_ptr<DbfTable> neu;
    s = DbfTable::create(akuku, fields, co);
    if (s.ok()) s = open_exclusive(m, akuku, false, true, neu);
    if (!s.ok()) {
      m.st.rep_this = true;
      tell_failure(m, table, s);
      remove_file(m, akuku);
      remove_file(m, tmp_s);
      return;
    }
    // Record length alone decides. A field widened from 8 to 10 makes the new record 2 bytes
    // longer and leads to a conversion; with equal lengths the existing file stays and the sample
    // is thrown away.
    if (neu->record_length() == old->record_length()) {
      neu.reset();
      old.reset();
      remove_file(m, akuku);
    } else {
      m.prompts.status(table + "   Konwersja danych");
      std::uint32_t copied = 0, too_wide = 0;
      old->set_progress(m.progress, table + " - konwersja danych");
      s = DbfTable::copy_records(*old, *neu, &copied, &too_wide);
      // Flushed while the old file is still whole, so a write that fails here stops the
      // replacement.
      if (s.ok()) s = neu->flush();
      // Both tables are closed before the index is removed and the file is replaced, so neither
      // handle stays open on a file that is being exchanged.
      neu.reset();
      old.reset();
      // The old table stays whole until the converted one replaces it in one rename; its tags
      // belong to the old layout and go first (a table without tags is sound).
      if (s.ok()) {
        const std::string ktg = find_file_nocase(index_path_for(path));
        if (file_exists(ktg)) s = env->remove(ktg);
      }
      if (s.ok()) s = replace_open_file(env, akuku, path, nullptr);
      if (!s.ok()) {
        m.st.rep_this = true;
        tell_failure(m, table, s);
        remove_file(m, akuku);
        remove_file(m, tmp_s);
        return;
      }
      res.converted.push_back(table);
    }
  } else {
    CreateOptions co;
    co.env = env;
    s = DbfTable::create(table_path(m.folder, table), fields, co);
    if (!s.ok()) {
      m.st.rep_this = true;
      m.prompts.message(kMsgCannotCreate, kTitleProblems, kAutoCloseMs, Icon::exclamation);
      remove_file(m, tmp_s);
      return;
    }
    res.created.push_back(table);
  }
  // Reached for a kept, a converted and a created table alike, so each of them ends up listed in
  // the container.
  add_member(m, c, table);
  remove_file(m, tmp_s);
}

void test_dbf(MaintEnv& m, Container& c, VerifyResult& res) {
  std::vector<std::string> names;
  def_bazy(names);
  for (const auto& t : names) {
    m.prompts.status(t);
    m.do_pause(10);
    test_dbf2(m, c, t, res);
    // end_program can return to its caller, so the loop has to stop by itself; wer_struc makes the
    // same test after this call.
    if (m.end.ended()) return;
  }
  m.prompts.clear_status();
}

void kontrola(MaintEnv& m, Container& c, const std::string& table, const TagDef& tag, std::string_view kind) {
  // Only "C" builds; any other kind erases. inde_dbf passes on the "E" and "C" it gets from
  // wer_struc.
  const bool build = kind == "C";
  m.prompts.status(table + " " + tag.name +
                   (build ? "  Testowanie systemu... S O R TO W A N I E... ("
                          : "  Testowanie systemu... C Z Y S Z C Z E N I E... (") +
                   m.st.sys_dir + ")");
  if (!c.has_table(table)) return;
  const std::string path = existing_table_file(m, table);
  if (!build) {
    // This asks the container, not the index file. A tag found only in the index is left alone
    // here and dealt with in the build pass, which compares the index with the tag list.
    if (!c.has_tag(table, tag.name)) return;
    std::unique_ptr<DbfTable> t;
    Status s = open_exclusive(m, path, true, false, t);
    if (s.cond() == Cond::in_use) {
      tell_skipped(m, table);
      return;
    }
    if (!s.ok()) {
      m.st.rep_this = true;
      return;
    }
    // The erase pass takes every listed tag away, so the table's index goes whole with the
    // first of them; the build pass makes it again in the order of the tag list.
    if (t->has_index() && !(s = t->drop_tags()).ok()) {
      m.st.rep_this = true;
      return;
    }
    // The entry goes only after the index is gone. If dropping failed, the tag is still listed and
    // st.rep_this brings the next pass back to it.
    c.remove_tag(table, tag.name).ignore();
    return;
  }
  // A listed tag counts as built, so the build pass relies on the erase pass having removed the
  // entries first.
  if (c.has_tag(table, tag.name)) return;
  std::unique_ptr<DbfTable> t;
  Status s = open_exclusive(m, path, true, false, t);
  if (!s.ok()) {
    m.prompts.message("IRV - Plik: (" + table + " - " + tag.name + ") nie został przeindeksowany - spróbuj ponownie",
                      "UWAGA", 0, Icon::exclamation);
    return;
  }
  // A marker naming the tag being built. It is removed at the end whether or not the build
  // succeeded, so one left in the folder means that the run broke off in between.
  const std::string error_i = path_join(m.folder, kErrorIMem);
  MemRecord rec;
  rec.kind = "ERROR_I";
  rec.set("err_tag", MemValue::of_text(tag.name));
  write_mem_file(error_i, rec).ignore();

  // The tags before this one in the list must be the table's first ones, so that tag numbers
  // hold; anything else in the index (an older layout's tags, a build cut short) is rebuilt.
  std::vector<TagDef> want;
  for (const auto& d : listed_tags(table)) {
    if (upper_ascii(d.name) == upper_ascii(tag.name)) break;
    want.push_back(d);
  }
  t->set_progress(m.progress, table + " " + tag.name + " - budowa indeksu");
  std::vector<TagDef> have;
  for (int i = 1; i <= t->tag_count(); ++i) {
    const TagInfo ti = t->tag(i);
    have.push_back({ti.name, ti.key, ti.filter});
  }
  // Take a table listed with tags A, B and C, and C to be built: `want` is A, B. If the index
  // holds exactly these, C is added as the third tag. If it holds A, X or nothing, the index is
  // made again from A, B, C.
  if (same_names(have, want)) {
    s = t->add_tag(tag);
  } else {
    want.push_back(tag);
    s = t->rebuild_tags(&want);
    // The new tag is taken off again, so the loop below enters only the earlier tags and the new
    // one is entered separately, with its status checked.
    want.pop_back();
  }
  if (s.ok()) {
    // After a rebuild an earlier tag may be in the index without a container entry; it is added
    // here, and kontrola then skips it.
    for (const auto& d : want)
      if (!c.has_tag(table, d.name)) c.add_tag(table, d).ignore();
    s = c.add_tag(table, tag);
  }
  if (!s.ok()) {
    m.st.rep_this = true;
    tell_failure(m, table, s);
  }
  t.reset();
  remove_file(m, error_i);
}

// The order of the list is also the order of building: kontrola expects a table's earlier tags to
// be in place when it comes to a later one.
void inde_dbf(MaintEnv& m, Container& c, std::string_view kind) {
  m.prompts.status(kStatusTagsWait);
  m.do_pause(500);
  for (const auto& e : inde_dbf_bis()) kontrola(m, c, e.table, e.tag, kind);
  m.prompts.clear_status();
}

VerifyResult wer_struc(MaintEnv& m) {
  // `whole` is declared before `running` and so is destroyed after it: m.progress is set back to
  // the caller's object while the wrapper still exists. Swapping the two would leave it pointing
  // at a destroyed one.
  std::optional<UninterruptedProgress> whole;
  if (m.progress) whole.emplace(*m.progress);
  const ProgressFor running(m, whole ? &*whole : nullptr);
  VerifyResult res;
  ProgramState& st = m.st;
  Env* env = env_of(m);
  const std::string base = container_base_of(m);
  // Emptied first, so that a missing version file leaves no values from an earlier run in the
  // program state.
  st.ver_nr.clear();
  st.ver_dat.clear();
  if (mem_exists(MemFile::version, m.folder)) restore_mem(MemFile::version, m.folder, st).ignore();
  m.close_everything();

  // Stand-alone index files belong to no table of this program.
  std::error_code ec;
  // With the error code passed, a folder that cannot be opened gives an empty range, and the
  // removal is then simply left out.
  for (const auto& de : std::filesystem::directory_iterator(fs_path(m.folder.empty() ? "." : m.folder), ec)) {
    if (!de.is_regular_file(ec)) continue;
    if (upper_ascii(utf8_path(de.path().extension())) == ".IDX") env->remove(utf8_path(de.path())).ignore();
  }

  // Makes the container, opens it to enter the tables present, and closes it on return through the
  // local pointer, so that the pass can open the same container again.
  auto new_container = [&]() -> bool {
    remove_container_files(m);
    if (!Container::create(base, true, env).ok()) return false;
    std::unique_ptr<Container> c;
    if (!Container::open(base, true, c, env).ok()) return false;
    dod_bazy(m, *c);
    return true;
  };
  if (!container_complete(m) && !new_container()) {
    m.prompts.message(kMsgCannotCreate, kTitleProblems, kAutoCloseMs, Icon::exclamation);
    return res;
  }

  for (int pass = 0;; ++pass) {
    res.passes = pass + 1;
    // Cleared at the start of each pass, so only what fails in the current pass decides about the
    // indexes, the version and a repeat.
    st.rep_this = false;
    m.prompts.status(kStatusChecking);
    std::unique_ptr<Container> c;
    // Opened anew in each pass, and closed at the end of the pass when `c` goes out of scope. If
    // the container cannot be made again below, the first status stands and is reported.
    Status s = Container::open(base, true, c, env);
    if (s.cond() == Cond::corrupted || s.cond() == Cond::not_found) {
      // Not a container any more: made again, with the tables that are there.
      if (new_container()) s = Container::open(base, true, c, env);
    }
    if (!s.ok()) {
      m.prompts.clear_status();
      if (s.cond() == Cond::in_use) {
        tell_skipped(m, kContainerName);
        res.skipped.push_back(kContainerName);
      } else {
        m.prompts.message(s.to_string(), kTitleProblems, kAutoCloseMs, Icon::exclamation);
      }
      return res;
    }
    std::string report;
    // The report is only written to a file for reading; neither it nor a failure of these three
    // calls changes the course of the pass.
    c->validate(report).ignore();
    write_file_atomically(path_join(m.folder, kErrTxt), report).ignore();
    c->pack().ignore();
    m.prompts.clear_status();

    test_dbf(m, *c, res);
    if (m.end.ended()) return res;
    // A table left as it was cannot be re-indexed nor counted as verified; running the passes
    // again would not help while another station holds it.
    if (!res.skipped.empty()) {
      m.close_everything();
      return res;
    }
    // Indexes are touched only when each table passed. The flag is tested again after the two
    // index passes, since kontrola sets it too, and the version is written only if it is still
    // clear.
    if (!st.rep_this) {
      inde_dbf(m, *c, "E");
      inde_dbf(m, *c, "C");
      if (!st.rep_this) {
        st.ver_nr = ap_ver;
        st.ver_dat = ap_ver_data;
        res.version_written = save_mem(MemFile::version, m.folder, st).ok();
      }
    }
    // Counting starts at 0, so a failure that persists is tried in passes 0 to 4: five passes in
    // all, with res.passes ending at 5. A pass without failure leaves the loop at once.
    if (pass > 3 || !st.rep_this) break;
  }
  m.close_everything();
  // Called with everything closed, and only when the version record was really saved.
  if (res.version_written && m.after_verification) m.after_verification();
  return res;
}

// ------------------------------------------------------------------ re-indexing

bool reindex(MaintEnv& m) {
  // The answer tells whether the run got through the list, not whether each table succeeded:
  // skipped and failed tables still lead to true. False means that the container kept it from
  // starting or that the user stopped it.
  ProgramState& st = m.st;
  m.close_everything();
  if (!container_complete(m)) {
    m.prompts.message(kMsgUseVerification, kTitleReindex1, kAutoCloseMs, Icon::exclamation);
    return false;
  }
  st.rep_this = false;
  st.glob_file = "Baza IRV";
  std::unique_ptr<Container> c;
  Status s = Container::open(container_base_of(m), true, c, env_of(m));
  if (s.cond() == Cond::in_use) {
    tell_skipped(m, kContainerName);
    return false;
  }
  if (!s.ok()) {
    // The cause first (a folder that cannot be written, a damaged container), then the way on.
    st.rep_this = true;
    tell_failure(m, kContainerName, s);
  }
  if (st.rep_this) {
    m.prompts.message(kMsgUseVerification, kTitleReindex2, kAutoCloseMs, Icon::exclamation);
    return false;
  }
  std::vector<std::string> names;
  def_bazy(names);
  int n = 0;
  for (const auto& table : names) {
    m.prompts.status(reindex_status(++n, table));
    const std::string path = existing_table_file(m, table);
    if (!file_exists(path)) {
      st.rep_this = true;
      tell_failure(m, table, Status::Error(Cond::not_found, "otwarcie tabeli '" + table + ".DBF'", "brak pliku"));
      // A missing file does not end the run; the remaining tables are still opened, so the user
      // hears of each one in trouble.
      continue;
    }
    std::unique_ptr<DbfTable> t;
    s = open_exclusive(m, path, true, true, t);
    if (s.cond() == Cond::in_use) {
      // A table in use does not set st.rep_this, so the ones after it are still rebuilt.
      tell_skipped(m, table);
    } else if (!s.ok()) {
      st.rep_this = true;
      tell_failure(m, table, s);
    } else if (!st.rep_this) {
      // After the first failure this branch is no longer taken: later tables are only opened and
      // checked, and their indexes stay as they are.
      t->set_progress(m.progress, reindex_status(n, table));
      s = t->rebuild_tags();
      if (s.cond() == Cond::cancelled) {
        // The table is closed before the message, which has no automatic closing time, so it is
        // not held exclusively while the message waits for an answer.
        t.reset();
        m.prompts.clear_status();
        m.prompts.message(reindex_stopped_text(table), kTitleReindexStopped, 0, Icon::information);
        c.reset();
        m.close_everything();
        return false;
      }
      if (!s.ok()) {
        st.rep_this = true;
        tell_failure(m, table, s);
      }
    }
    // Each table is released before the next one is opened, so other stations are kept out of one
    // table at a time, while the container stays open for the whole run.
    t.reset();
    m.do_pause(10);
  }
  m.prompts.clear_status();
  if (st.rep_this) m.prompts.message(kMsgUseVerification, kTitleReindex3, kAutoCloseMs, Icon::exclamation);
  c.reset();
  m.close_everything();
  return true;
}

}  // namespace irv::data
