// irvtool repair run as a process: what it finds damaged it repairs without losing a card, and
// killed before any of its changes of a file, its next run settles the cut-short repair first.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "data/database.h"
#include "engine/dbf_table.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using irv::test::TempDir;
using namespace irv::data;

irv::test::CommandRun repair(const TempDir& dir, const std::string& extra = "", const std::string& env = "") {
  return irv::test::run_command(env + " '" + std::string(IRVTOOL_PATH) + "' repair '" + dir.str() + "'" + extra);
}

void build_cards(const TempDir& dir, int n) {
  ASSERT_TRUE(create_database(dir.str()).ok());
  std::unique_ptr<DbfTable> t;
  OpenOptions o;
  o.exclusive = true;
  ASSERT_TRUE(DbfTable::open((dir / "BAZA.DBF").string(), o, t).ok());
  std::vector<Record> recs;
  for (int i = 1; i <= n; ++i) {
    Record r(t->layout_ptr());
    ASSERT_TRUE(r.set("pozycja", std::to_string(i)).ok());
    recs.push_back(r);
  }
  ASSERT_TRUE(t->append_many(recs).ok());
}

// Positions of the cards as the program opens BAZA; empty when it does not open soundly.
std::vector<int> cards(const TempDir& dir) {
  std::unique_ptr<DbfTable> t;
  if (!DbfTable::open((dir / "BAZA.DBF").string(), {}, t).ok() || !t->validate().ok()) return {};
  std::vector<int> out;
  t->scan([&](std::uint32_t, const Record& r) {
     out.push_back(static_cast<int>(r.integer(r.layout().find("pozycja"))));
     return irv::Status::Ok();
   }).ignore();
  return out;
}

TEST(RepairTool, RepairsOnlyWhatIsDamagedAndTellsTheCounts) {
  TempDir dir;
  build_cards(dir, 12);
  fs::resize_file(dir / "BAZA.KTG", 0);
  const auto run = repair(dir);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("BAZA.DBF: USZKODZONA"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Nagłówek podawał rekordów: 12, odczytano pełnych: 12, w tabeli pozostało: 12."),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("KRST.DBF: OK"), std::string::npos) << run.out;
  EXPECT_EQ(cards(dir).size(), 12u);
  // A named table is repaired even when sound; an unknown one is an error.
  EXPECT_EQ(repair(dir, " KRST").status, 0);
  EXPECT_EQ(repair(dir, " NIEMA").status, 1);
  EXPECT_EQ(irv::test::run_command("'" + std::string(IRVTOOL_PATH) + "' repair").status, 2);
}

// irvtool check walks every page of every tag: a damaged page that opening never reads is found.
TEST(CheckTool, FindsADamagedTagPageAndAPartialLastRecord) {
  TempDir dir;
  build_cards(dir, 12);
  auto run = irv::test::run_command("'" + std::string(IRVTOOL_PATH) + "' check '" + dir.str() + "'");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("BAZA: OK, rekordów 12, wpisów w indeksie"), std::string::npos) << run.out;
  std::string b = dir.read_file("BAZA.KTG");
  b[b.size() - 4096 + 300] ^= 0x33;
  dir.write_file("BAZA.KTG", b);
  run = irv::test::run_command("'" + std::string(IRVTOOL_PATH) + "' check '" + dir.str() + "'");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("BAZA: BŁĄD indeks 'BAZA.KTG': znacznik"), std::string::npos) << run.out;
  // A table cut inside its last record is told as such.
  ASSERT_EQ(repair(dir, " BAZA").status, 0);
  fs::resize_file(dir / "BAZA.DBF", fs::file_size(dir / "BAZA.DBF") - 100);
  run = irv::test::run_command("'" + std::string(IRVTOOL_PATH) + "' check '" + dir.str() + "'");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("niepełny rekord na końcu"), std::string::npos) << run.out;
}

