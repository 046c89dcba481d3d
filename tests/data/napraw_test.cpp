// The repair of a damaged table: every record that can be read survives, whatever was damaged,
// and a repair cut short at any write is finished or undone at the next start.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#endif
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "common/clock.h"
#include "common/program_end.h"
#include "common/program_state.h"
#include "data/database.h"
#include "data/err_handle.h"
#include "data/napraw.h"
#include "data/schema.h"
#include "data/table_access.h"
#include "engine/container.h"
#include "engine/dbf_table.h"
#include "engine/index_tags.h"
#include "power_loss_env.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"

namespace irv::data {
namespace {

namespace fs = std::filesystem;

constexpr int kCards = 40;

class RepairTest : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(create_database(dir.str()).ok());
    build_cards(kCards, {7});
  }
  std::string baza() const { return (dir / "BAZA.DBF").string(); }
  std::string ktg() const { return (dir / "BAZA.KTG").string(); }

  // Cards 1..n named "Karta n"; the numbers in `deleted` are marked deleted.
  void build_cards(int n, const std::vector<int>& deleted) {
    std::unique_ptr<DbfTable> t;
    OpenOptions o;
    o.exclusive = true;
    ASSERT_TRUE(DbfTable::open(baza(), o, t).ok());
    std::vector<Record> recs;
    for (int i = 1; i <= n; ++i) {
      Record r(t->layout_ptr());
      ASSERT_TRUE(r.set("pozycja", std::to_string(i)).ok());
      ASSERT_TRUE(r.set("nazwa", "Karta " + std::to_string(i)).ok());
      recs.push_back(r);
    }
    ASSERT_TRUE(t->append_many(recs).ok());
    for (int d : deleted) ASSERT_TRUE(t->delete_record(static_cast<std::uint32_t>(d)).ok());
  }
  std::uint32_t header_length() const {
    const std::string b = dir.read_file("BAZA.DBF");
    return static_cast<unsigned char>(b[8]) | (static_cast<unsigned char>(b[9]) << 8);
  }
  std::uint32_t record_length() const {
    const std::string b = dir.read_file("BAZA.DBF");
    return static_cast<unsigned char>(b[10]) | (static_cast<unsigned char>(b[11]) << 8);
  }
  void patch(const std::string& file, std::size_t at, const std::string& bytes) {
    std::string b = dir.read_file(file);
    b.replace(at, bytes.size(), bytes);
    dir.write_file(file, b);
  }
  void cut(const std::string& file, std::uintmax_t size) { fs::resize_file(dir / file, size); }

  // The live cards' positions as the program reads them (the table opened with its header check)
  // and whether each is found through the first tag.
  std::vector<int> cards_as_opened() {
    std::unique_ptr<DbfTable> t;
    Status s = DbfTable::open(baza(), {}, t);
    EXPECT_TRUE(s.ok()) << s.to_string();
    if (!s.ok()) return {};
    EXPECT_TRUE(t->validate().ok());
    std::vector<int> out;
    EXPECT_TRUE(t->scan([&](std::uint32_t, const Record& r) {
                   out.push_back(static_cast<int>(r.integer(r.layout().find("pozycja"))));
                   return Status::Ok();
                 }).ok());
    EXPECT_EQ(t->tag_count(), static_cast<int>(find_table_def("BAZA")->tags.size()));
    EXPECT_TRUE(t->set_order(1).ok());
    for (int p : out) {
      std::string key = std::to_string(p);
      key.insert(0, 6 - key.size(), ' ');
      EXPECT_TRUE(t->seek(key).ok());
      EXPECT_TRUE(t->found()) << "karta " << p << " nie jest w indeksie";
    }
    return out;
  }
  static std::vector<int> cards_except(int n, std::vector<int> gone) {
    std::vector<int> out;
    for (int i = 1; i <= n; ++i)
      if (std::find(gone.begin(), gone.end(), i) == gone.end()) out.push_back(i);
    return out;
  }
  std::vector<std::string> leftovers() const {
    std::vector<std::string> out;
    for (const auto& de : fs::directory_iterator(dir.path())) {
      const std::string n = de.path().filename().string();
      if (n.find('~') != std::string::npos || n.find('$') != std::string::npos) out.push_back(n);
    }
    return out;
  }

  test::TempDir dir;
};

