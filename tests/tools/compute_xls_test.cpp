// irvtool compute --xls: the working month's list as the workbook the screen's export writes,
// read back by xlrd.
#include <gtest/gtest.h>
#include <string>

#include "common/settings_files.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace {

using irv::test::CommandRun;
using irv::test::run_command;

// Standard error is kept with the output, so the refusal test below can find its message in out
// whichever stream the tool writes it to.
CommandRun run(const std::string& cmd) { return run_command(cmd, true); }
std::string q(const std::string& s) { return irv::test::shell_quoted(s); }

TEST(ComputeXls, WritesTheListAsAnExcelWorkbookAndRefusesAMissingFolder) {
  irv::test::TempDir dir;
  ASSERT_EQ(run(q(IRVTOOL_PATH) + " demo " + q(dir.str()) + " --cards 25").status, 0);
  // compute gets no month on its command line; the month saved here, April 2024, is the one it
  // lists.
  irv::ProgramState s;
  s.mm_rok = 2024;
  s.mm_miesiac = 4;
  s.mm_rok_rej = true;
  ASSERT_TRUE(irv::save_mem(irv::MemFile::miesiac, dir.str(), s).ok());

  const std::string xls = dir.str() + "/nal_2024_04.xls";
  const CommandRun c = run(q(IRVTOOL_PATH) + " compute " + q(dir.str()) + " --xls " + q(xls));
  ASSERT_EQ(c.status, 0) << c.out;
  const std::string marker = "Pozycji na liście: ";
  const auto at = c.out.find(marker);
  ASSERT_NE(at, std::string::npos);
  // stoi stops at the first character that is not a digit, so text after the count does no harm.
  const int rows = std::stoi(c.out.substr(at + marker.size()));
  ASSERT_GT(rows, 0);

  const CommandRun py = run("/usr/bin/python3 -c \"import xlrd; b = xlrd.open_workbook('" + xls +
                            "'); sh = b.sheet_by_index(0); print(b.biff_version, sh.nrows)\"");
  ASSERT_EQ(py.status, 0) << py.out;
  // print puts one space between the two values: a list of 12 rows must give "50 13".
  EXPECT_EQ(py.out, "50 " + std::to_string(rows + 1) + "\n");  // the column names, then the rows

  // Nothing creates the folder brak, and the error must name it.
  const CommandRun bad = run(q(IRVTOOL_PATH) + " compute " + q(dir.str()) + " --xls " + q(dir.str() + "/brak/nal.xls"));
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.out.find("brak"), std::string::npos) << bad.out;
}

}  // namespace
