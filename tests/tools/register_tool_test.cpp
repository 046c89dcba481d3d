// irvtool register and irvtool reset-year on a demo register: nothing changes without --yes,
// the month is registered and moved with it (the year closed first in January), the year reset
// goes back to January, and the tool refuses while another station runs the month.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "common/settings_files.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "valuation/depreciation_run.h"

namespace {

using irv::test::CommandRun;
using irv::test::run_command;

CommandRun run(const std::string& cmd) { return run_command(cmd, true); }
std::string q(const std::string& s) { return irv::test::shell_quoted(s); }
std::string tool() { return q(IRVTOOL_PATH); }

std::string bytes_of(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

irv::ProgramState month_of(const std::string& dir) {
  irv::ProgramState st;
  EXPECT_TRUE(irv::restore_mem(irv::MemFile::miesiac, dir, st).ok());
  return st;
}

TEST(RegisterTool, RegistersTheMonthAndResetsTheYearOnlyWhenConfirmed) {
  irv::test::TempDir dir;
  const std::string d = q(dir.str());
  // December 2023 after eleven months kept.
  ASSERT_EQ(run(tool() + " demo " + d + " --cards 40 --months 11").status, 0);
  ASSERT_EQ(month_of(dir.str()).mm_miesiac, 12);
  const std::string baza = bytes_of(dir.str() + "/BAZA.DBF"), odpisy = bytes_of(dir.str() + "/ODPISY.DBF");

  CommandRun c = run(tool() + " register " + d);
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.out.find("Czy rzeczywiście jesteś gotów do rejestracji naliczeń?"), std::string::npos) << c.out;
  EXPECT_NE(c.out.find("Naliczenia bieżące: "), std::string::npos);
  EXPECT_EQ(bytes_of(dir.str() + "/BAZA.DBF"), baza);
  EXPECT_EQ(bytes_of(dir.str() + "/ODPISY.DBF"), odpisy);
  EXPECT_EQ(month_of(dir.str()).mm_miesiac, 12);

  c = run(tool() + " register " + d + " --yes");
  ASSERT_EQ(c.status, 0) << c.out;
  EXPECT_NE(c.out.find("Naliczenia zostały zarejestrowane..."), std::string::npos) << c.out;
  irv::ProgramState st = month_of(dir.str());
  EXPECT_EQ(st.mm_rok, 2024);
  EXPECT_EQ(st.mm_miesiac, 1);
  EXPECT_FALSE(st.mm_rok_rej);

  // January of a year not opened: the year closing is a question of its own.
  c = run(tool() + " register " + d);
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.out.find("Procedura zakończenia roku 2023"), std::string::npos) << c.out;
  EXPECT_FALSE(month_of(dir.str()).mm_rok_rej);
  c = run(tool() + " register " + d + " --yes");
  ASSERT_EQ(c.status, 0) << c.out;
  st = month_of(dir.str());
  EXPECT_EQ(st.mm_miesiac, 2);
  EXPECT_TRUE(st.mm_rok_rej);

  // Another station holding the run's claim refuses the tool.
  {
    irv::RunClaim other;
    ASSERT_TRUE(other.acquire(dir.str()).ok());
    c = run(tool() + " register " + d + " --yes");
    EXPECT_EQ(c.status, 1);
    EXPECT_NE(c.out.find(irv::kMsgRunBusy), std::string::npos) << c.out;
    EXPECT_EQ(month_of(dir.str()).mm_miesiac, 2);
  }

  c = run(tool() + " reset-year " + d);
  EXPECT_EQ(c.status, 1);
  EXPECT_EQ(month_of(dir.str()).mm_miesiac, 2);
  c = run(tool() + " reset-year " + d + " --yes");
  ASSERT_EQ(c.status, 0) << c.out;
  st = month_of(dir.str());
  EXPECT_EQ(st.mm_rok, 2024);
  EXPECT_EQ(st.mm_miesiac, 1);
  EXPECT_NE(c.out.find("usunięto odpisów: "), std::string::npos) << c.out;
  EXPECT_EQ(run(tool() + " check " + d).status, 0);

  for (const char* bad : {" register", " register --yes", " reset-year", " register a b", " reset-year a --tak"})
    EXPECT_EQ(run(tool() + bad).status, 2) << bad;
}

}  // namespace

namespace {

// A refusal for damage says what mends it: the repair for a damaged table, the way out in verify
// for a damaged journal of the run.
TEST(RegisterTool, ARefusalForDamageSaysWhatToRun) {
  struct Case {
    const char* name;
    void (*damage)(const std::string& dir);
    const char* advice;    // after "Uruchom irvtool"
    const char* and_then;  // after the folder
  } cases[] = {
      {"table",
       [](const std::string& d) {
         std::ofstream(d + "/ODPISY.DBF", std::ios::binary | std::ios::in | std::ios::out).write("\x7f\xff\xff", 3);
       },
       " repair ", " i powtórz polecenie"},
      {"booking journal",
       [](const std::string& d) { std::ofstream(d + "/NALICZ.JRN", std::ios::binary) << "KELMOR-JRN 1\nopera"; },
       " verify ", " --rebuild-journal"},
      {"preparation journal",
       [](const std::string& d) { std::ofstream(d + "/NALICZ.PRZ", std::ios::binary) << "KELMOR-PRZ 1\nmies"; },
       " verify ", " --rebuild-preparation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    irv::test::TempDir dir;
    ASSERT_EQ(run(tool() + " demo " + q(dir.str()) + " --cards 10 --months 3").status, 0);
    c.damage(dir.str());
    const CommandRun r = run(tool() + " register " + q(dir.str()) + " --yes");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(std::string("Uruchom irvtool") + c.advice + dir.str() + c.and_then), std::string::npos)
        << r.out;
  }
}

}  // namespace
