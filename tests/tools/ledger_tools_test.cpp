// irvtool compute and history over a demo database, run as the administrator runs them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "common/settings_files.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace {

using ToolRun = irv::test::CommandRun;

ToolRun run(const std::string& cmd) { return irv::test::run_command(cmd); }

std::string tool() { return std::string("'") + IRVTOOL_PATH + "'"; }

TEST(LedgerTools, ComputeListsTheMonthAndHistoryShowsACard) {
  irv::test::TempDir dir;
  const std::string d = "'" + dir.str() + "'";
  ASSERT_EQ(run(tool() + " demo " + d + " --cards 30").status, 0);
  EXPECT_EQ(run(tool() + " compute " + d).status, 1);  // no working month yet
  irv::ProgramState s;
  s.mm_rok = 2024;
  s.mm_miesiac = 4;
  s.mm_rok_rej = true;
  ASSERT_TRUE(irv::save_mem(irv::MemFile::miesiac, dir.str(), s).ok());

  const std::string csv = dir.str() + "/lista.csv";
  const ToolRun c = run(tool() + " compute " + d + " --csv '" + csv + "'");
  ASSERT_EQ(c.status, 0) << c.out;
  EXPECT_NE(c.out.find("Naliczenia miesięczne: 2024.04"), std::string::npos);
  EXPECT_NE(c.out.find("Naliczenia bieżące: "), std::string::npos);
  // Every total in the Polish form an accountant reads: groups of three digits apart (a
  // non-breaking space), a decimal comma, then " zł".
  const std::regex polish("^-?\\d{1,3}(\xC2\xA0\\d{3})*,\\d\\d\xC2\xA0zł$");
  int totals = 0;
  for (const char* caption :
       {"Stan począt.roku: ", "Umorzenia od początku roku - przed naliczeniami: ",
        "Umorzenia od początku roku - po naliczeniu: ", "Wartość ewidencyjna - przed naliczeniami: ",
        "Wartość ewidencyjna - po naliczeniu: ", "Naliczenia bieżące: "}) {
    const std::size_t at = c.out.find(caption);
    ASSERT_NE(at, std::string::npos) << caption;
    const std::size_t from = at + std::string(caption).size();
    const std::string amount = c.out.substr(from, c.out.find('\n', from) - from);
    EXPECT_TRUE(std::regex_match(amount, polish)) << caption << amount;
    if (amount.find("\xC2\xA0") != amount.rfind("\xC2\xA0")) ++totals;  // a group apart besides the unit
  }
  EXPECT_GT(totals, 0) << "some total has thousands\n" << c.out;
  std::ifstream f(csv);
  std::stringstream body;
  body << f.rdbuf();
  EXPECT_EQ(body.str().rfind("pozycja,nazwa,krst,dzial,stawka,umorzenie,umorzenie2\n", 0), 0u);
  // Every row of the screen is a row of the file.
  const auto count = [](const std::string& t) { return std::count(t.begin(), t.end(), '\n'); };
  const std::string marker = "Pozycji na liście: ";
  const std::size_t at = c.out.find(marker);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(std::stol(c.out.substr(at + marker.size())), count(body.str()) - 1);

  // January of an unopened year is refused: the year closing belongs to the program.
  s.mm_miesiac = 1;
  s.mm_rok_rej = false;
  ASSERT_TRUE(irv::save_mem(irv::MemFile::miesiac, dir.str(), s).ok());
  EXPECT_EQ(run(tool() + " compute " + d).status, 1);

  const ToolRun h = run(tool() + " history " + d + " 1");
  ASSERT_EQ(h.status, 0);
  EXPECT_NE(h.out.find("Pozycja 1 - operacje: 1\n"), std::string::npos) << h.out;
  EXPECT_NE(h.out.find("\nPZ;1 / "), std::string::npos) << h.out;
  EXPECT_NE(h.out.find("Odpisy: 3\n"), std::string::npos) << h.out;
  const ToolRun none = run(tool() + " history " + d + " 999");
  ASSERT_EQ(none.status, 0);
  EXPECT_NE(none.out.find("operacje: 0"), std::string::npos);

  for (const char* bad :
       {" compute", " history", " history x", " history x 0", " history x abc", " history x 1 2", " compute x --csv"})
    EXPECT_EQ(run(tool() + bad).status, 2) << bad;
  EXPECT_EQ(run(tool() + " history '" + dir.str() + "/brak' 1").status, 1);
}

}  // namespace