// Damage of every kind the repair must survive without losing a readable card: what is done to
// the files, and the cards expected afterwards beside the words the account must hold.
TEST_F(RepairTest, EveryReadableCardSurvivesAndTheAccountTellsWhatWasLost) {
  struct Case {
    const char* what;
    std::function<void(RepairTest&)> damage;
    std::vector<int> lost;          // cards beyond the one marked deleted
    std::vector<std::string> told;  // parts of the account
  };
  const std::vector<Case> cases = {
      {"index of random bytes",
       [](RepairTest& t) {
         std::string junk(static_cast<std::size_t>(fs::file_size(t.ktg())), '\0');
         std::mt19937 rng(5);
         for (char& c : junk) c = static_cast<char>(rng());
         t.dir.write_file("BAZA.KTG", junk);
       },
       {},
       {"w tabeli pozostało: 39."}},
      {"index cut to its first page", [](RepairTest& t) { t.cut("BAZA.KTG", 512); }, {}, {}},
      {"index of 0 bytes", [](RepairTest& t) { t.cut("BAZA.KTG", 0); }, {}, {}},
      {"index missing", [](RepairTest& t) { fs::remove(t.ktg()); }, {}, {}},
      {"header length 0xFFFF",
       [](RepairTest& t) { t.patch("BAZA.DBF", 8, "\xFF\xFF"); },
       {},
       {"długość nagłówka 65535"}},
      {"record length wrong",
       [](RepairTest& t) { t.patch("BAZA.DBF", 10, std::string("\x10\x00", 2)); },
       {},
       {"długość rekordu 16"}},
      {"descriptors overwritten",
       [](RepairTest& t) { t.patch("BAZA.DBF", 40, std::string(300, '\xAB')); },
       {},
       {"z opisu struktury programu"}},
      {"count too large",
       [](RepairTest& t) { t.patch("BAZA.DBF", 4, std::string("\x30\x00\x00\x00", 4)); },
       {},
       {"Brakuje rekordów: 8."}},
      {"cut inside the last record",
       [](RepairTest& t) { t.cut("BAZA.DBF", t.header_length() + 39ull * t.record_length() + 10); },
       {40},
       {"Nagłówek podawał rekordów: 40, odczytano pełnych: 39, w tabeli pozostało: 38.",
        "Ostatni rekord był niepełny (10 bajtów)"}},
      {"cut in half",
       [](RepairTest& t) { t.cut("BAZA.DBF", t.header_length() + 20ull * t.record_length()); },
       cards_except(40, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}),
       {"odczytano pełnych: 20", "Brakuje rekordów: 20."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir.path());
    fs::create_directories(dir.path());
    ASSERT_TRUE(create_database(dir.str()).ok());
    build_cards(kCards, {7});
    const std::string before = dir.read_file("BAZA.DBF");
    c.damage(*this);
    const RepairResult r = repair_table_file(baza(), 45296);
    ASSERT_TRUE(r.ok) << r.failure;
    const std::string text = repair_report_text(r);
    EXPECT_EQ(text.rfind("Plik: BAZA.DBF został naprawiony, kopia dostępna jest w pliku: BAZA_5296", 0), 0u) << text;
    for (const auto& part : c.told) EXPECT_NE(text.find(part), std::string::npos) << text;
    std::vector<int> gone = c.lost;
    gone.push_back(7);
    EXPECT_EQ(cards_as_opened(), cards_except(kCards, gone));
    // The backup holds every complete record as it was, the deleted one too.
    std::unique_ptr<DbfTable> b;
    ASSERT_TRUE(DbfTable::open((dir / "BAZA_5296.DBF").string(), {}, b).ok());
    std::uint32_t n = 0;
    ASSERT_TRUE(b->raw_count(n).ok());
    EXPECT_EQ(n, static_cast<std::uint32_t>(kCards - c.lost.size()));
    EXPECT_TRUE(leftovers().empty());
    (void)before;
  }
}

TEST_F(RepairTest, HeaderThatDoesNotAgreeWithItsDescriptorsIsDamage) {
  patch("BAZA.DBF", 8, "\xFF\xFF");
  std::unique_ptr<DbfTable> t;
  const Status s = DbfTable::open(baza(), {}, t);
  EXPECT_EQ(s.cond(), Cond::corrupted);
  EXPECT_NE(s.detail().find("długość nagłówka"), std::string::npos) << s.detail();
}

