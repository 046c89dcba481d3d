// The access layer over a real database in a temporary folder: opening by container and alias,
// open_all with its seeding and the employee table, key orders of the schema, the alias count,
// record locks held by another process, and the repair of a table.
#include "data/table_access.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>

#include "data/database.h"
#include "data/employee_table.h"
#include "data/napraw.h"
#include "data/schema.h"
#include "engine/container.h"
#include "station.h"
#include "support/temp_dir.h"

namespace irv::data {
namespace {

// Each test runs on a database that SetUp creates in its own folder, and a failed ASSERT there
// keeps the test body from running. Stations are locals of the test bodies, so they are gone
// before dir is destroyed.
class AccessTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(create_database(dir.str()).ok()); }
  test::TempDir dir;
};

// Two failures are told apart here: a table file that is absent raises one message, while an
// absent container answers false quietly and leaves err_info as the earlier failure set it.
TEST_F(AccessTest, OpenDbcOfAMissingFileShowsTheMessageAndAnswersFalse) {
  Station s(dir.str());
  EXPECT_FALSE(s.access.open_dbc("IRV", "NOPE", "S", "NOPE"));
  ASSERT_EQ(s.prompts.messages().size(), 1u);
  EXPECT_EQ(s.prompts.last_message().text, "Brak pliku: NOPE");
  EXPECT_EQ(s.prompts.last_message().title, "Błąd wywołania...");
  EXPECT_EQ(s.prompts.last_message().timeout_ms, 100);
  EXPECT_FALSE(s.access.used("NOPE"));
  // A missing container answers false without a message.
  s.prompts.clear();
  EXPECT_FALSE(s.access.open_dbc("NIEMA", "BAZA"));
  EXPECT_TRUE(s.prompts.messages().empty());
  // Still the value of the first call: the container failure does not overwrite err_info, so a
  // caller cannot use it to explain that case.
  EXPECT_EQ(s.st.err_info, "NOPE");
}

// The list pairs each alias with the order number open_all should leave selected; 0 stands beside
// the aliases opened without a controlling tag.
TEST_F(AccessTest, OpenAllOpensEveryAliasSeedsKrstOnceAndSkipsAMissingEmployeeTable) {
  Station s(dir.str());
  ASSERT_TRUE(s.access.open_all());
  const std::pair<const char*, int> aliases[] = {{"KODY", 1}, {"BAZA", 1}, {"OBR", 1}, {"DZ", 1}, {"KRST", 1},
                                                 {"DOK", 0},  {"ODP", 1},  {"ULM", 0}, {"WPL", 0}};
  for (const auto& [alias, order] : aliases) {
    SCOPED_TRACE(alias);
    EXPECT_TRUE(s.access.used(alias));
    EXPECT_EQ(s.access.order(alias), order);
  }
  EXPECT_FALSE(s.access.used("PRAC"));
  // The new KRST starts empty, so these four records come from the seeding inside open_all.
  EXPECT_EQ(s.access.reccount("KRST"), 4u);
  // The seek relies on order 1 that open_all selected, and it leaves the found record current for
  // the text check that follows. Field numbers start at 0, so text(1) is the second field.
  EXPECT_TRUE(s.access.seek("491-0000-00", "KRST"));
  EXPECT_EQ(s.access.table("KRST")->current().text(1), "Zespoły komputerowe");
  EXPECT_TRUE(s.prompts.messages().empty());
  // A second open_all closes and reopens each alias and adds nothing.
  ASSERT_TRUE(s.access.open_all());
  // Seeding into a table that already has records would give 8 here.
  EXPECT_EQ(s.access.reccount("KRST"), 4u);
  EXPECT_EQ(s.access.slot_of("BAZA") != 0, true);
}

// The seeding decision rests on the record count, which includes records marked as deleted, and
// not on whether a live record can be reached.
TEST_F(AccessTest, KrstWithOnlyDeletedRecordsIsNotSeeded) {
  {
    // This station lives in its own block so that its exclusive hold on KRST ends before the next
    // station opens the same table.
    Station s(dir.str());
    ASSERT_TRUE(s.access.open_dbc("IRV", "KRST", "E", "KRST"));
    ASSERT_TRUE(s.access.append({{"krst", std::string("100-0000-00")}}));
    ASSERT_TRUE(s.access.delete_current());
  }
  Station s(dir.str());
  ASSERT_TRUE(s.access.open_all());
  // One marked record still counts, so the table is not empty and nothing is seeded; seeding would
  // have made it 5.
  EXPECT_EQ(s.access.reccount("KRST"), 1u);
  EXPECT_TRUE(s.access.go_top("KRST"));
  // go_top succeeds yet lands at the end of the table, because the single record is marked and is
  // passed over.
  EXPECT_TRUE(s.access.eof("KRST"));
}

