// The structure verification, the re-indexing and the maintenance entry over real folders: an
// empty folder gets the whole database, an older BAZA is converted by field name, a table of the
// right record length is left alone, a lost container is rebuilt around the tables, a table held
// by another station is skipped untouched, and a verification killed in the middle loses nothing.
#include "data/wer_struc.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif
#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "common/paths.h"
#include "common/settings_files.h"
#include "data/check_sys.h"
#include "data/database.h"
#include "data/schema.h"
#include "engine/container.h"
#include "engine/dbf_table.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"

namespace irv::data {
namespace {

namespace fs = std::filesystem;

struct Station {
  explicit Station(const std::string& dir) : m{st, prompts, end, dir, {}, {}, nullptr} {}
  ProgramState st;
  test::ScriptedPrompts prompts;
  RecordingProgramEnd end;
  MaintEnv m;
};

std::string tpath(const test::TempDir& d, const std::string& t) { return table_path(d.str(), t); }

// Returns null after recording a failure, since ASSERT cannot be used in a function that returns a
// value; callers that go on to use the table should check it. The table is held until the returned
// pointer is released, so its lifetime decides when others can open it exclusively.
std::unique_ptr<DbfTable> open_table(const std::string& path, bool exclusive = false) {
  std::unique_ptr<DbfTable> t;
  OpenOptions o;
  o.exclusive = exclusive;
  Status s = DbfTable::open(path, o, t);
  EXPECT_TRUE(s.ok()) << path << ": " << s.to_string();
  return t;
}

// Looks through status lines only and compares the whole text, so a message box with the same
// words does not count.
bool shown_status(const test::ScriptedPrompts& p, const std::string& text) {
  for (const auto& s : p.shown)
    if (s.kind == test::Shown::status && s.text == text) return true;
  return false;
}

// An older BAZA: fewer fields, another width for `nazwa`, a field the current layout dropped,
// and a tag of its own.
const std::vector<FieldDef> kOldBaza{{"pozycja", FieldType::numeric, 6, 0},
                                     {"nazwa", FieldType::character, 30, 0},
                                     {"wart_pocz", FieldType::numeric, 14, 2},
                                     {"z_dnia", FieldType::date, 8, 0},
                                     {"stary", FieldType::character, 5, 0}};

// Replaces BAZA with a table in the older layout and fills it with values that follow from the
// record number, so that checks after a conversion can work them out again. An ASSERT that fails
// in here leaves this helper only, and the calling test goes on.
void write_old_baza(const std::string& path, int records, bool mark_second_deleted = true) {
  CreateOptions co;
  co.overwrite = true;
  co.tags = {{"stara1", "str(pozycja,6)", ""}};
  ASSERT_TRUE(DbfTable::create(path, kOldBaza, co).ok());
  auto t = open_table(path, true);
  ASSERT_TRUE(t);
  for (int i = 1; i <= records; ++i) {
    Record r(t->layout_ptr());
    ASSERT_TRUE(r.set("pozycja", i).ok());
    ASSERT_TRUE(r.set("nazwa", std::string(i == 1 ? "Koparka gąsienicowa Żuraw" : "Środek ") + std::to_string(i)).ok());
    ASSERT_TRUE(r.set("wart_pocz", Money::from_grosze(123456 + i)).ok());
    // The remainder keeps the day between 1 and 28, valid in any month: record 1 gets 2 May,
    // record 27 the 28th, record 28 the 1st.
    ASSERT_TRUE(r.set("z_dnia", Date::ymd(2003, 5, 1 + i % 28)).ok());
    ASSERT_TRUE(r.set("stary", std::string("xx")).ok());
    ASSERT_TRUE(t->append(r).ok());
  }
  // Record 2 is marked but stays in the file, which gives the conversion something to leave out.
  if (mark_second_deleted && records >= 2) {
    ASSERT_TRUE(t->delete_record(2).ok());
  }
}

// Compares the table on disk with its definition by record length, tag count and tag names, and
// then lets the engine validate it. It opens the table shared, so it fails while something else
// holds the table exclusively.
void expect_current_layout_with_tags(const test::TempDir& d, const std::string& table) {
  const TableDef* def = find_table_def(table);
  ASSERT_NE(def, nullptr);
  auto t = open_table(tpath(d, table));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->record_length(), def->record_length()) << table;
  ASSERT_EQ(t->tag_count(), static_cast<int>(def->tags.size())) << table;
  // Tags are numbered from 1 in the table but from 0 in the definition.
  for (int i = 1; i <= t->tag_count(); ++i) {
    EXPECT_EQ(t->tag(i).name, def->tags[static_cast<std::size_t>(i - 1)].name);
  }
  EXPECT_TRUE(t->validate().ok()) << table;
}

// Follows a database from an empty folder to a finished one and then verifies it again, because a
// sound database must come through a second run with nothing created and nothing converted.
TEST(WerStruc, EmptyFolderGetsContainerTablesTagsAndAVersionTheStartAccepts) {
  test::TempDir d;
  Station s(d.str());
  // The checks of the layers above run once, with every table free again.
  int checks = 0;
  s.m.after_verification = [&] {
    ++checks;
    // The exclusive open succeeds only if the verification has already let go of BAZA when it
    // calls this hook.
    EXPECT_TRUE(open_table(tpath(d, "BAZA"), true));
  };
  const VerifyResult r = wer_struc(s.m);
  EXPECT_TRUE(r.version_written);
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(r.passes, 1);
  EXPECT_EQ(r.created.size(), 10u);
  for (const char* f : {"IRV.DBC", "IRV.DCT", "IRV.DCX", "ERR.TXT", "VERSION.MEM"}) EXPECT_TRUE(fs::exists(d / f)) << f;
  // Working files of the verification; one left behind would mean that a step did not finish its
  // tidying.
  for (const char* f : {"TMP_S.DBF", "AKUKU.DBF", "ERROR_I.MEM"}) EXPECT_FALSE(fs::exists(d / f)) << f;

  {
    // The block ends the hold on the container before the second verification, which needs the
    // database for itself.
    std::unique_ptr<Container> c;
    ASSERT_TRUE(Container::open(path_join(d.str(), kContainerName), false, c).ok());
    std::vector<std::string> names;
    ASSERT_TRUE(c->tables(names).ok());
    EXPECT_EQ(names.size(), 10u);
    std::size_t tags = 0;
    for (const auto& t : schema_tables()) {
      expect_current_layout_with_tags(d, t.name);
      std::vector<TagDef> listed;
      ASSERT_TRUE(c->tags(t.name, listed).ok());
      // Adds up the tags the container lists, table by table; the total of 21 would expose a tag
      // that exists in a table but was not entered in the container.
      tags += listed.size();
    }
    EXPECT_EQ(tags, 21u);
    std::string report;
    EXPECT_TRUE(c->validate(report).ok()) << report;
  }

  // What the start entry's version check reads.
  ProgramState next;
  // Cleared first, so that the values compared below must come from the saved file and not from
  // the defaults of ProgramState.
  next.ver_nr.clear();
  next.ver_dat.clear();
  ASSERT_TRUE(restore_mem(MemFile::version, d.str(), next).ok());
  EXPECT_EQ(next.ver_nr, ap_ver);
  EXPECT_EQ(next.ver_dat, ap_ver_data);

  EXPECT_TRUE(shown_status(s.prompts, kStatusChecking));
  EXPECT_TRUE(shown_status(s.prompts, kStatusTagsWait));
  EXPECT_TRUE(shown_status(s.prompts, "BAZA baza6  Testowanie systemu... S O R TO W A N I E... ()"));
  EXPECT_TRUE(s.prompts.messages().empty());
  EXPECT_FALSE(s.end.ended());

  // A second verification of a sound database changes no record layout and keeps it valid.
  Station again(d.str());
  const VerifyResult r2 = wer_struc(again.m);
  EXPECT_TRUE(r2.version_written);
  // Turns any message into a failure that prints its text, which tells more than a check that the
  // list is empty.
  for (const auto& m : again.prompts.messages()) ADD_FAILURE() << m.title << ": " << m.text;
  EXPECT_TRUE(r2.converted.empty());
  EXPECT_TRUE(r2.created.empty());
  for (const auto& t : schema_tables()) expect_current_layout_with_tags(d, t.name);
}

// Fields are carried over by name, so they keep their values although position and width change.
// Fields new to the layout come out empty or zero, and the field it no longer has disappears.
TEST(WerStruc, OlderBazaIsConvertedByFieldNameAndMarkedRecordsGo) {
  test::TempDir d;
  ASSERT_TRUE(create_database(d.str()).ok());
  write_old_baza(tpath(d, "BAZA"), 3);
  Station s(d.str());
  const VerifyResult r = wer_struc(s.m);
  ASSERT_TRUE(r.version_written);
  // The other tables already have the current layout, so BAZA must be the only name here.
  ASSERT_EQ(r.converted, std::vector<std::string>{"BAZA"});
  expect_current_layout_with_tags(d, "BAZA");
  EXPECT_TRUE(shown_status(s.prompts, "BAZA   Konwersja danych"));

  auto t = open_table(tpath(d, "BAZA"));
  ASSERT_TRUE(t);
  std::uint32_t n = 0;
  ASSERT_TRUE(t->raw_count(n).ok());
  // raw_count takes in marked records as well, so 2 shows that the marked one is gone from the
  // file and not merely hidden.
  ASSERT_EQ(n, 2u);  // record 2 was marked
  // Positions are looked up by name, because the old and the current layout place the fields
  // differently.
  const int pozycja = t->field_index("pozycja"), nazwa = t->field_index("nazwa"), wart = t->field_index("wart_pocz"),
            z_dnia = t->field_index("z_dnia"), krst = t->field_index("krst"), umorz = t->field_index("umorz");
  Record a, b;
  ASSERT_TRUE(t->read(1, a).ok());
  ASSERT_TRUE(t->read(2, b).ok());
  EXPECT_EQ(a.integer(pozycja), 1);
  EXPECT_EQ(a.text(nazwa), "Koparka gąsienicowa Żuraw1");
  // The raw value has the full width of 50 of the current layout, against 30 in the old one.
  EXPECT_EQ(a.raw(nazwa).size(), 50u);
  // Record 1 was written with 123456 + 1 grosze.
  EXPECT_EQ(a.money(wart), Money::from_grosze(123457));
  EXPECT_EQ(a.date(z_dnia), Date::ymd(2003, 5, 2));
  EXPECT_EQ(a.text(krst), "");
  EXPECT_TRUE(a.money(umorz).is_zero());
  // Old record 3 has moved up to number 2, since the marked record between them was left out.
  EXPECT_EQ(b.integer(pozycja), 3);
  EXPECT_EQ(t->field_index("stary"), -1);
  // The rebuilt tags find the converted records.
  ASSERT_TRUE(t->set_order(1).ok());
  // The key is the position padded to six characters, as in the definition of the current tags.
  ASSERT_TRUE(t->seek("     3").ok());
  EXPECT_TRUE(t->found());
  EXPECT_FALSE(fs::exists(d / "AKUKU.DBF"));
}

// The decision to convert rests on the record length, not on field names. A table with a renamed
// field of the same width therefore keeps its bytes, and only its tags are built.
TEST(WerStruc, TableOfTheDefinedRecordLengthIsLeftAsItWas) {
  test::TempDir d;
  ASSERT_TRUE(create_database(d.str()).ok());
  // Same record length as the definition, one field under another name.
  std::vector<FieldDef> f = find_table_def("BAZA")->fields;
  for (auto& x : f)
    if (x.name == "uwagi_1") x.name = "uwagi_x";
  CreateOptions co;
  co.overwrite = true;
  // No tags are given here, so the six found at the end were added by the verification.
  ASSERT_TRUE(DbfTable::create(tpath(d, "BAZA"), f, co).ok());
  {
    auto t = open_table(tpath(d, "BAZA"), true);
    Record r(t->layout_ptr());
    ASSERT_TRUE(r.set("pozycja", 7).ok());
    ASSERT_TRUE(r.set("uwagi_x", std::string("zostaje")).ok());
    ASSERT_TRUE(t->append(r).ok());
  }
  // Read after the block above has closed the table, so that the appended record is part of the
  // copy.
  const std::string before = d.read_file("BAZA.DBF");
  Station s(d.str());
  const VerifyResult r = wer_struc(s.m);
  EXPECT_TRUE(r.version_written);
  EXPECT_TRUE(r.converted.empty());
  // The data file stays the same byte for byte although tags were built, because they are kept in
  // a file of their own.
  EXPECT_EQ(d.read_file("BAZA.DBF"), before);
  auto t = open_table(tpath(d, "BAZA"));
  EXPECT_EQ(t->field_index("uwagi_x"), t->layout().find("uwagi_x"));
  // Needed beside the check above, which would also hold if both lookups answered -1.
  EXPECT_GE(t->field_index("uwagi_x"), 0);
  EXPECT_EQ(t->tag_count(), 6);
}

// The container consists of three files, and losing any one of them has to lead to a rebuild that
// enters the existing tables again and does not replace them with empty ones.
TEST(WerStruc, MissingContainerIsMadeAgainAndTheTablesKeepTheirRecords) {
  for (const char* lost : {"IRV.DBC", "IRV.DCT", "IRV.DCX"}) {
    SCOPED_TRACE(lost);
    test::TempDir d;
    ASSERT_TRUE(create_database(d.str()).ok());
    {
      // The inner block closes KRST before the verification, which would otherwise skip it as held
      // by another station.
      auto t = open_table(tpath(d, "KRST"), true);
      Record r(t->layout_ptr());
      ASSERT_TRUE(r.set("krst", std::string("010-0101-01")).ok());
      ASSERT_TRUE(r.set("nazwa", std::string("Budynki mieszkalne")).ok());
      ASSERT_TRUE(t->append(r).ok());
    }
    fs::remove(d / lost);
    Station s(d.str());
    const VerifyResult r = wer_struc(s.m);
    EXPECT_TRUE(r.version_written);
    // Nothing may be listed as created: a table made anew here would have lost its record.
    EXPECT_TRUE(r.created.empty());
    std::unique_ptr<Container> c;
    ASSERT_TRUE(Container::open(path_join(d.str(), kContainerName), false, c).ok());
    EXPECT_TRUE(c->has_table("KRST"));
    EXPECT_TRUE(c->has_tag("KRST", "krst2"));
    auto t = open_table(tpath(d, "KRST"));
    std::uint32_t n = 0;
    ASSERT_TRUE(t->raw_count(n).ok());
    EXPECT_EQ(n, 1u);
    ASSERT_TRUE(t->set_order(1).ok());
    ASSERT_TRUE(t->seek("010-0101-01").ok());
    EXPECT_TRUE(t->found());
  }
}

// A table in use cannot be checked, so the verification passes over it, names it to the user and
// writes no version. Without VERSION.MEM the database does not count as verified.
TEST(WerStruc, TableHeldByAnotherStationIsSkippedWithItsRecordsAndNoVersion) {
  test::TempDir d;
  ASSERT_TRUE(create_database(d.str()).ok());
  write_old_baza(tpath(d, "BAZA"), 3);
  const std::string before = d.read_file("BAZA.DBF");
  auto held = open_table(tpath(d, "BAZA"));  // shared: no exclusive open elsewhere succeeds
  ASSERT_TRUE(held);
  Station s(d.str());
  bool checked = false;
  s.m.after_verification = [&] { checked = true; };
  const VerifyResult r = wer_struc(s.m);
  EXPECT_FALSE(r.version_written);
  EXPECT_FALSE(checked);  // nothing beside the tables is looked at before they are sound
  // Just the held table is skipped; a station that blocks one table does not hold up the others.
  EXPECT_EQ(r.skipped, std::vector<std::string>{"BAZA"});
  EXPECT_TRUE(s.prompts.has_message("Niestety nie udało się, spróbuj ponownie za kilka sekund..."));
  EXPECT_TRUE(s.prompts.has_message(skipped_table_text("BAZA")));
  EXPECT_FALSE(fs::exists(d / "VERSION.MEM"));
  // The hold lasts until the verification and its checks are over, and is let go before the bytes
  // are compared.
  held.reset();
  EXPECT_EQ(d.read_file("BAZA.DBF"), before);
  std::unique_ptr<Container> c;
  ASSERT_TRUE(Container::open(path_join(d.str(), kContainerName), false, c).ok());
  // A skipped table keeps its place in the container, so it can still be opened through it.
  EXPECT_TRUE(c->has_table("BAZA"));
}

// Calls the step for a single table directly, with a name the schema does not know. The program
// end is recorded and not carried out, so the test can go on and look at it.
TEST(WerStruc, TableWithoutDefinitionEndsTheProgram) {
  test::TempDir d;
  ASSERT_TRUE(Container::create(path_join(d.str(), kContainerName)).ok());
  std::unique_ptr<Container> c;
  ASSERT_TRUE(Container::open(path_join(d.str(), kContainerName), true, c).ok());
  Station s(d.str());
  VerifyResult r;
  test_dbf2(s.m, *c, "NIEZNANA", r);
  EXPECT_TRUE(s.prompts.has_message("Nie znalazłem definicji struktury zbioru NIEZNANA"));
  EXPECT_TRUE(s.end.ended());
}

// ------------------------------------------------------------------ killed in the middle

#ifndef _WIN32
// How many records of the table at `path` are not deleted.
std::uint32_t live_records(const std::string& path) {
  std::unique_ptr<DbfTable> t;
  OpenOptions o;
  // The index is left closed, because after a kill it may be half built, and the count needs the
  // data file only.
  o.open_index = false;
  Status s = DbfTable::open(path, o, t);
  EXPECT_TRUE(s.ok()) << s.to_string();
  // The pointer may be null after a failed open; 0 then also fails the caller's comparison with
  // the expected count.
  if (!s.ok()) return 0;
  std::uint32_t n = 0;
  EXPECT_TRUE(t->live_count(n).ok());
  return n;
}

// Starts a verification in a child process and kills it once `ready` holds.
void kill_verification_when(const test::TempDir& d, const std::function<bool()>& ready) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    Station s(d.str());
    wer_struc(s.m);
    // Ends the child at once, without running the parent's copied destructors or the rest of the
    // tests.
    _exit(0);
  }
  // Limits the wait to 20 seconds, so that a moment that never comes does not hang the run; the
  // child is then killed wherever it is.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!ready() && std::chrono::steady_clock::now() < deadline) {
    int st = 0;
    // With WNOHANG the call returns at once, and it gives the child's pid only when the child has
    // ended. That means the moment was missed, and the test must not pass as if a kill had taken
    // place.
    if (waitpid(pid, &st, WNOHANG) == pid) FAIL() << "the verification ended before the moment to kill it";
  }
  // SIGKILL cannot be caught, so the child runs no destructor and tidies nothing, much like a
  // power cut for the program.
  kill(pid, SIGKILL);
  int st = 0;
  // Waits until the child is really gone, so that its holds on the files are released before the
  // caller opens them.
  waitpid(pid, &st, 0);
}
#endif  // _WIN32

