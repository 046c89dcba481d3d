// irvtool report and irvtool post on a demo register kept month by month: the copies read back
// by xlrd, the printout by pdftotext, the posting file by dbfread, and the refusals' status,
// message and missing file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_command.h"
#include "support/temp_dir.h"

namespace {

using irv::test::CommandRun;
using irv::test::run_command;

CommandRun run(const std::string& cmd) { return run_command(cmd, true); }
std::string q(const std::string& s) { return irv::test::shell_quoted(s); }
std::string tool() { return q(IRVTOOL_PATH); }

// The register is built once and shared by the tests of this fixture, so a test must leave its
// working month at March 2024 and write its output under names of its own.
class ReportTools : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Fourteen months from January 2023 give the whole of 2023, which the yearly report needs, and
    // two months of 2024.
    dir = new irv::test::TempDir;
    // Working month March 2024; January and February 2024 registered.
    const CommandRun d = run(tool() + " demo " + q(dir->str()) + " --cards 40 --months 14");
    ASSERT_EQ(d.status, 0) << d.out;
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  // Static because GoogleTest makes a new fixture object for each test; a pointer, so that the
  // folder is made and removed with the suite and not at program start and exit.
  static irv::test::TempDir* dir;
};
irv::test::TempDir* ReportTools::dir = nullptr;

TEST_F(ReportTools, MonthCopyAndPrintout) {
  const std::string xls = dir->str() + "/nal.xls", pdf = dir->str() + "/nal.pdf";
  // The demo's start folder beside the register holds the installation with the company line.
  CommandRun c = run(tool() + " report " + q(dir->str()) + " nal --month 2 --year 2024 --group krst --xls " + q(xls) +
                     " --pdf " + q(pdf) + " --start " + q(dir->str() + "_start"));
  ASSERT_EQ(c.status, 0) << c.out;
  EXPECT_NE(c.out.find("Raport nal_mies2: "), std::string::npos) << c.out;
  // Column 13, counted from 0, is "umorzenie" in the heading row; [1:] drops that heading so that
  // only amounts are summed. The path stands inside Python quotes within a shell string, so it
  // must contain no quote marks.
  const CommandRun py = run("/usr/bin/python3 -c \"import xlrd; s = xlrd.open_workbook('" + xls +
                            "').sheet_by_index(0); print(','.join(s.row_values(0))); "
                            "print(sum(s.col_values(13)[1:]) > 0)\"");
  ASSERT_EQ(py.status, 0) << py.out;
  EXPECT_EQ(py.out,
            "pozycja,nazwa,krst,producent,rok_prod,opis_1,opis_2,numer,konto,dzial,stawka,umorz,umorz_nk,umorzenie,"
            "umorzenie2\nTrue\n");
  // The "-" sends the text to standard output, and -layout keeps words of one printed line
  // together, which the phrase searches below rely on.
  const CommandRun text = run("pdftotext -layout " + q(pdf) + " -");
  EXPECT_NE(text.out.find("Naliczenia miesięczne - wg"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Firma Demonstracyjna Sp. z o.o."), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("za miesiąc: LUTY"), std::string::npos);

  // The working month is refused: the message, status 1, no file.
  const std::string none = dir->str() + "/nic.xls";
  // The same target path serves this refusal and the next one, so its absence is checked after
  // each run.
  c = run(tool() + " report " + q(dir->str()) + " nal --month 3 --year 2024 --xls " + q(none));
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.out.find("Nie możesz wydrukować raportu za miesiąc, za który nie wykonano jeszcze naliczeń..."),
            std::string::npos)
      << c.out;
  EXPECT_FALSE(std::filesystem::exists(none));
  // 2019 lies before the first month kept, so there is nothing to print; for this report that is a
  // refusal, not an empty file.
  c = run(tool() + " report " + q(dir->str()) + " um --year 2019 --xls " + q(none));
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.out.find("Nie ma nic do drukowania w roku: 2019"), std::string::npos) << c.out;
  EXPECT_FALSE(std::filesystem::exists(none));
  // The pattern has 3 characters where 11 are required.
  c = run(tool() + " report " + q(dir->str()) + " ksiega --krst 491");
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.out.find("Wzorzec KRST musi mieć 11 znaków"), std::string::npos) << c.out;
  // An unknown flag ends with status 2, which keeps a wrong option apart from the refusals above
  // with status 1.
  EXPECT_EQ(run(tool() + " report " + q(dir->str()) + " ksiega --flags xx").status, 2);
}