// wyp_pth gives the folder and wyp_typ the container name inside it; both must be set before
// open_all, which reads them while opening PRAC.
TEST_F(AccessTest, OpenAllOpensTheEmployeeTableNamedByWypSettings) {
  test::TempDir kadry;
  ASSERT_TRUE(create_employee_db(kadry.str(), "HEB").ok());
  Station s(dir.str());
  s.st.wyp_pth = kadry.str();
  s.st.wyp_typ = "HEB";
  ASSERT_TRUE(s.access.open_all());
  EXPECT_TRUE(s.access.used("PRAC"));
  EXPECT_EQ(s.access.order("PRAC"), 0);
  // The current container is IRV again.
  ASSERT_NE(s.access.container(), nullptr);
  // PRAC comes from another container, so open_all has to switch back, or later opens would look
  // in the employee folder.
  EXPECT_EQ(s.access.container()->name(), "IRV");
  // A type naming no container leaves PRAC closed, silently.
  s.st.wyp_typ = "PAQ";
  ASSERT_TRUE(s.access.open_all());
  EXPECT_FALSE(s.access.used("PRAC"));
  EXPECT_TRUE(s.prompts.messages().empty());
}

// open_all stops at the first table it cannot open and does not undo its work: OBR, opened
// earlier, stays in use, while KRST, which comes after DZ, is never reached.
TEST_F(AccessTest, OpenAllAnswersFalseAtTheFirstMissingTable) {
  std::filesystem::remove(dir / "DZIALY.DBF");
  Station s(dir.str());
  EXPECT_FALSE(s.access.open_all());
  EXPECT_TRUE(s.access.used("OBR"));
  EXPECT_FALSE(s.access.used("DZ"));
  EXPECT_FALSE(s.access.used("KRST"));
}

// The count of alias conflicts runs across calls. Three calls of three attempts give 9 without a
// message; the fourth brings 10, 11 and 12, and the last two of these are above the limit.
TEST_F(AccessTest, EleventhAliasInUseInARowShowsTheMessage) {
  Station s(dir.str());
  s.st.glob_open = "SELECT";
  s.st.glob_file = "Baza IRV";
  s.access.select(1);
  ASSERT_TRUE(s.access.open_dbc("IRV", "BAZA", "S", "X"));
  // Another slot has to be current, so that alias X is found in use elsewhere and each attempt is
  // a conflict.
  s.access.select(2);
  // Each call makes three attempts, each one a condition.
  for (int call = 0; call < 3; ++call) EXPECT_FALSE(s.access.open_dbc("IRV", "KRST", "S", "X"));
  EXPECT_EQ(s.st.glob_elp, 9);
  EXPECT_TRUE(s.prompts.messages().empty());
  EXPECT_FALSE(s.access.open_dbc("IRV", "KRST", "S", "X"));
  ASSERT_EQ(s.prompts.messages().size(), 2u);  // the 11th and 12th conditions
  EXPECT_EQ(s.prompts.last_message().text, "Błąd wywołania - zgłoś autorowi (X/Baza IRV)");
  // A successful open resets the count.
  EXPECT_TRUE(s.access.open_dbc("IRV", "KRST", "S", "Y"));
  // Without this reset, conflicts that lie far apart would add up and finally raise the message.
  EXPECT_EQ(s.st.glob_elp, 0);
}

