// The Excel 5.0 writer, checked by reading the files back with a real reader (python3-xlrd).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/paths.h"
#include "output/compound_file.h"
#include "output/xls_writer.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace irv {
namespace {

// Reads a workbook with xlrd and describes it line by line: "biff 50", "codepage 1250", "sheets N",
// then per sheet "sheet NAME ROWS COLS" and "R,C type value" for its cells ("S:R,C" on sheets after
// the first), dates as year.month.day, numbers with repr(). Rows: "all", or "S:R" pairs joined by
// commas. With a column number given, "sum" is the exact sum in grosze of that column over the
// list rows of every sheet.
constexpr const char* kReader = R"PY(
import sys, xlrd
from decimal import Decimal
book = xlrd.open_workbook(sys.argv[1])
print("biff", book.biff_version)
print("codepage", book.codepage)
print("sheets", book.nsheets)
wanted = None if sys.argv[2] == "all" else set(tuple(int(x) for x in p.split(":")) for p in sys.argv[2].split(","))
for s in range(book.nsheets):
    sh = book.sheet_by_index(s)
    print("sheet", sh.name, sh.nrows, sh.ncols)
    prefix = "" if s == 0 else "%d:" % s
    for r in range(sh.nrows):
        if wanted is not None and (s, r) not in wanted:
            continue
        for c in range(sh.ncols):
            cell = sh.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_EMPTY:
                print("%s%d,%d empty" % (prefix, r, c))
            elif cell.ctype == xlrd.XL_CELL_TEXT:
                print("%s%d,%d text %s" % (prefix, r, c, cell.value))
            elif cell.ctype == xlrd.XL_CELL_DATE:
                y, m, d, _, _, _ = xlrd.xldate_as_tuple(cell.value, book.datemode)
                print("%s%d,%d date %04d.%02d.%02d" % (prefix, r, c, y, m, d))
            else:
                print("%s%d,%d number %r" % (prefix, r, c, cell.value))
if len(sys.argv) > 3:
    col = int(sys.argv[3])
    total = sum(Decimal(repr(sh.cell_value(r, col))) for sh in book.sheets() for r in range(1, sh.nrows))
    print("sum", int(total * 100))
)PY";

std::string read_back(const test::TempDir& dir, const std::string& file, const std::string& rows = "all",
                      const std::string& sum_column = "") {
  dir.write_file("reader.py", kReader);
  std::string cmd = "PYTHONIOENCODING=utf-8 /usr/bin/python3 '" + (dir / "reader.py").string() + "' '" + file + "' " +
                    rows + " " + sum_column + " 2>&1";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return "popen failed";
  char buf[4096];
  while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  pclose(p);
  return out;
}

bool has_line(const std::string& out, const std::string& line) {
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) {
    if (l == line) return true;
  }
  return false;
}

std::vector<std::string> leftovers(const test::TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    std::string n = e.path().filename().string();
    if (n.rfind(".", 0) == 0) names.push_back(n);  // temporary files start with a dot
  }
  return names;
}

RowList sample_list() {
  RowList list{"pozycja", "nazwa", "wart_pocz", "stawka", "z_dnia", "opis_1"};
  list.add_row({cell_int(1), cell_text("Zażółć gęślą jaźń ĄĆĘŁŃÓŚŹŻ"), Money::from_grosze(123456789), Decimal(1000, 2),
                Date::ymd(2024, 3, 14), cell_text("biurko")});
  list.add_row(
      {cell_int(2), cell_text(std::string(300, 'x')), Money::from_grosze(-5), Decimal(125, 1), Date(), Cell()});
  list.add_row({cell_int(999999), cell_text("znak spoza strony kodowej: 漢"), Money(), Decimal(7, 0),
                Date::ymd(1999, 12, 31), cell_text("€ ‚ „ …")});
  return list;
}