TEST_F(ReportTools, BookFlagsAndRealisedYear) {
  const std::string xls = dir->str() + "/ki.xls";
  CommandRun all = run(tool() + " report " + q(dir->str()) + " ksiega --flags nu,um,wc,nw --xls " + q(xls));
  ASSERT_EQ(all.status, 0) << all.out;
  // With only these two flags no card qualifies, yet the run succeeds: an empty book is reported
  // as 0 items with status 0.
  CommandRun none = run(tool() + " report " + q(dir->str()) + " ksiega --flags nu,um");
  ASSERT_EQ(none.status, 0) << none.out;
  EXPECT_NE(none.out.find("Raport dr_ki1: 0 poz."), std::string::npos) << none.out;
  // The row count is a lower bound against the demo's 40 cards, while the column count is exact.
  const CommandRun py = run("/usr/bin/python3 -c \"import xlrd; s = xlrd.open_workbook('" + xls +
                            "').sheet_by_index(0); print(s.nrows > 30, s.ncols)\"");
  EXPECT_EQ(py.out, "True 14\n") << py.out;
  const std::string um = dir->str() + "/um.xls";
  CommandRun c = run(tool() + " report " + q(dir->str()) + " um --year 2023 --xls " + q(um));
  ASSERT_EQ(c.status, 0) << c.out;
  const CommandRun cols = run("/usr/bin/python3 -c \"import xlrd; s = xlrd.open_workbook('" + um +
                              "').sheet_by_index(0); print(s.ncols, s.row_values(0)[-1])\"");
  EXPECT_EQ(cols.out, "48 razemnk\n") << cols.out;
}

TEST_F(ReportTools, PostingFile) {
  // The test creates neither level of this nested path; the command has to.
  const std::string out = dir->str() + "/dekrety/2024";
  CommandRun c = run(tool() + " post " + q(dir->str()) + " --month 2 --year 2024 --type 2 --out " + q(out));
  ASSERT_EQ(c.status, 0) << c.out;
  // rfind with position 0 matches only at the start of the output. The digits 240229 agree with 29
  // February 2024, the last day of the month posted.
  EXPECT_EQ(c.out.rfind(out + "/ST240229.ULM\nRekordów: ", 0), 0u) << c.out;
  const auto wn = c.out.find("Razem WN: "), ma = c.out.find("Razem MA: ");
  // Both labels must be found before the cut below: npos + 10 would wrap round to 9 and compare
  // unrelated text.
  ASSERT_NE(wn, std::string::npos);
  ASSERT_NE(ma, std::string::npos);
  // Each label is 10 characters long, so the amount runs from there to the line end: with the
  // label at 40 and the newline at 56, substr(50, 6). The two totals must agree as printed text.
  EXPECT_EQ(c.out.substr(wn + 10, c.out.find('\n', wn) - wn - 10),
            c.out.substr(ma + 10, c.out.find('\n', ma) - ma - 10));
  // The demo's classes name no accounts: the file is written, and the cards are named.
  EXPECT_NE(c.out.find("\nPuste konto w dekretach środków trwałych nr: "), std::string::npos) << c.out;
  // The totals are checked again from the records themselves; rounding to 2 places removes the
  // residue of summing floating-point amounts. Index 31 is the last of the 32 fields.
  const CommandRun py =
      run("/usr/bin/python3 -c \"import dbfread; t = dbfread.DBF('" + out +
          "/ST240229.ULM', encoding='cp1250'); r = list(t); "
          "print(len(t.fields), t.fields[0].name, t.fields[31].name, len(r) > 0, "
          "round(sum(x['KWOTA'] for x in r if x['STRONA'] == 'WN') - "
          "sum(x['KWOTA'] for x in r if x['STRONA'] == 'MA'), 2), r[0]['SYMBOL'], r[0]['DOKUMENT'])\"");
  EXPECT_EQ(py.out, "32 SYMBOL KAT_2 True 0.0 UM 2024/02\n") << py.out;

  // March is still the working month, so posting it is refused before the output folder is made.
  c = run(tool() + " post " + q(dir->str()) + " --month 3 --year 2024 --out " + q(dir->str() + "/d2"));
  EXPECT_EQ(c.status, 1);
  EXPECT_FALSE(std::filesystem::exists(dir->str() + "/d2"));
  c = run(tool() + " post " + q(dir->str()) + " --month 13 --year 2023 --out " + q(dir->str() + "/d2"));
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.out.find("Miesiąc musi być liczbą od 1 do 12."), std::string::npos);
}

}  // namespace

// A folder without MIESIAC.MEM: every command that works on the working month says so, naming
// itself and the file, and fails before it opens anything.
TEST(ToolsWithoutMonth, EveryMonthCommandNamesTheMissingFile) {
  irv::test::TempDir empty;
  const std::string d = q(empty.str());
  // The name in `who` is also the prefix expected in the message, so it must match what the
  // command calls itself.
  const struct {
    const char* who;
    std::string cmd;
  } cases[] = {
      {"irvtool report", tool() + " report " + d + " stan"},
      {"irvtool post", tool() + " post " + d + " --month 2 --year 2024 --out " + q(empty.str() + "/d")},
      {"irvtool compute", tool() + " compute " + d},
      {"irvtool register", tool() + " register " + d + " --yes"},
  };
  // The checks do not stop the loop, so one failing command does not hide the others; the trace
  // tells which one failed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.who);
    const CommandRun r = run(c.cmd);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(std::string(c.who) + ": brak miesiąca roboczego (MIESIAC.MEM)"), std::string::npos) << r.out;
  }
}