// The keys are text, so numbers must be padded on the left to sort by value. A space sorts before
// a digit, which puts 9 before 42 and 42 before 100.
TEST_F(AccessTest, SchemaKeysOrderPositionsAndMonths) {
  Station s(dir.str());
  ASSERT_TRUE(s.access.open_all());
  // Appended from high to low, so that a walk in record order, or one over unpadded keys, would
  // give 100, 42, 9 and fail.
  for (int poz : {100, 42, 9}) ASSERT_TRUE(s.access.append({{"pozycja", poz}}, "BAZA"));
  ASSERT_TRUE(s.access.set_order(1, "BAZA"));
  ASSERT_TRUE(s.access.go_top("BAZA"));
  std::vector<std::int64_t> seen;
  while (!s.access.eof("BAZA")) {
    seen.push_back(s.access.table("BAZA")->current().integer(0));
    s.access.skip(1, "BAZA");
  }
  EXPECT_EQ(seen, (std::vector<std::int64_t>{9, 42, 100}));
  // The key is six characters wide: four spaces and 42. The bare 42 in the next check starts with
  // a digit where the stored key has a space, so it finds nothing and leaves the alias at its end.
  EXPECT_TRUE(s.access.seek("    42", "BAZA"));
  EXPECT_FALSE(s.access.seek("42", "BAZA"));
  EXPECT_TRUE(s.access.eof("BAZA"));

  // Month 10 goes in before month 3 so that record order cannot pass for key order.
  ASSERT_TRUE(s.access.append({{"pozycja", 7}, {"rok", 2024}, {"miesiac", 10}}, "ODP"));
  ASSERT_TRUE(s.access.append({{"pozycja", 7}, {"rok", 2024}, {"miesiac", 3}}, "ODP"));
  // The key joins the position in six characters, the year in four and the month in two: five
  // spaces and 7, then 2024, then a space and 3.
  ASSERT_TRUE(s.access.seek("     72024 3", "ODP"));
  EXPECT_EQ(s.access.table("ODP")->current().integer(5), 3);
  // A shorter key matches by its beginning. Both records start with it, and month 3 comes first
  // because its padding space sorts before the 1 of 10.
  ASSERT_TRUE(s.access.seek("     7", "ODP"));  // the first write-off of the asset
  EXPECT_EQ(s.access.table("ODP")->current().integer(5), 3);

  // Filtered tags of WYP_LISTA hold only "AKT" records.
  ASSERT_TRUE(s.access.append({{"pozycja", 5}, {"pracownik", 1}, {"status", std::string("OLD")}}, "WPL"));
  // This record differs from the previous one in its status and in having an issue date, so the
  // filter and the date order can both be seen.
  ASSERT_TRUE(s.access.append(
      {{"pozycja", 6}, {"pracownik", 1}, {"status", std::string("AKT")}, {"data_wyd", Date::ymd(2024, 3, 1)}}, "WPL"));
  for (int tag : {1, 2, 3, 4, 5, 6}) {
    SCOPED_TRACE(tag);
    ASSERT_TRUE(s.access.set_order(tag, "WPL"));
    std::vector<std::int64_t> positions;
    for (s.access.go_top("WPL"); !s.access.eof("WPL"); s.access.skip(1, "WPL"))
      positions.push_back(s.access.table("WPL")->current().integer(0));
    // Even tags carry the filter, so record 5 with status OLD is absent from them and a seek for
    // it fails too, as the checks after the loop show.
    const bool filtered = tag == 2 || tag == 4 || tag == 6;
    if (filtered)
      EXPECT_EQ(positions, (std::vector<std::int64_t>{6}));
    else
      EXPECT_EQ(positions, (std::vector<std::int64_t>{5, 6}));  // wyp5: the undated issue first
  }
  ASSERT_TRUE(s.access.set_order(2, "WPL"));
  EXPECT_FALSE(s.access.seek("     5", "WPL"));
  EXPECT_TRUE(s.access.seek("     6", "WPL"));
}

TEST_F(AccessTest, ExclusiveOpenOfATableOpenInAnotherSlotIsRefused) {
  Station s(dir.str());
  ASSERT_TRUE(s.access.open_dbc("IRV", "BAZA", "S", "A1"));
  // The shared hold of A1 blocks the exclusive open although both slots belong to the same
  // station; the refusal must leave A1 usable.
  EXPECT_FALSE(s.access.open_dbc("IRV", "BAZA", "E", "A2"));
  ASSERT_EQ(s.prompts.messages().size(), 0u);  // quiet during an open
  EXPECT_TRUE(s.access.used("A1"));
}