// After a kill, BAZA must hold all its records whichever layout it has, and the next verification
// must finish the work from there. Both risky moments are tried, each in a fresh folder.
TEST(WerStruc, KilledDuringConversionOrTagBuildingLosesNoRecord) {
#ifdef _WIN32
  GTEST_SKIP() << "tylko Linux: stanowiska w procesach z fork()";
#else
  // Enough records for each phase to last long enough for the polling loop to catch it.
  constexpr int kRecords = 20000;
  struct Moment {
    const char* name;
    std::function<bool(const test::TempDir&)> ready;
  };
  const std::vector<Moment> moments{
      {"copying into AKUKU",
       [](const test::TempDir& d) {
         std::error_code ec;
         // The form with an error code does not throw while AKUKU.DBF does not exist yet; the
         // moment counts once the copy has passed 400000 bytes and is under way.
         const auto sz = fs::file_size(d / "AKUKU.DBF", ec);
         return !ec && sz > 400000;
       }},
      {"building a tag", [](const test::TempDir& d) { return fs::exists(d / "ERROR_I.MEM"); }},
  };
  for (const auto& mo : moments) {
    SCOPED_TRACE(mo.name);
    test::TempDir d;
    ASSERT_TRUE(create_database(d.str()).ok());
    // No record is marked here, so the conversion has none to leave out and the count must stay at
    // 20000 before and after.
    write_old_baza(tpath(d, "BAZA"), kRecords, false);
    kill_verification_when(d, [&] { return mo.ready(d); });
    // Either the old table or the converted one, whole.
    const std::string baza = tpath(d, "BAZA");
    // Checked before the next verification runs, so that a repair made there cannot hide a loss
    // caused by the kill.
    EXPECT_EQ(live_records(baza), static_cast<std::uint32_t>(kRecords));

    Station s(d.str());
    const VerifyResult r = wer_struc(s.m);
    EXPECT_TRUE(r.version_written);
    expect_current_layout_with_tags(d, "BAZA");
    EXPECT_EQ(live_records(baza), static_cast<std::uint32_t>(kRecords));
    EXPECT_FALSE(fs::exists(d / "ERROR_I.MEM"));
    auto t = open_table(baza);
    Record last;
    // The last record standing at number 20000 with its own values shows that the copy is complete
    // and in order; its amount is 123456 + 20000 = 143456 grosze.
    ASSERT_TRUE(t->read(kRecords, last).ok());
    EXPECT_EQ(last.integer(t->field_index("pozycja")), kRecords);
    EXPECT_EQ(last.money(t->field_index("wart_pocz")), Money::from_grosze(123456 + kRecords));
  }
#endif
}

