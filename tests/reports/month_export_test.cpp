// The spreadsheet copy of the monthly depreciation list, read back with python3-xlrd.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/program_state.h"
#include "reports/month_export.h"
#include "reports/report_copies.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace irv {
namespace {

// Runs the command through the shell and collects its standard output until the end. A failed
// start gives an empty string and the exit status is not looked at, so a failure shows only as
// expected text that is missing.
std::string run(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  std::array<char, 4096> buf{};
  std::size_t n = 0;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  pclose(p);
  return out;
}

// Every cell of the first sheet as "row|col|type|value" lines, and the BIFF version, as xlrd
// reads them.
std::string xlrd_cells(const std::string& file) {
  // In xlrd's cell types 1 is text and 2 is a number. Numbers are printed with two decimals, so 12
  // reads as "12.00" and comparisons do not depend on how Python prints a float.
  const std::string script =
      "import sys, xlrd\n"
      "b = xlrd.open_workbook(sys.argv[1])\n"
      "print('biff', b.biff_version, 'sheets', b.nsheets)\n"
      "s = b.sheet_by_index(0)\n"
      "for r in range(s.nrows):\n"
      "  for c in range(s.ncols):\n"
      "    x = s.cell(r, c)\n"
      "    v = x.value\n"
      "    if x.ctype == 2: v = '%.2f' % v\n"
      "    print('%d|%d|%d|%s' % (r, c, x.ctype, v))\n";
  // The quoted PYEOF mark keeps the shell from expanding anything in the script. 2>&1 brings a
  // Python traceback into the returned text, where the failing checks print it.
  return run("/usr/bin/python3 -c \"$(cat <<'PYEOF'\n" + script + "PYEOF\n)\" '" + file + "' 2>&1");
}

// Only the position, name and write-off vary between rows; umorz is in grosze, so 123456 becomes
// 1234.56 in the sheet. The Polish letters in producent also test that the text's encoding
// survives the round trip.
DkRow row(int pozycja, std::string nazwa, std::int64_t umorz) {
  DkRow r;
  r.pozycja = pozycja;
  r.nazwa = std::move(nazwa);
  r.krst = "491-0012-30";
  r.producent = "Zakłady Łódzkie";
  r.rok_prod = 2021;
  r.opis_1 = "opis pierwszy";
  r.opis_2 = "";
  r.numer = "INW/7";
  r.konto = "070-0001-000001";
  r.dzial = "ADM";
  // 2000 with two decimal places is a rate of 20.00.
  r.stawka = Decimal(2000, 2);
  r.umorz = Money::from_grosze(umorz);
  r.umorz_nk = Money::from_grosze(125);
  r.umorzenie = Money::from_grosze(99999);
  r.umorzenie2 = Money::from_grosze(4321);
  return r;
}

TEST(MonthExport, PathAndMessage) {
  ProgramState s;
  s.mm_rok = 2024;
  s.mm_miesiac = 3;
  // The path carries no extension, the month is padded to two digits, and a separator is added
  // only where the folder lacks one. A folder written with backslashes is continued with a
  // backslash.
  EXPECT_EQ(month_export_path("/srv/eksport", s), "/srv/eksport/nal_2024_03");
  EXPECT_EQ(month_export_path("/srv/eksport/", s), "/srv/eksport/nal_2024_03");
  EXPECT_EQ(month_export_path("c:\\dane", s), "c:\\dane\\nal_2024_03");
  s.mm_miesiac = 11;
  // Blanks around the folder are dropped, as are those after the path in the message below.
  EXPECT_EQ(month_export_path(" /x ", s), "/x/nal_2024_11");
  EXPECT_EQ(month_exported_message("/x/nal_2024_11  "),
            "Lista umorzeń bieżącego miesiąca została wyeksportowana do pliku: /x/nal_2024_11");
}

TEST(MonthExport, WorkbookReadByXlrd) {
  IRV_LINUX_ONLY("odczyt przez python3-xlrd");
  test::TempDir dir;
  ProgramState s;
  s.mm_rok = 2024;
  s.mm_miesiac = 3;
  // Position 12 stands before 3 on purpose: a copy sorted by position would fail the row checks
  // below.
  const std::vector<DkRow> rows = {row(12, "Wózek widłowy żółty", 123456), row(3, "Biurko", 0)};
  // An older copy of the month is replaced.
  dir.write_file("nal_2024_03.xls", "stara zawartość");
  std::string message;
  const std::string path = month_export_path(dir.str(), s);
  // The path goes in without an extension and the file appears with ".xls", while the message
  // repeats the path as it was given.
  Status st = export_month_xls(path, rows, message);
  ASSERT_TRUE(st.ok()) << st.context() << ": " << st.detail();
  EXPECT_EQ(message, "Lista umorzeń bieżącego miesiąca została wyeksportowana do pliku: " + path);
  ASSERT_TRUE(std::filesystem::exists(dir / "nal_2024_03.xls"));

  const std::string cells = xlrd_cells((dir / "nal_2024_03.xls").string());
  // xlrd reports the Excel 5.0/95 format as version 50.
  EXPECT_NE(cells.find("biff 50 sheets 1"), std::string::npos) << cells;
  const std::vector<std::string> header = {"pozycja", "nazwa",  "krst",     "producent", "rok_prod",
                                           "opis_1",  "opis_2", "numer",    "konto",     "dzial",
                                           "stawka",  "umorz",  "umorz_nk", "umorzenie", "umorzenie2"};
  for (std::size_t c = 0; c < header.size(); ++c)
    EXPECT_NE(cells.find("0|" + std::to_string(c) + "|1|" + header[c] + "\n"), std::string::npos) << header[c];
  // The fifteen columns are numbered 0 to 14, so any cell in column 15 would be an extra one.
  EXPECT_EQ(cells.find("0|15|"), std::string::npos) << "no column beyond umorzenie2";
  // Rows in the list's order (not the position's), values of their kinds.
  for (const char* want :
       {"1|0|2|12.00", "1|1|1|Wózek widłowy żółty", "1|2|1|491-0012-30", "1|3|1|Zakłady Łódzkie", "1|4|2|2021.00",
        "1|5|1|opis pierwszy", "1|7|1|INW/7", "1|8|1|070-0001-000001", "1|9|1|ADM", "1|10|2|20.00", "1|11|2|1234.56",
        "1|12|2|1.25", "2|0|2|3.00", "2|1|1|Biurko", "2|11|2|0.00", "1|13|2|999.99", "1|14|2|43.21", "2|13|2|999.99"})
    EXPECT_NE(cells.find(std::string(want) + "\n"), std::string::npos) << want << "\n" << cells;
  // Row 0 holds the names and rows 1 and 2 the two cards, so nothing may stand in row 3.
  EXPECT_EQ(cells.find("3|0|"), std::string::npos);
}

// The monthly run (before registering) and the reports window (after it) write the same file
// name for a month in the same folder: both copies have one layout, the month's write-offs in it.
TEST(MonthExport, TheRunsCopyAndTheReportsCopyOfAMonthAreOneLayout) {
  IRV_LINUX_ONLY("odczyt przez python3-xlrd");
  // Two folders are needed because both copies get the same file name; in one folder the second
  // would replace the first and the comparison would be of a file with itself.
  test::TempDir run_dir, rap_dir;
  ProgramState s;
  s.mm_rok = 2024;
  s.mm_miesiac = 3;
  const std::vector<DkRow> rows = {row(12, "Wózek widłowy", 123456), row(3, "Biurko", 0)};
  std::string message;
  ASSERT_TRUE(export_month_xls(month_export_path(run_dir.str(), s), rows, message).ok()) << message;

  std::vector<NalRow> booked;
  for (const DkRow& r : rows) {
    NalRow n;
    // Assigning through the base reference copies just the DkRow part, so what NalRow adds keeps
    // its defaults, apart from card_found set next.
    static_cast<DkRow&>(n) = r;
    n.card_found = true;
    booked.push_back(n);
  }
  std::string path;
  ASSERT_TRUE(
      write_copy(reports_folder(rap_dir.str(), ""), nal_copy(3, 2024), nal_rows(booked, Dictionaries{}), path, message)
          .ok())
      << message;
  EXPECT_EQ(path, (rap_dir / "nal_2024_03.xls").string());
  const std::string from_run = xlrd_cells((run_dir / "nal_2024_03.xls").string());
  // Checks a real value first. Without it, two identical error texts from the reader would pass as
  // equal sheets.
  EXPECT_NE(from_run.find("1|13|2|999.99\n"), std::string::npos) << from_run;
  EXPECT_EQ(from_run, xlrd_cells(path));
}

TEST(MonthExport, EmptyListAndRefusals) {
  IRV_LINUX_ONLY("odczyt przez python3-xlrd");
  test::TempDir dir;
  std::string message;
  // An empty list is not an error: the workbook is still written, with its row of column names.
  ASSERT_TRUE(export_month_xls((dir / "nal_2025_01").string(), {}, message).ok());
  const std::string cells = xlrd_cells((dir / "nal_2025_01.xls").string());
  EXPECT_NE(cells.find("0|0|1|pozycja\n"), std::string::npos) << cells;
  EXPECT_EQ(cells.find("1|0|"), std::string::npos) << "only the column names";

  // A folder that does not exist: refused, nothing written, the message says so.
  message.clear();
  const std::vector<DkRow> rows = {row(1, "Biurko", 100)};
  Status st = export_month_xls((dir / "brak" / "nal_2025_01").string(), rows, message);
  EXPECT_FALSE(st.ok());
  // rfind with position 0 can match only at the very start, so this tests the message's prefix.
  // The message was cleared earlier, so the text must come from this call.
  EXPECT_EQ(message.rfind("Nie udało się zapisać pliku ", 0), 0u) << message;
  // The export does not create a missing folder on the way to failing.
  EXPECT_FALSE(std::filesystem::exists(dir / "brak"));
  // A folder standing where the file should go.
  std::filesystem::create_directories(dir / "zajete.xls");
  // The folder is named with the extension because the export adds ".xls" to "zajete" and so runs
  // into it. The export must fail and leave the folder standing.
  EXPECT_FALSE(export_month_xls((dir / "zajete").string(), rows, message).ok());
  EXPECT_TRUE(std::filesystem::is_directory(dir / "zajete.xls"));
}

}  // namespace
}  // namespace irv