// A real second process is used for the lock. Two pipes set the order: the child reports that it
// holds the lock, then keeps it until the parent has finished its checks.
TEST_F(AccessTest, ARecordLockedByAnotherProcessIsNotWritten) {
#ifdef _WIN32
  GTEST_SKIP() << "tylko Linux: stanowiska w procesach z fork()";
#else
  {
    // The block closes the table before fork, so the child does not inherit an open one and each
    // process opens its own.
    Station s(dir.str());
    ASSERT_TRUE(s.access.open_dbc("IRV", "DZIALY", "S", "DZ"));
    ASSERT_TRUE(s.access.append({{"kod", std::string("ADM")}, {"nazwa", std::string("STARA")}}));
  }
  int to_child[2], to_parent[2];
  ASSERT_EQ(pipe(to_child), 0);
  ASSERT_EQ(pipe(to_parent), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    Station c(dir.str());
    // L reports that the open, the move and the lock all worked; F makes the parent stop at its
    // own check. The child then waits in read, which keeps its station and the lock alive.
    char b = c.access.open_dbc("IRV", "DZIALY", "S", "DZ") && c.access.go_top() && c.access.rec_lock() ? 'L' : 'F';
    (void)!write(to_parent[1], &b, 1);
    (void)!read(to_child[0], &b, 1);
    // _exit skips destructors, so the child does not tear down the folder object it shares by copy
    // with the parent, nor carry on with the test run.
    _exit(0);
  }
  char b = 0;
  ASSERT_EQ(read(to_parent[0], &b, 1), 1);
  ASSERT_EQ(b, 'L');
  {
    Station s(dir.str());
    ASSERT_TRUE(s.access.open_dbc("IRV", "DZIALY", "S", "DZ"));
    ASSERT_TRUE(s.access.go_top());
    EXPECT_FALSE(s.access.rec_lock());
    EXPECT_FALSE(s.access.replace({{"nazwa", std::string("NOWA")}}));
    EXPECT_TRUE(s.prompts.messages().empty());
    // Reading the record again from disk makes the next check compare what is stored, not what the
    // refused replace may have left in memory.
    ASSERT_TRUE(s.access.table()->reload().ok());
    EXPECT_EQ(s.access.table()->current().text(1), "STARA");
  }
  (void)!write(to_child[1], "x", 1);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(status, 0);
#endif
}

// One of five records is marked before the repair, so the three numbers in the closing message
// differ in meaning: 5 in the header, 5 read, 4 kept.
TEST_F(AccessTest, RepairKeepsLiveRecordsDropsMarkedOnesAndLeavesTheBackup) {
  Station s(dir.str());
  ASSERT_TRUE(s.access.open_dbc("IRV", "BAZA", "E", "BAZA"));
  for (int poz = 1; poz <= 5; ++poz) ASSERT_TRUE(s.access.append({{"pozycja", poz}}));
  ASSERT_TRUE(s.access.go(2));
  ASSERT_TRUE(s.access.delete_current());
  s.prompts.answer({true});
  // The table to repair is taken from the first quoted part of the error text, and the prepared
  // yes answers the question asked before the work starts.
  napraw(s.access, s.prompts, s.clock, "Tabela jest uszkodzona 'BAZA.DBF' (x)");
  EXPECT_FALSE(s.access.used("BAZA"));
  // 12:34:56 is 45296 seconds after midnight.
  const test::Shown m = s.prompts.last_message();
  EXPECT_EQ(m.text,
            "Plik: BAZA.DBF został naprawiony, kopia dostępna jest w pliku: BAZA_5296"
            "\rNagłówek podawał rekordów: 5, odczytano pełnych: 5, w tabeli pozostało: 4."
            "\rRekordy oznaczone do usunięcia (1) są tylko w kopii.");
  EXPECT_EQ(m.title, "Gotowe...");
  EXPECT_EQ(m.timeout_ms, 10000);
  EXPECT_EQ(s.st.glob_open, "NOSELECT");
  ASSERT_TRUE(std::filesystem::exists(dir / "BAZA_5296.DBF"));
  ASSERT_TRUE(s.access.open_dbc("IRV", "BAZA", "S", "BAZA"));
  EXPECT_EQ(s.access.reccount(), 4u);
  ASSERT_TRUE(s.access.set_order(1));
  // Finding 5 and missing 2 shows that the repaired table has working tags over the records that
  // were kept.
  EXPECT_TRUE(s.access.seek("     5"));
  EXPECT_FALSE(s.access.seek("     2"));
  EXPECT_TRUE(s.access.table()->validate().ok());
}