TEST_F(RepairTest, TableHeldElsewhereOrUnreadableIsLeftAsItWasAndSaysSo) {
  const std::string before = dir.read_file("BAZA.DBF");
  {
    std::unique_ptr<DbfTable> other;
    ASSERT_TRUE(DbfTable::open(baza(), {}, other).ok());
    const RepairResult r = repair_table_file(baza(), 45296);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.backup.empty());
    EXPECT_NE(repair_report_text(r).find("Tabela pozostała bez zmian."), std::string::npos);
  }
  EXPECT_EQ(dir.read_file("BAZA.DBF"), before);
  EXPECT_FALSE(fs::exists(dir / "BAZA_5296.DBF"));
  EXPECT_TRUE(leftovers().empty());
  // Neither descriptors nor the schema's layout fit a table of another program.
  dir.write_file("OBCA.DBF", std::string(40, 'x') + std::string(300, '\xAB'));
  const RepairResult r = repair_table_file((dir / "OBCA.DBF").string(), 45296);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(dir.read_file("OBCA.DBF"), std::string(40, 'x') + std::string(300, '\xAB'));
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(RepairTest, TakenBackupNameIsNotOverwritten) {
  dir.write_file("BAZA_5296.DBF", "earlier backup");
  const RepairResult r = repair_table_file(baza(), 45296);
  ASSERT_TRUE(r.ok) << r.failure;
  EXPECT_EQ(r.backup, "BAZA_5297");
  EXPECT_EQ(dir.read_file("BAZA_5296.DBF"), "earlier backup");
}

// A failure at any operation of the repair (a full disk, an I/O error) leaves the damaged table
// as it was, or the repair done; a backup is kept only when the account names it.
TEST_F(RepairTest, FailureAtEveryOperationLeavesTheTableWhole) {
  cut("BAZA.KTG", 0);
  const std::string damaged = dir.read_file("BAZA.DBF");
  int trials = 0;
  for (std::uint64_t n = 1;; ++n) {
    ASSERT_LT(n, 2000u);
    dir.write_file("BAZA.DBF", damaged);
    cut("BAZA.KTG", 0);
    for (const auto& de : fs::directory_iterator(dir.path()))
      if (de.path().filename().string().rfind("BAZA_", 0) == 0) fs::remove(de.path());
    FaultEnv env;
    env.fail_at(n);
    const RepairResult r = repair_table_file(baza(), 45296, &env);
    if (!env.failed()) {
      ASSERT_TRUE(r.ok) << r.failure;
      break;
    }
    ++trials;
    test::ScriptedPrompts prompts;
    napraw_recover(dir.str(), prompts);
    if (r.ok || r.pending) {
      EXPECT_EQ(cards_as_opened(), cards_except(kCards, {7})) << "próba " << n;
    } else {
      EXPECT_EQ(dir.read_file("BAZA.DBF"), damaged) << "próba " << n << ": " << r.failure;
      EXPECT_EQ(fs::exists(dir / "BAZA_5296.DBF"), !r.backup.empty()) << "próba " << n;
      EXPECT_NE(repair_report_text(r).find("Tabela pozostała bez zmian."), std::string::npos);
      // A backup kept takes room a second attempt needs: the account says so and how much.
      if (!r.backup.empty()) {
        EXPECT_GE(r.room_needed, 2 * fs::file_size(baza())) << "próba " << n;
        EXPECT_NE(repair_report_text(r).find("naprawa potrzebuje około "), std::string::npos) << repair_report_text(r);
      }
    }
    EXPECT_TRUE(leftovers().empty()) << "próba " << n;
  }
  EXPECT_GT(trials, 20);
  std::cout << "fault trials: " << trials << "\n";
}

// A damaged page of a tag that the open and the count check never read is found by walking every
// page of every tag; a sound index passes with every entry counted.
TEST_F(RepairTest, DamagedTagPageIsFoundByTheWalkOverEveryPage) {
  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(DbfTable::open(baza(), {}, t).ok());
  std::uint64_t entries = 0;
  ASSERT_TRUE(t->check_tags(&entries).ok());
  EXPECT_EQ(entries, 39u * find_table_def("BAZA")->tags.size());
  t.reset();
  const auto pages = fs::file_size(ktg()) / kIndexPageSize;
  ASSERT_GT(pages, 3u);
  std::string b = dir.read_file("BAZA.KTG");
  b[static_cast<std::size_t>(pages - 1) * kIndexPageSize + 200] ^= 0x5A;
  dir.write_file("BAZA.KTG", b);
  ASSERT_TRUE(DbfTable::open(baza(), {}, t).ok());
  EXPECT_TRUE(t->validate().ok());
  const Status s = t->check_tags(&entries);
  EXPECT_EQ(s.cond(), Cond::corrupted);
  EXPECT_NE(s.detail().find("znacznik"), std::string::npos) << s.to_string();
}