TEST(XlsWriterTest, RealReaderSeesNamesTextNumbersAndDates) {
  IRV_LINUX_ONLY("odczyt przez python3-xlrd");
  test::TempDir dir;
  std::string file = (dir / "nal_2024_03.xls").string();
  ASSERT_TRUE(write_xls(file, sample_list()).ok());
  std::string out = read_back(dir, file);

  const std::string expected[] = {
      "biff 50",
      "codepage 1250",
      "sheets 1",
      "sheet Arkusz1 4 6",
      "0,0 text pozycja",
      "0,1 text nazwa",
      "0,2 text wart_pocz",
      "0,3 text stawka",
      "0,4 text z_dnia",
      "0,5 text opis_1",
      "1,0 number 1.0",
      "1,1 text Zażółć gęślą jaźń ĄĆĘŁŃÓŚŹŻ",
      "1,2 number 1234567.89",
      "1,3 number 10.0",
      "1,4 date 2024.03.14",
      "1,5 text biurko",
      // longer text cut to what a cell holds; an empty date and an empty cell stay blank
      "2,1 text " + std::string(255, 'x'),
      "2,2 number -0.05",
      "2,3 number 12.5",
      "2,4 empty",
      "2,5 empty",
      "3,0 number 999999.0",
      "3,1 text znak spoza strony kodowej: ?",
      "3,2 number 0.0",
      "3,3 number 7.0",
      "3,4 date 1999.12.31",
      "3,5 text € ‚ „ …",
  };
  for (const auto& line : expected) EXPECT_TRUE(has_line(out, line)) << line << "\n---\n" << out;
}

TEST(XlsWriterTest, ColumnsAreChosenAndOrderedByTheCaller) {
  IRV_LINUX_ONLY("odczyt przez python3-xlrd");
  test::TempDir dir;
  std::string file = (dir / "wybor.xls").string();
  ASSERT_TRUE(write_xls(file, sample_list(), {"stawka", "pozycja"}, "Lista").ok());
  std::string out = read_back(dir, file);
  for (const char* line : {"sheet Lista 4 2", "0,0 text stawka", "0,1 text pozycja", "1,0 number 10.0",
                           "1,1 number 1.0", "3,1 number 999999.0"}) {
    EXPECT_TRUE(has_line(out, line)) << line << "\n---\n" << out;
  }
}

TEST(XlsWriterTest, EmptyListGivesTheColumnNamesOnly) {
  IRV_LINUX_ONLY("odczyt przez python3-xlrd");
  test::TempDir dir;
  std::string file = (dir / "pusta.xls").string();
  ASSERT_TRUE(write_xls(file, RowList{"pozycja", "nazwa"}).ok());
  std::string out = read_back(dir, file);
  EXPECT_TRUE(has_line(out, "sheet Arkusz1 1 2")) << out;
  EXPECT_TRUE(has_line(out, "0,1 text nazwa")) << out;
}

// Twenty thousand rows of some width make the Book stream several megabytes: far beyond the
// small-stream limit and beyond what the header's own table of allocation sectors can map, so the
// compound file needs its extended chains. A sheet of this format holds 16 384 rows, so the list
// goes on in a second sheet that starts again with the column names.
TEST(XlsWriterTest, TwentyThousandRowsReadBackWhole) {
  IRV_LINUX_ONLY("odczyt przez python3-xlrd");
  test::TempDir dir;
  RowList list{"pozycja", "nazwa", "opis_1", "opis_2", "umorz", "z_dnia"};
  std::int64_t expected_sum = 0;
  const std::string long_text(100, 'a');
  for (int i = 0; i < 20000; ++i) {
    Money m = Money::from_grosze(i * 37 + 1);
    expected_sum += m.grosze();
    list.add_row({cell_int(i + 1), cell_text("Środek nr " + std::to_string(i + 1) + " " + long_text),
                  cell_text(long_text), cell_text(long_text), m, Date::ymd(2000, 1, 1).add_days(i)});
  }
  std::string file = (dir / "duzy.xls").string();
  ASSERT_TRUE(write_xls(file, list).ok());
  EXPECT_GT(std::filesystem::file_size(file), 7u * 1024 * 1024);

  std::string out = read_back(dir, file, "0:1,0:16383,1:0,1:1,1:3617", "4");
  const std::string expected[] = {"biff 50",
                                  "sheets 2",
                                  "sheet Arkusz1 16384 6",
                                  "sheet Arkusz1 (2) 3618 6",
                                  "1,1 text Środek nr 1 " + long_text,
                                  "1,5 date 2000.01.01",
                                  "16383,0 number 16383.0",
                                  "1:0,0 text pozycja",
                                  "1:0,4 text umorz",
                                  "1:1,0 number 16384.0",
                                  "1:3617,0 number 20000.0",
                                  "1:3617,1 text Środek nr 20000 " + long_text,
                                  "1:3617,4 number 7399.64",
                                  "1:3617,5 date 2054.10.03",
                                  "sum " + std::to_string(expected_sum)};
  for (const auto& line : expected) {
    EXPECT_TRUE(has_line(out, line)) << line << "\n---\n" << out.substr(0, 2000);
  }
}