// A refusal ends the repair without a message; a yes for a file that does not exist ends it with
// one.
TEST_F(AccessTest, RepairAnsweredNoOrNamingNoFileChangesNothing) {
  Station s(dir.str());
  s.prompts.answer({false});
  napraw(s.access, s.prompts, s.clock, "x 'BAZA.DBF'");
  EXPECT_TRUE(s.prompts.messages().empty());
  s.prompts.answer({true});
  napraw(s.access, s.prompts, s.clock, "x 'NIEMA.DBF'");
  EXPECT_EQ(s.prompts.last_message().text, "Brak wskazanej tabeli... Skontaktuj się z autorem programu...");
  EXPECT_EQ(s.prompts.last_message().title, "Nic z tego...");
  EXPECT_EQ(napraw_file("a 'b' c 'd'"), "b");
  EXPECT_EQ(napraw_file("brak"), "");
  EXPECT_EQ(napraw_backup_name("BAZA.DBF", 45296), "BAZA_5296");
  // The folder stays in the name, the extension goes, and a short number is filled with zeros to
  // four digits.
  EXPECT_EQ(napraw_backup_name("dir/KRST.DBF", 7), "dir/KRST_0007");
}

// The folder part ends at a backslash, a slash or a colon, and the rest is put in upper case. Of
// the sixteen letters a to p, the first four are dropped; an empty name stays empty.
TEST(DeriveAlias, TakesTheLastTwelveCharactersAfterTheFolder) {
  const std::pair<const char*, const char*> cases[] = {{"BAZA", "BAZA"},
                                                       {"c:\\dane\\prac", "PRAC"},
                                                       {"/srv/kadry/prac", "PRAC"},
                                                       {"d:wyp_lista", "WYP_LISTA"},
                                                       {"abcdefghijklmnop", "EFGHIJKLMNOP"},
                                                       {"", ""}};
  for (const auto& [in, out] : cases) EXPECT_EQ(derive_alias(in), out) << in;
}

TEST_F(AccessTest, ContainerListsValidatesAndPacks) {
  std::unique_ptr<Container> c;
  // The second argument asks for exclusive use, which the removal, packing and adding below need;
  // the later opens pass false.
  ASSERT_TRUE(Container::open((dir / "IRV").string(), true, c).ok());
  std::vector<std::string> names;
  ASSERT_TRUE(c->tables(names).ok());
  EXPECT_EQ(names.size(), 10u);
  // Names are matched without regard to case, which is also why adding dummy after DUMMY is
  // refused as a duplicate.
  EXPECT_TRUE(c->has_tag("baza", "BAZA6"));
  std::string report;
  EXPECT_TRUE(c->validate(report).ok()) << report;
  ASSERT_TRUE(c->remove_table("DUMMY").ok());
  EXPECT_FALSE(c->has_table("DUMMY"));
  EXPECT_EQ(c->remove_table("DUMMY").cond(), Cond::not_found);
  ASSERT_TRUE(c->pack().ok());
  ASSERT_TRUE(c->add_table("DUMMY", "DUMMY.DBF").ok());
  EXPECT_EQ(c->add_table("dummy", "DUMMY.DBF").cond(), Cond::exists);
  EXPECT_TRUE(c->validate(report).ok()) << report;
  // The exclusive container is released first, so that the shared open below can succeed.
  c.reset();
  // Damaged side files and a missing member are reported.
  std::filesystem::remove(dir / "IRV.DCX");
  std::filesystem::remove(dir / "ULM.DBF");
  // Opening still works without the DCX file; the damage comes to light in validate, which
  // collects both faults in one report.
  ASSERT_TRUE(Container::open((dir / "IRV").string(), false, c).ok());
  EXPECT_EQ(c->validate(report).cond(), Cond::corrupted);
  EXPECT_NE(report.find("Brak pliku IRV.DCX"), std::string::npos) << report;
  EXPECT_NE(report.find("Brak pliku tabeli ULM"), std::string::npos) << report;
  EXPECT_EQ(c->add_table("X", "X.DBF").cond(), Cond::in_use);  // shared: no changes
  c.reset();
  // free_table takes ULM out of the container although its DBF is already gone, so a lost file
  // does not leave an entry that cannot be removed.
  ASSERT_TRUE(free_table((dir / "IRV").string(), "ULM").ok());
  ASSERT_TRUE(Container::open((dir / "IRV").string(), false, c).ok());
  EXPECT_FALSE(c->has_table("ULM"));
}

}  // namespace
}  // namespace irv::data