// A container whose stored table path would lead out of its folder is not followed.
TEST_F(RepairTest, ContainerPathLeavingTheFolderIsNotFollowed) {
  fs::create_directories(dir / "wew");
  ASSERT_TRUE(create_database((dir / "wew").string()).ok());
  dir.write_file("OBCA.DBF", dir.read_file("KRST.DBF"));
  std::unique_ptr<Container> c;
  ASSERT_TRUE(Container::open((dir / "wew" / "IRV").string(), true, c).ok());
  ASSERT_TRUE(c->add_table("OBCA", "../OBCA.DBF").ok());
  EXPECT_EQ(c->table_file("OBCA"), "");
  EXPECT_EQ(c->table_file("BAZA"), "BAZA.DBF");
  std::string report;
  EXPECT_FALSE(c->validate(report).ok());
  EXPECT_NE(report.find("wychodzi poza folder"), std::string::npos) << report;
  for (const char* p : {"..", "a/b.dbf", "c:x.dbf", "\\\\s\\x.dbf", "/etc/x.dbf"})
    EXPECT_FALSE(Container::path_stays_in_folder(p)) << p;
  EXPECT_TRUE(Container::path_stays_in_folder("BAZA.DBF"));
}

// The program's repair through the error handler's path: the index damaged, the cards all kept.
TEST_F(RepairTest, ProgramRepairOfADamagedIndexKeepsEveryCard) {
  cut("BAZA.KTG", 0);
  ProgramState st;
  test::ScriptedPrompts prompts;
  RecordingProgramEnd end;
  ManualClock clock{*DateTime::from_parts(2024, 3, 14, 12, 34, 56)};
  ErrHandle handler{ErrEnv{st, prompts, end, clock, {}, {}, {}}};
  TableAccess access(st, handler, prompts, dir.str());
  prompts.answer({true});
  napraw(access, prompts, clock, "Indeks jest uszkodzony 'BAZA.KTG'");
  EXPECT_EQ(prompts.last_message().title, "Gotowe...");
  EXPECT_NE(prompts.last_message().text.find("w tabeli pozostało: 39."), std::string::npos);
  EXPECT_EQ(cards_as_opened(), cards_except(kCards, {7}));
}

#ifndef _WIN32
// Stations in forked processes: Linux only.
// A child process repairs the damaged table and is killed right before its n-th change of a file,
// for every n until the repair runs to its end; the next start's recovery must leave either the
// damaged table as it was (and nothing else) or the repaired one with every card.
TEST_F(RepairTest, RepairKilledAtEveryWriteIsFinishedOrRolledBackAtTheNextStart) {
  cut("BAZA.KTG", 0);
  const std::string damaged = dir.read_file("BAZA.DBF");
  const std::string damaged_ktg = dir.read_file("BAZA.KTG");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int trials = 0, finished = 0, rolled_back = 0, untold = 0;
  for (std::uint64_t n = 1;; ++n) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "za długo, próba " << n;
    dir.write_file("BAZA.DBF", damaged);
    dir.write_file("BAZA.KTG", damaged_ktg);
    for (const auto& de : fs::directory_iterator(dir.path()))
      if (de.path().filename().string().rfind("BAZA_", 0) == 0) fs::remove(de.path());
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      FaultEnv env;
      env.kill_at(n);
      const RepairResult r = repair_table_file(baza(), 45296, &env);
      std::_Exit(r.ok ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    const int code = WEXITSTATUS(status);
    if (code == 0) break;  // ran to its end: every change point has been tried
    ASSERT_EQ(code, FaultEnv::kKilledExit) << "próba " << n;
    ++trials;
    test::ScriptedPrompts prompts;
    const auto told = napraw_recover(dir.str(), prompts);
    EXPECT_TRUE(leftovers().empty()) << "próba " << n;
    if (dir.read_file("BAZA.DBF") == damaged) {
      ++rolled_back;
      // A backup is left only when whole, and then the user is told where it is.
      const bool named = !told.empty() && told[0].find("BAZA_5296") != std::string::npos;
      EXPECT_EQ(fs::exists(dir / "BAZA_5296.DBF"), named) << "próba " << n;
      if (named) {
        std::unique_ptr<DbfTable> b;
        ASSERT_TRUE(DbfTable::open((dir / "BAZA_5296.DBF").string(), {}, b).ok()) << "próba " << n;
        std::uint32_t count = 0;
        ASSERT_TRUE(b->raw_count(count).ok());
        EXPECT_EQ(count, static_cast<std::uint32_t>(kCards)) << "próba " << n;
      }
    } else {
      ++finished;
      EXPECT_EQ(cards_as_opened(), cards_except(kCards, {7})) << "próba " << n;
      EXPECT_TRUE(fs::exists(dir / "BAZA_5296.DBF")) << "próba " << n;
      // Killed right before the folder is forced after the journal's removal, the repair had
      // nothing left to do and nothing to tell; at every earlier change its journal tells.
      ASSERT_LE(told.size(), 1u) << "próba " << n;
      if (told.empty())
        ++untold;
      else
        EXPECT_NE(told[0].find("została dokończona"), std::string::npos) << told[0];
    }
  }
  EXPECT_LE(untold, 1);
  EXPECT_GT(trials, 10);
  EXPECT_GT(finished, 0);
  EXPECT_GT(rolled_back, 0);
  std::cout << "kill trials: " << trials << " (finished " << finished << ", rolled back " << rolled_back << ")\n";
}