// A tag page damaged where no opening reads it: the repair walks every page as check does, finds
// it and rebuilds the index, and check then finds the folder sound.
TEST(RepairTool, FindsADamagedTagPageThatOpeningNeverReads) {
  TempDir dir;
  build_cards(dir, 12);
  std::string b = dir.read_file("BAZA.KTG");
  b[b.size() - 4096 + 300] ^= 0x33;
  dir.write_file("BAZA.KTG", b);
  const auto check = [&] {
    return irv::test::run_command("'" + std::string(IRVTOOL_PATH) + "' check '" + dir.str() + "'");
  };
  ASSERT_EQ(check().status, 1);
  const auto run = repair(dir);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("BAZA.DBF: USZKODZONA (znacznik"), std::string::npos) << run.out;
  EXPECT_EQ(check().status, 0) << check().out;
  EXPECT_EQ(cards(dir).size(), 12u);
}

// A sector torn by a power cut leaves a number text no reader takes for a number: check names the
// field, the repair writes it anew as the 0 the program reads it as, and says so.
TEST(RepairTool, RewritesANumberTextTornInTwo) {
  TempDir dir;
  build_cards(dir, 12);
  std::string b = dir.read_file("BAZA.DBF");
  std::size_t at = 0, width = 0;
  {
    std::unique_ptr<DbfTable> t;
    ASSERT_TRUE(DbfTable::open((dir / "BAZA.DBF").string(), {}, t).ok());
    const int f = t->layout().find("wart_pocz");
    ASSERT_GE(f, 0);
    const std::size_t header = static_cast<unsigned char>(b[8]) | static_cast<unsigned char>(b[9]) << 8;
    at = header + 4 * static_cast<std::size_t>(t->record_length()) + static_cast<std::size_t>(t->layout().offset(f));
    width = static_cast<std::size_t>(t->layout().field(f).width);
  }
  const std::string torn = std::string(width - 8, ' ') + "17  0.00";
  b.replace(at, width, torn);
  dir.write_file("BAZA.DBF", b);
  const auto check = [&] {
    return irv::test::run_command("'" + std::string(IRVTOOL_PATH) + "' check '" + dir.str() + "'");
  };
  auto run = check();
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(
      run.out.find("BAZA: USZKODZONA (pola liczbowe, których zapis nie jest liczbą: 1 - rekord 5, pole WART_POCZ: \"" +
                   torn + "\""),
      std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("uruchom irvtool repair"), std::string::npos) << run.out;
  run = repair(dir);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("zapisano na nowo jako 0"), std::string::npos) << run.out;
  EXPECT_EQ(check().status, 0) << check().out;
  EXPECT_EQ(cards(dir).size(), 12u);
  EXPECT_EQ(dir.read_file("BAZA.DBF").find("17  0.00"), std::string::npos);
}

TEST(RepairTool, KilledAtEveryChangeItsNextRunLeavesEveryCard) {
  TempDir dir;
  build_cards(dir, 6);
  fs::resize_file(dir / "BAZA.KTG", 0);
  const std::string damaged = [&] { return dir.read_file("BAZA.DBF"); }();
  const std::string damaged_ktg = dir.read_file("BAZA.KTG");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int trials = 0;
  for (int n = 1;; ++n) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "za długo, próba " << n;
    for (const auto& de : fs::directory_iterator(dir.path()))
      if (de.path().filename().string().rfind("BAZA_", 0) == 0) fs::remove(de.path());
    dir.write_file("BAZA.DBF", damaged);
    dir.write_file("BAZA.KTG", damaged_ktg);
    const auto killed = repair(dir, " BAZA", "IRV_KILL_AT=" + std::to_string(n));
    if (killed.status == 0) break;
    ASSERT_EQ(killed.status, 137) << "próba " << n << ": " << killed.out;
    ++trials;
    // The next run settles the cut-short repair, then finds whatever is still damaged.
    const auto next = repair(dir);
    EXPECT_EQ(next.status, 0) << "próba " << n << ": " << next.out;
    EXPECT_EQ(cards(dir).size(), 6u) << "próba " << n << ": " << next.out;
    for (const auto& de : fs::directory_iterator(dir.path())) {
      const std::string f = de.path().filename().string();
      EXPECT_EQ(f.find('~'), std::string::npos) << "próba " << n << ": " << f;
    }
  }
  EXPECT_GT(trials, 10);
  std::cout << "irvtool repair kill trials: " << trials << "\n";
}

}  // namespace
