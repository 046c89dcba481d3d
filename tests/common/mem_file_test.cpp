/*
 * Exercises the text format for saved variables: a header line with magic, version and kind, then
 * one "name = value" line per entry. Format and parse are tested in memory first, then through
 * files. Parsing is lenient about layout but strict about content, and gives either a complete
 * record or bad_format with the target untouched. Writing refuses a record that could not be read
 * back.
 */
#include "common/mem_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace irv {
namespace {

using test::TempDir;

// Holds every value type the tests write, with the awkward forms of each: quotes, control
// characters, empty text, a negative number, a fraction (12345 at scale 2 is 123.45) and an empty
// date.
MemRecord sample() {
  MemRecord r;
  r.kind = "PROBA";
  // The text ends in a backslash on purpose: written singly, it would escape the closing quote.
  r.set("tekst", MemValue::of_text("Zażółć \"gęślą\" jaźń \\ c:\\dekrety\\"));
  r.set("sterujace", MemValue::of_text(std::string("a\nb\tc\r\x01\x7f") + "\xb9\xea"));  // cp1250 bytes too
  r.set("pusty", MemValue::of_text(""));
  r.set("liczba", MemValue::of_int(-42));
  r.set("ulamek", MemValue::of_number(Decimal(12345, 2)));
  r.set("tak", MemValue::of_logical(true));
  r.set("nie", MemValue::of_logical(false));
  r.set("dzien", MemValue::of_date(Date::ymd(2024, 3, 14)));
  r.set("bez_daty", MemValue::of_date(Date()));
  return r;
}

TEST(MemFile, EveryValueComesBackAsWritten) {
  const MemRecord r = sample();
  const std::string text = format_mem(r);
  MemRecord back;
  ASSERT_TRUE(parse_mem(text, "PROBA", "PROBA.MEM", back).ok());
  EXPECT_EQ(back.kind, "PROBA");
  EXPECT_EQ(back.entries, r.entries);
  // The file reads as text: Polish letters as they are, stray bytes escaped.
  EXPECT_EQ(text.rfind("KELMOR-MEM 1 PROBA\n", 0), 0u);
  EXPECT_NE(text.find("tekst = \"Zażółć \\\"gęślą\\\" jaźń \\\\ c:\\\\dekrety\\\\\"\n"), std::string::npos);
  // B9 EA is not valid UTF-8, so these bytes are written as escapes and the file stays readable as
  // UTF-8 text.
  EXPECT_NE(text.find("\\xB9\\xEA"), std::string::npos);
  EXPECT_NE(text.find("dzien = {2024.03.14}"), std::string::npos);
  EXPECT_NE(text.find("tak = .T."), std::string::npos);
}

// Tolerated here are a byte order mark, CRLF mixed with LF, comments, blank lines, loose spacing
// and a last line without a break. Names match in any letter case, and logicals may be true or .f.
// as well as .T.
TEST(MemFile, AcceptsWhatAPersonMightWrite) {
  MemRecord r;
  Status s = parse_mem(
      "\xEF\xBB\xBFKELMOR-MEM 1 PROBA\r\n"
      "# komentarz\r\n"
      "\r\n"
      "  MM_Miesiac   =   7  \r\n"
      "flag=true\n"
      "other = .f.\n"
      "d = { 2023.12.31 }\n"
      "nieznana_zmienna = \"x\"",  // no final line break
      "PROBA", "PROBA.MEM", r);
  ASSERT_TRUE(s.ok()) << s.to_string();
  ASSERT_NE(r.find("mm_miesiac"), nullptr);
  EXPECT_EQ(r.find("MM_MIESIAC")->as_int(), 7);
  EXPECT_TRUE(r.find("flag")->logical);
  EXPECT_FALSE(r.find("other")->logical);
  EXPECT_EQ(r.find("d")->date, Date::ymd(2023, 12, 31));
  EXPECT_EQ(r.find("nieznana_zmienna")->text, "x");
}

// Each case should fail for the one reason it is named after. Because names ignore case, "a" and
// "A" count as the same variable given twice. The last case puts kMemMaxBytes characters inside
// the quotes, so header and quotes push it over the limit.
TEST(MemFile, RefusesWhatIsNotSuchAFile) {
  const std::string head = "KELMOR-MEM 1 PROBA\n";
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"garbage", "\x89PNG\r\n\x1a\n"},
      {"no header", "a = 1\n"},
      {"other kind", "KELMOR-MEM 1 INNY\na = 1\n"},
      {"future version", "KELMOR-MEM 2 PROBA\n"},
      {"header without kind", "KELMOR-MEM 1\n"},
      {"magic glued to more", "KELMOR-MEMX 1 PROBA\n"},
      {"no equals", head + "a 1\n"},
      {"bad name", head + "1a = 1\n"},
      {"empty value", head + "a =\n"},
      {"unterminated text", head + "a = \"abc\n"},
      {"text then more", head + "a = \"abc\" x\n"},
      {"unknown escape", head + "a = \"\\q\"\n"},
      {"short hex escape", head + "a = \"\\x4\"\n"},
      {"bare word", head + "a = tak\n"},
      {"number with comma", head + "a = 3,5\n"},
      {"number with point only", head + "a = 3.\n"},
      {"two numbers", head + "a = 1 2\n"},
      {"too many digits", head + "a = 1234567890123456789\n"},
      {"impossible date", head + "a = {2024.02.30}\n"},
      {"date other layout", head + "a = {14.03.2024}\n"},
      {"unclosed date", head + "a = {2024.03.14\n"},
      {"twice", head + "a = 1\nA = 2\n"},
      {"nul byte", head + std::string("a = \"x\0y\"\n", 11)},
      {"too large", head + "a = \"" + std::string(kMemMaxBytes, 'x') + "\"\n"},
  };
  for (const auto& c : cases) {
    MemRecord r;
    r.kind = "UNTOUCHED";
    Status s = parse_mem(c.text, "PROBA", "PROBA.MEM", r);
    EXPECT_EQ(s.cond(), Cond::bad_format) << c.what;
    // The message must name the file, as the Status is all the caller gets to show.
    EXPECT_NE(s.detail().find("PROBA.MEM"), std::string::npos) << c.what << ": " << s.detail();
    EXPECT_EQ(r.kind, "UNTOUCHED") << c.what;
  }
}