// As the kill trials, with the power cut instead: whatever was not forced to disk is lost, or
// torn at sector boundaries, at every change point of the repair. The next start must still find
// the damaged table untouched or the repaired one with every card.
TEST_F(RepairTest, PowerCutAtEveryWriteOfTheRepairLosesNoCard) {
  cut("BAZA.KTG", 0);
  const std::string damaged = dir.read_file("BAZA.DBF");
  const std::string damaged_ktg = dir.read_file("BAZA.KTG");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int trials = 0, finished = 0;
  for (std::uint64_t n = 1;; ++n) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "za długo, próba " << n;
    for (const auto& de : fs::directory_iterator(dir.path()))
      if (de.path().filename().string().rfind("BAZA", 0) == 0) fs::remove(de.path());
    dir.write_file("BAZA.DBF", damaged);
    dir.write_file("BAZA.KTG", damaged_ktg);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      test::PowerLossEnv env;
      env.cut_at(n, n % 2 == 0, static_cast<unsigned>(n));
      const RepairResult r = repair_table_file(baza(), 45296, &env);
      std::_Exit(r.ok ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 0) break;
    ASSERT_EQ(WEXITSTATUS(status), FaultEnv::kKilledExit) << "próba " << n;
    ++trials;
    test::ScriptedPrompts prompts;
    napraw_recover(dir.str(), prompts);
    EXPECT_TRUE(leftovers().empty()) << "próba " << n;
    if (dir.read_file("BAZA.DBF") != damaged) {
      ++finished;
      EXPECT_EQ(cards_as_opened(), cards_except(kCards, {7})) << "próba " << n;
    }
  }
  EXPECT_GT(trials, 10);
  std::cout << "power-cut trials of the repair: " << trials << " (finished " << finished << ")\n";
}

// The index rebuild with the power cut at every change point: the table is never touched and the
// index is the old one or the new one, whole.
TEST_F(RepairTest, PowerCutAtEveryWriteOfTheIndexRebuildKeepsTableAndIndex) {
  const std::string table = dir.read_file("BAZA.DBF");
  const std::string index = dir.read_file("BAZA.KTG");
  int trials = 0;
  for (std::uint64_t n = 1; n < 500; ++n) {
    dir.write_file("BAZA.DBF", table);
    dir.write_file("BAZA.KTG", index);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      test::PowerLossEnv env;
      env.cut_at(n, n % 2 == 1, static_cast<unsigned>(n));
      OpenOptions o;
      o.exclusive = true;
      o.env = &env;
      std::unique_ptr<DbfTable> t;
      if (!DbfTable::open(baza(), o, t).ok()) std::_Exit(2);
      std::_Exit(t->rebuild_tags(&find_table_def("BAZA")->tags).ok() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 0) break;
    ASSERT_EQ(WEXITSTATUS(status), FaultEnv::kKilledExit) << "próba " << n;
    ++trials;
    EXPECT_EQ(dir.read_file("BAZA.DBF"), table) << "próba " << n;
    std::unique_ptr<DbfTable> t;
    const Status s = DbfTable::open(baza(), {}, t);
    ASSERT_TRUE(s.ok()) << "próba " << n << ": " << s.to_string();
    EXPECT_TRUE(t->check_tags().ok()) << "próba " << n;
  }
  EXPECT_GT(trials, 3);
  std::cout << "power-cut trials of the index rebuild: " << trials << "\n";
}

#endif  // _WIN32

}  // namespace
}  // namespace irv::data