// ------------------------------------------------------------------ re-indexing and the entry

// The file's identity on its disk: a file renamed into place has another one.
std::uint64_t inode_of(const fs::path& p) {
#ifdef _WIN32
  // Asks for no access to the contents and shares everything, so that looking at the file does not
  // get in the way of one that has it open.
  HANDLE h = CreateFileW(p.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  // 0 stands for a file that is not there, on both platforms; the caller uses it to leave such
  // tables out.
  if (h == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  // Windows gives the number in two halves, which are joined into one 64-bit value.
  return ok ? (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow : 0;
#else
  struct stat sb {};
  if (stat(p.c_str(), &sb) != 0) return 0;
  return sb.st_ino;
#endif
}

// Re-indexing works through the list in order and rebuilds as far as the first missing file. Index
// files are compared by identity, since a rebuilt one may have the same contents as before.
TEST(Reindex, RebuildsTheTablesBeforeAMissingFileAndPointsToTheVerification) {
  test::TempDir d;
  ASSERT_TRUE(create_database(d.str()).ok());
  // The table list begins BAZA, KRST, KODY, DZIALY, ... ; DZIALY goes missing.
  std::vector<std::string> names;
  def_bazy(names);
  const auto missing = std::find(names.begin(), names.end(), "DZIALY");
  ASSERT_NE(missing, names.end());
  std::map<std::string, std::uint64_t> before;
  // Taken before the removal and the run; a table without an index file gets 0 and is passed over
  // below.
  for (const auto& n : names) before[n] = inode_of(d / (n + ".KTG"));
  fs::remove(d / "DZIALY.DBF");
  Station s(d.str());
  // The answer is true although a table was missing; the user learns of it from the message
  // checked at the end.
  ASSERT_TRUE(reindex(s.m));
  for (auto it = names.begin(); it != names.end(); ++it) {
    if (it == missing || before[*it] == 0) continue;
    // Both iterators point into names, which is not changed after def_bazy filled it, so comparing
    // them tells which tables come before the missing one.
    if (it < missing) {
      EXPECT_NE(inode_of(d / (*it + ".KTG")), before[*it]) << *it << " re-indexed";
    } else {
      EXPECT_EQ(inode_of(d / (*it + ".KTG")), before[*it]) << *it << " only opened";
    }
  }
  EXPECT_TRUE(shown_status(s.prompts, "    1.  " + names[0] + " - reindeksacja pliku"));
  const auto msg = s.prompts.last_message();
  EXPECT_EQ(msg.text, kMsgUseVerification);
  EXPECT_EQ(msg.title, kTitleReindex3);
}

// Each case spoils one thing the re-indexing needs before it can start. The program must then go
// on running with its open mode as it was, and the last message must point to the verification.
TEST(Reindex, RefusalsKeepTheProgramRunning) {
  struct Case {
    const char* name;
    std::function<void(const test::TempDir&)> damage;
    const char* title;
    const char* cause;                    // the message before the last one, naming what is wrong (nullptr: none)
    std::uint64_t failing_operation = 0;  // of the files of the folder (0: none fails)
  };
  const std::vector<Case> cases{
      {"container file missing", [](const test::TempDir& d) { fs::remove(d / "IRV.DCT"); }, kTitleReindex1, nullptr},
      {"container not readable", [](const test::TempDir& d) { d.write_file("IRV.DBC", "to nie jest kontener"); },
       kTitleReindex2, "Tabela IRV: "},
      // A folder that cannot be written (read-only, no room): the container cannot be opened for
      // the rebuild, and the user is told why.
      {"container cannot be opened for writing", [](const test::TempDir&) {}, kTitleReindex2,
       "Tabela IRV: błąd zapisu lub odczytu", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir d;
    ASSERT_TRUE(create_database(d.str()).ok());
    c.damage(d);
    Station s(d.str());
    // Stands in for the file operations and makes the one with the given number fail. The first
    // two cases pass 0, so there the damage to the folder is the sole cause.
    data::FaultEnv failing;
    failing.fail_at(c.failing_operation);
    s.m.env = &failing;
    s.st.glob_open = "NOSELECT";
    const MaintOutcome o = CHECK_SYS(MaintMode::reindex, s.m, {[] { return true; }, {}});
    EXPECT_EQ(o, MaintOutcome::stopped_early);
    EXPECT_FALSE(s.end.ended());
    EXPECT_EQ(s.st.glob_open, "NOSELECT");
    // A case with a cause shows that message first and the advice after it; a missing container
    // file brings the advice alone.
    ASSERT_EQ(s.prompts.messages().size(), c.cause ? 2u : 1u);
    if (c.cause) {
      // rfind with start 0 finds the text only at the very beginning, so this checks how the
      // message starts and leaves the rest open.
      EXPECT_EQ(s.prompts.messages()[0].text.rfind(c.cause, 0), 0u) << s.prompts.messages()[0].text;
    }
    EXPECT_EQ(s.prompts.last_message().text, kMsgUseVerification);
    EXPECT_EQ(s.prompts.last_message().title, c.title);
  }
}

// Its presence in main_obj is what matters, so the one required method does nothing.
struct FakeMainWindow : MainWindowHandle {
  void focus_end_button() override {}
};

// Checks the order of the guards: an open window refuses before the administrator is asked, and a
// refused confirmation stops everything before the folder is touched. The same hooks serve both
// blocks, so admin_asked goes from 0 to 1.
TEST(CheckSys, RefusesWithTheWindowOpenAndDoesNothingWithoutTheAdministrator) {
  test::TempDir d;
  int admin_asked = 0;
  MaintHooks hooks{[&] {
                     ++admin_asked;
                     return false;
                   },
                   {}};
  {
    Station s(d.str());
    FakeMainWindow w;
    s.st.main_obj = &w;
    EXPECT_EQ(CHECK_SYS(MaintMode::verify, s.m, hooks), MaintOutcome::refused_window_open);
    EXPECT_EQ(s.prompts.last_message().text, kMsgCloseWindows);
    EXPECT_EQ(s.prompts.last_message().title, kTitleNotAvailable);
    EXPECT_EQ(admin_asked, 0);
  }
  {
    Station s(d.str());
    int closed = 0;
    s.m.close_all = [&] { ++closed; };
    EXPECT_EQ(CHECK_SYS(MaintMode::verify, s.m, hooks), MaintOutcome::not_confirmed);
    EXPECT_EQ(admin_asked, 1);
    // The closing of tables runs once even though the confirmation is then refused, so a caller
    // has to expect its tables closed after this outcome.
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(s.prompts.shown.empty());
    EXPECT_FALSE(s.end.ended());
  }
  // Not a single file may appear, as neither call got as far as the verification.
  EXPECT_TRUE(fs::is_empty(d.path()));
}

// The verification that makes the register anew says what to do before the first card, before
// its closing message; a verification of a register that is there does not.
TEST(CheckSys, ANewRegisterIsToldToSetTheWorkingPeriodFirst) {
  test::TempDir d;
  // Both rounds use the same folder and must run in this order: the first creates the register,
  // the second finds it there and shows the closing message alone.
  for (bool first : {true, false}) {
    SCOPED_TRACE(first);
    Station s(d.str());
    EXPECT_EQ(CHECK_SYS(MaintMode::verify, s.m, {[] { return true; }, {}}), MaintOutcome::ended);
    const auto& shown = s.prompts.messages();
    ASSERT_EQ(shown.size(), first ? 2u : 1u);
    if (first) {
      EXPECT_EQ(shown[0].title, kTitleNewDatabase);
      EXPECT_NE(shown[0].text.find("„Opcje”"), std::string::npos);
      EXPECT_EQ(shown[0].timeout_ms, 0);
    }
    EXPECT_EQ(shown.back().text, kMsgMaintDone);
  }
}

// Each mode has to end the program with the same closing message and give back the open mode it
// found.
TEST(CheckSys, ModesRunAndEndTheProgramWithTheClosingMessage) {
  for (MaintMode mode : {MaintMode::verify, MaintMode::after_failure, MaintMode::reindex, MaintMode::import_dos}) {
    SCOPED_TRACE(static_cast<int>(mode));
    test::TempDir d;
    // Re-indexing creates nothing and needs a container to work on, while the other modes can
    // start from an empty folder.
    if (mode == MaintMode::reindex) {
      ASSERT_TRUE(create_database(d.str()).ok());
    }
    Station s(d.str());
    s.st.glob_open = "NOSELECT";
    std::string open_mode_seen;
    bool import_opened = false;
    MaintHooks hooks{[&] { return true; },
                     [&] {
                       import_opened = true;
                       // Notes the mode while the import hook runs, because it is SELECT just for
                       // that time and NOSELECT again once CHECK_SYS returns.
                       open_mode_seen = s.st.glob_open;
                     }};
    EXPECT_EQ(CHECK_SYS(mode, s.m, hooks), MaintOutcome::ended);
    EXPECT_TRUE(s.end.ended());
    EXPECT_EQ(s.st.glob_open, "NOSELECT");
    const auto msg = s.prompts.last_message();
    EXPECT_EQ(msg.text, kMsgMaintDone);
    EXPECT_EQ(msg.title, "Gotowe...");
    EXPECT_EQ(msg.timeout_ms, 10000);
    // The import hook must stay unused in the three other modes.
    EXPECT_EQ(import_opened, mode == MaintMode::import_dos);
    if (import_opened) {
      EXPECT_EQ(open_mode_seen, "SELECT");
    }
    if (mode == MaintMode::verify || mode == MaintMode::after_failure) {
      EXPECT_TRUE(fs::exists(d / "VERSION.MEM"));
    }
  }
}

}  // namespace
}  // namespace irv::data