TEST(MemFile, WritesAtomicallyAndLeavesNoTemporaryFiles) {
  TempDir dir;
  const std::string path = (dir / "PROBA.MEM").string();
  ASSERT_TRUE(write_mem_file(path, sample()).ok());
  MemRecord second = sample();
  // Setting an existing name replaces its value. A second entry would make the write fail as a
  // duplicate.
  second.set("liczba", MemValue::of_int(7));
  ASSERT_TRUE(write_mem_file(path, second).ok());

  MemRecord back;
  ASSERT_TRUE(read_mem_file(path, "PROBA", back).ok());
  EXPECT_EQ(back.find("liczba")->as_int(), 7);
  // Counting directory entries catches a temporary file under whatever name: after two writes only
  // PROBA.MEM may remain.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST(MemFile, FailedWriteKeepsTheOldFileAndReportsIt) {
  TempDir dir;
  const std::string path = (dir / "PROBA.MEM").string();
  ASSERT_TRUE(write_mem_file(path, sample()).ok());
  // A folder that cannot exist: its parent is a plain file.
  dir.write_file("plik", "x");
  // "plik" is a regular file, so nothing can be created beneath it, whatever rights the test runs
  // with.
  Status s = write_mem_file((dir / "plik" / "PROBA.MEM").string(), sample());
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.context().find("PROBA.MEM"), std::string::npos);

  MemRecord back;
  ASSERT_TRUE(read_mem_file(path, "PROBA", back).ok());
  EXPECT_EQ(back.entries, sample().entries);
}

TEST(MemFile, WritesNothingThatCouldNotBeReadBack) {
  TempDir dir;
  const std::string path = (dir / "PROBA.MEM").string();
  MemRecord bad_kind = sample();
  bad_kind.kind = "proba mała";
  MemRecord bad_name = sample();
  // Pushed straight into entries to get a bad name into the record without going through set().
  bad_name.entries.push_back({"zła nazwa", MemValue::of_int(1)});
  MemRecord twice = sample();
  // Differs from the sample's "liczba" only in case, which the parser would refuse as a repeat.
  twice.entries.push_back({"LICZBA", MemValue::of_int(1)});
  for (const MemRecord* r : {&bad_kind, &bad_name, &twice}) {
    EXPECT_EQ(write_mem_file(path, *r).cond(), Cond::invalid_argument);
    // The record is checked before the disk is touched, so a refused write leaves no file, not
    // even an empty one.
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

TEST(MemFile, ReadingReportsMissingAndForeignFiles) {
  TempDir dir;
  MemRecord r;
  EXPECT_EQ(read_mem_file((dir / "BRAK.MEM").string(), "PROBA", r).cond(), Cond::not_found);
  std::filesystem::create_directory(dir / "FOLDER.MEM");
  // A folder does exist, so it counts as bad_format, not not_found.
  EXPECT_EQ(read_mem_file((dir / "FOLDER.MEM").string(), "PROBA", r).cond(), Cond::bad_format);
  // A file as the DOS edition saved its variables: binary, not ours.
  dir.write_file("DOS.MEM", std::string("MM_MIESIAC\0\0\0\0\0\xce", 17));
  EXPECT_EQ(read_mem_file((dir / "DOS.MEM").string(), "PROBA", r).cond(), Cond::bad_format);
}

// The value decides, not the scale: 1200 at scale 2 is 12.00 and gives 12, while 12.50 gives
// nullopt instead of being rounded. Text is not converted, even when it holds digits.
TEST(MemFile, WholeNumbersOnlyAsInt) {
  EXPECT_EQ(MemValue::of_number(Decimal(1200, 2)).as_int(), 12);
  EXPECT_EQ(MemValue::of_number(Decimal(1250, 2)).as_int(), std::nullopt);
  EXPECT_EQ(MemValue::of_text("12").as_int(), std::nullopt);
}

}  // namespace
}  // namespace irv