TEST(XlsWriterTest, ReplacesAnExistingFileAndLeavesNoTemporaryFile) {
  test::TempDir dir;
  dir.write_file("stan_2024_03.xls", "stara zawartość, nie arkusz");
  std::string file = (dir / "stan_2024_03.xls").string();
  ASSERT_TRUE(write_xls(file, sample_list()).ok());
#ifdef _WIN32
  EXPECT_EQ(dir.read_file("stan_2024_03.xls"),
            compound_file_with_stream("Book", xls_book_stream(sample_list(), {}, "Arkusz1")));
#else
  EXPECT_TRUE(has_line(read_back(dir, file), "sheet Arkusz1 4 6"));
#endif
  EXPECT_TRUE(leftovers(dir).empty());
}

// The same bytes on every system (the ones the readers above take), also in a folder whose name
// has Polish letters, which on Windows reach the system only through the UTF-8 path helper.
TEST(XlsWriterTest, AFolderWithPolishLettersGetsTheSameWorkbook) {
  test::TempDir dir;
  const std::string folder = utf8_path(dir.path()) + "/Księgowość 2024";
  ASSERT_TRUE(std::filesystem::create_directory(fs_path(folder)));
  const std::string file = folder + "/stan_łąka.xls";
  ASSERT_TRUE(write_xls(file, sample_list()).ok());
  std::ifstream in(fs_path(file), std::ios::binary);
  ASSERT_TRUE(in.good());
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, compound_file_with_stream("Book", xls_book_stream(sample_list(), {}, "Arkusz1")));
  EXPECT_EQ(bytes.substr(0, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
}

TEST(XlsWriterTest, RefusesClearlyAndLeavesNothingBehind) {
  test::TempDir dir;
  dir.write_file("plik.txt", "zwykły plik");
  std::filesystem::create_directory(dir / "zajete.xls");
  std::filesystem::create_directory(dir / "zajete.xls" / "w_srodku");
  struct Case {
    std::string path;
    Cond cond;
    std::string detail_part;
  };
  const Case cases[] = {
      {(dir / "nie_ma" / "raport.xls").string(), Cond::not_found, "nie ma folderu"},
      {(dir / "plik.txt" / "raport.xls").string(), Cond::not_found, "nie jest folderem"},
      {(dir / "zajete.xls").string(), Cond::invalid_argument, "jest folder"},
      {(dir.str() + "/"), Cond::invalid_argument, "brak nazwy pliku"},
  };
  for (const auto& c : cases) {
    Status s = write_xls(c.path, sample_list());
    EXPECT_EQ(s.cond(), c.cond) << c.path << ": " << s.to_string();
    EXPECT_NE(s.context().find(c.path), std::string::npos) << s.to_string();
    EXPECT_NE(s.detail().find(c.detail_part), std::string::npos) << s.to_string();
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir / "zajete.xls" / "w_srodku"));
  EXPECT_TRUE(leftovers(dir).empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "nie_ma"));

  Status s = write_xls((dir / "zla_kolumna.xls").string(), sample_list(), {"pozycja", "nie_ma_takiej"});
  EXPECT_EQ(s.cond(), Cond::invalid_argument);
  EXPECT_NE(s.detail().find("nie_ma_takiej"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "zla_kolumna.xls"));
}

}  // namespace
}  // namespace irv
