// The import from the DOS edition over DOS tables written here byte by byte, with Latin-2 and
// Mazovia text: the three letter options, emptied passwords, values and dates carried by field
// name, the usual variants of the older files, and damaged files refused with nothing changed.
#include "data/dos_import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "common/codepage.h"

#include "common/paths.h"
#include "data/database.h"
#include "data/schema.h"
#include "engine/container.h"
#include "engine/dbf_table.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"

namespace irv::data {
namespace {

namespace fs = std::filesystem;

// ------------------------------------------------------------------ a DOS table writer

struct DosCol {
  std::string name;
  char type;
  // For 'C' columns the width may take two bytes, because bytes() puts its high byte where the
  // other types keep dec; dec of a 'C' column is therefore never written.
  int width;
  int dec = 0;
};

// Plain description of one table that a test fills, alters and turns into a file image with
// bytes(). Nothing is validated, so a test can also describe unusual layouts.
struct DosFile {
  unsigned char version = 0x03;
  std::vector<DosCol> cols;
  std::vector<std::vector<std::string>> rows;  // values as DOS bytes, padded here
  std::vector<bool> deleted;
  bool eof_byte = true;
  int extra_header = 0;       // padding between the descriptors' end and the records
  bool odd_reserved = false;  // garbage in the bytes that mean nothing to a reader

  // Builds the image in file order: 32-byte header, one 32-byte descriptor per column, the 0x0D
  // terminator, optional padding, the records and the optional 0x1A. The lengths are computed from
  // cols first, so columns added or removed by a test stay consistent with the header.
  std::string bytes() const {
    // Starts at 1 for the deletion mark in front of each record. The seven columns of dos_baza()
    // give 1+6+40+11+14+8+7+40 = 127 bytes, and their header is 32 + 32*7 + 1 = 257 bytes.
    int rec_len = 1;
    for (const auto& c : cols) rec_len += c.width;
    const int header_len = 32 + 32 * static_cast<int>(cols.size()) + 1 + extra_header;
    std::string h(32, '\0');
    h[0] = static_cast<char>(version);
    h[1] = 98;
    h[2] = 7;
    h[3] = 14;  // 1998.07.14
    const auto n = static_cast<std::uint32_t>(rows.size());
    // The count is stored low byte first and includes the rows marked as deleted, since those are
    // written out too.
    for (int i = 0; i < 4; ++i) h[4 + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    h[8] = static_cast<char>(header_len & 0xFF);
    h[9] = static_cast<char>(header_len >> 8);
    h[10] = static_cast<char>(rec_len & 0xFF);
    h[11] = static_cast<char>(rec_len >> 8);
    if (odd_reserved)
      for (int i = 12; i < 32; ++i) h[i] = static_cast<char>(0xA5 ^ i);
    for (const auto& c : cols) {
      // The zero fill ends the name with a NUL and leaves the unused descriptor bytes at zero.
      // Names must stay within ten characters, because the type goes into byte 11.
      std::string d(32, '\0');
      for (std::size_t i = 0; i < c.name.size(); ++i) d[i] = c.name[i];
      if (odd_reserved) d[c.name.size() + 1] = 'Q';  // after the NUL: ignored
      d[11] = c.type;
      d[16] = static_cast<char>(c.width & 0xFF);
      // Byte 17 has two meanings: the high byte of the width for 'C', the number of decimals for
      // the other types.
      d[17] = static_cast<char>(c.type == 'C' ? c.width >> 8 : c.dec);
      h += d;
    }
    h += '\x0D';
    h += std::string(static_cast<std::size_t>(extra_header), '\0');
    for (std::size_t r = 0; r < rows.size(); ++r) {
      // The deleted list may be shorter than rows, or empty; rows beyond its end count as live.
      h += (r < deleted.size() && deleted[r]) ? '*' : ' ';
      for (std::size_t c = 0; c < cols.size(); ++c) {
        // A row may have fewer cells than there are columns; the missing ones become blanks, so a
        // column can be appended without touching the rows.
        std::string v = c < rows[r].size() ? rows[r][c] : std::string();
        const auto w = static_cast<std::size_t>(cols[c].width);
        // Numbers are right-aligned: "1" in a width of 6 becomes five blanks and the digit. Other
        // types are padded on the right by the resize below, which also cuts a value that is too
        // long, so every record keeps the length given in the header.
        if (cols[c].type == 'N') v = std::string(w > v.size() ? w - v.size() : 0, ' ') + v;
        v.resize(w, ' ');
        h += v;
      }
    }
    if (eof_byte) h += '\x1A';
    return h;
  }
};

// "Wiśnia ąź" in the three code pages (DOS Latin-2 is code page 852).
const std::string kLatin2 = "Wi\x98nia \xA5\xAB";
const std::string kMazovia = "Wi\x9Enia \x86\xA6";
const std::string kWin1250 = "Wi\x9Cnia \xB9\x9F";

// Three records that cover the conversions: an ordinary one with the text under test in two
// columns, one marked as deleted, and one with a negative amount and a blank date. An import
// should therefore yield two records, with positions 1 and 3.
DosFile dos_baza(const std::string& text, unsigned char version = 0x03) {
  DosFile f;
  f.version = version;
  f.cols = {{"POZYCJA", 'N', 6}, {"NAZWA", 'C', 40},   {"KRST", 'C', 11},     {"WART_POCZ", 'N', 14, 2},
            {"Z_DNIA", 'D', 8},  {"DOS_POLE", 'C', 7}, {"PRODUCENT", 'C', 40}};
  f.rows = {{"1", text, "010-0101-01", "12345.67", "19990315", "inne", text},
            {"2", "usuniety", "", "1.00", "19990101", "", ""},
            {"3", "Tokarka", "491-0000-01", "-5.5", "        ", "", ""}};
  f.deleted = {false, true, false};
  // The memo column is added after the rows are filled, so bytes() writes ten blanks for it, which
  // means a memo field without any text.
  if (version == 0x83) f.cols.push_back({"NOTATKA", 'M', 10});
  return f;
}

// Both users have a password here, so finding the field blank after the import shows that it was
// emptied and not merely absent from the source.
DosFile dos_kody(const std::string& text) {
  DosFile f;
  f.cols = {{"KOD", 'C', 4}, {"IMIE", 'C', 12}, {"NAZWISKO", 'C', 25}, {"PASWORD", 'C', 12}, {"STATUS", 'N', 1}};
  f.rows = {{"ADAM", "Jan", text, "TAJNE", "1"}, {"EWA", "Ewa", "Nowak", "haslo", "2"}};
  return f;
}

// The rate has one decimal here, while the test expects it back at scale 2: "2.5" becomes 250
// hundredths.
DosFile dos_krst(const std::string& text) {
  DosFile f;
  f.cols = {{"KRST", 'C', 11}, {"NAZWA", 'C', 50}, {"STAWKA", 'N', 5, 1}};
  f.rows = {{"010-0101-01", text, "2.5"}};
  return f;
}

// One running program as the import sees it, with scripted answers and a recorded program end. The
// member m is declared last because its initialiser uses st, prompts and end, which must be
// constructed before it.
struct Station {
  explicit Station(const std::string& dir) : m{st, prompts, end, dir, {}, {}, nullptr} {}
  ProgramState st;
  test::ScriptedPrompts prompts;
  RecordingProgramEnd end;
  MaintEnv m;
};

class DosImportTest : public ::testing::Test {
 protected:
  // Replaces both folders with fresh ones, so a test may call it again to start over; assigning
  // the new TempDir objects destroys the previous ones.
  void SetUp() override {
    work = std::make_unique<test::TempDir>();
    dos = std::make_unique<test::TempDir>();
    ASSERT_TRUE(create_database(work->str()).ok());
  }
  void write_dos(const std::string& name, const DosFile& f) { dos->write_file(name, f.bytes()); }
  void write_standard_dos(const std::string& text) {
    write_dos("BAZA.DBF", dos_baza(text));
    write_dos("KODY.DBF", dos_kody(text));
    write_dos("KRST.DBF", dos_krst(text));
  }
  // A failed open is only a non-fatal failure and may leave the result null, so a caller that
  // could meet one should assert on the pointer before using it.
  std::unique_ptr<DbfTable> open(const std::string& table) {
    std::unique_ptr<DbfTable> t;
    Status s = DbfTable::open(table_path(work->str(), table), {}, t);
    EXPECT_TRUE(s.ok()) << s.to_string();
    return t;
  }
  // Joins the names and contents of the files into one string, so that comparing two snapshots
  // reveals a changed byte as well as an added or missing file.
  std::string folder_bytes() {
    std::string all;
    for (const auto& e : fs::directory_iterator(work->path()))
      all += e.path().filename().string() + ":" + work->read_file(e.path().filename().string());
    return all;
  }
  std::unique_ptr<test::TempDir> work, dos;
};

TEST_F(DosImportTest, EachLetterOptionGivesTheExpectedBytesAndValuesCarryOver) {
  struct Case {
    PlSource pl;
    std::string dos_text;
    std::string expected;  // table bytes of NAZWA after the import
  };
  // The two converting options must end in the same Windows-1250 bytes although the sources
  // differ; with none the Latin-2 bytes must arrive untouched.
  const std::vector<Case> cases{{PlSource::latin2, kLatin2, kWin1250},
                                {PlSource::mazovia, kMazovia, kWin1250},
                                {PlSource::none, kLatin2, kLatin2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.pl));
    // The framework has already run this once for the test; the repeated call gives each option an
    // empty working database, so records of the previous round cannot satisfy the checks.
    SetUp();
    write_standard_dos(c.dos_text);
    Station s(work->str());
    std::vector<std::string> tables_shown;
    bool busy = false;
    ImportView v;
    v.table = [&](std::string_view t) {
      if (!t.empty()) tables_shown.emplace_back(t);
    };
    v.busy = [&] { busy = true; };
    // The blanks around the folder name are deliberate: the import has to accept a path typed with
    // stray spaces.
    EXPECT_EQ(imp_irv_run(s.m, "  " + dos->str() + " ", c.pl, v), ImportOutcome::closed);
    EXPECT_TRUE(busy);
    // Compares order as well as content: each table is announced once, in the sequence of
    // imp_tables(). Empty announcements were filtered out by the callback.
    EXPECT_EQ(tables_shown, imp_tables());
    EXPECT_TRUE(s.prompts.questions().empty());  // the working BAZA was empty

    auto baza = open("BAZA");
    ASSERT_TRUE(baza);
    std::uint32_t n = 0;
    ASSERT_TRUE(baza->raw_count(n).ok());
    ASSERT_EQ(n, 2u);  // the marked DOS record stays behind
    Record a, b;
    ASSERT_TRUE(baza->read(1, a).ok());
    ASSERT_TRUE(baza->read(2, b).ok());
    // Read with raw() because the code page of the stored bytes is what is being tested; a decoded
    // text would not show the bytes themselves.
    EXPECT_EQ(rtrim(a.raw(baza->field_index("nazwa"))), c.expected);
    EXPECT_EQ(rtrim(a.raw(baza->field_index("producent"))), c.expected);
    EXPECT_EQ(a.integer(baza->field_index("pozycja")), 1);
    // Amounts are compared in grosze: 12345.67 is 1234567, and the -5.5 of the other record,
    // written with one decimal, is -550.
    EXPECT_EQ(a.money(baza->field_index("wart_pocz")), Money::from_grosze(1234567));
    EXPECT_EQ(a.date(baza->field_index("z_dnia")), Date::ymd(1999, 3, 15));
    EXPECT_EQ(a.text(baza->field_index("krst")), "010-0101-01");
    EXPECT_EQ(a.text(baza->field_index("opis_1")), "");
    EXPECT_EQ(b.integer(baza->field_index("pozycja")), 3);
    EXPECT_EQ(b.money(baza->field_index("wart_pocz")), Money::from_grosze(-550));
    EXPECT_TRUE(b.date(baza->field_index("z_dnia")).empty());
    // Tags rebuilt and found.
    EXPECT_EQ(baza->tag_count(), 6);
    ASSERT_TRUE(baza->set_order(1).ok());
    // The key is the position right-aligned to six characters, as in the field itself. Finding it
    // shows that the index was filled with the imported records and not just created.
    ASSERT_TRUE(baza->seek("     3").ok());
    EXPECT_TRUE(baza->found());
    EXPECT_TRUE(baza->validate().ok());

    auto kody = open("KODY");
    ASSERT_TRUE(kody->raw_count(n).ok());
    ASSERT_EQ(n, 2u);
    for (std::uint32_t r = 1; r <= n; ++r) {
      Record k;
      ASSERT_TRUE(kody->read(r, k).ok());
      EXPECT_EQ(k.text(kody->field_index("pasword")), "") << r;
    }
    Record k1;
    ASSERT_TRUE(kody->read(1, k1).ok());
    EXPECT_EQ(rtrim(k1.raw(kody->field_index("nazwisko"))), c.expected);
    EXPECT_EQ(k1.text(kody->field_index("kod")), "ADAM");

    auto krst = open("KRST");
    Record kr;
    ASSERT_TRUE(krst->read(1, kr).ok());
    EXPECT_EQ(rtrim(kr.raw(krst->field_index("nazwa"))), c.expected);
    EXPECT_EQ(kr.decimal(krst->field_index("stawka")), Decimal(250, 2));
    // Tables the DOS folder lacks come out empty.
    auto odp = open("ODPISY");
    ASSERT_TRUE(odp->raw_count(n).ok());
    EXPECT_EQ(n, 0u);
  }
}

TEST_F(DosImportTest, OlderFileVariantsAreRead) {
  struct Variant {
    const char* name;
    std::function<void(DosFile&)> make;
  };
  const std::vector<Variant> variants{
      {"dBASE III with memo flag and memo field", [](DosFile& f) { f = dos_baza(kLatin2, 0x83); }},
      {"FoxBASE version byte", [](DosFile& f) { f.version = 0x30; }},
      {"no end-of-file byte", [](DosFile& f) { f.eof_byte = false; }},
      {"padding after the descriptors", [](DosFile& f) { f.extra_header = 263; }},
      {"garbage in reserved header bytes", [](DosFile& f) { f.odd_reserved = true; }},
      {"field missing, extra field",
       [](DosFile& f) {
         // PRODUCENT is column 6 counted from zero, so the rows are cut to six cells before the
         // new column is added. Otherwise the "T" would land in an eighth cell, which bytes() does
         // not write.
         f.cols.erase(f.cols.begin() + 6);  // no PRODUCENT
         for (auto& r : f.rows) r.resize(6);
         f.cols.push_back({"ZBEDNE", 'L', 1});
         for (auto& r : f.rows) r.push_back("T");
       }},
  };
  for (const auto& v : variants) {
    SCOPED_TRACE(v.name);
    DosFile f = dos_baza(kLatin2);
    v.make(f);
    dos->write_file("BAZA.DBF", f.bytes());
    DosTable t;
    ASSERT_TRUE(read_dos_table((dos->path() / "BAZA.DBF").string(), t).ok());
    // Of the three records written, the one marked as deleted is not handed over by the reader,
    // whatever the variant.
    ASSERT_EQ(t.records.size(), 2u);
    const int nazwa = t.find("nazwa");
    ASSERT_GE(nazwa, 0);
    const DosField& fd = t.fields[static_cast<std::size_t>(nazwa)];
    // The value is cut out with the offset and width that the reader reports, so a descriptor
    // misread because of padding, garbage or a changed column set would show up as wrong text.
    EXPECT_EQ(rtrim(t.records[0].substr(static_cast<std::size_t>(fd.offset), static_cast<std::size_t>(fd.width))),
              kLatin2);
  }
}

TEST_F(DosImportTest, DamagedOrForeignBazaIsRefusedAndTheWorkingFolderStaysAsItWas) {
  // The sound image has 257 header bytes, three records of 127 and the end byte, 639 in all. Each
  // damaged copy changes one thing in it, so a refusal can be traced to that one check.
  const std::string sound = dos_baza(kLatin2).bytes();
  struct Bad {
    const char* name;
    std::string bytes;
  };
  std::string wrong_version = sound;
  wrong_version[0] = '\x02';
  std::string header_past_end = sound;
  // Gives a header length of 0x7FFF, or 32767, far beyond the 639 bytes of the file.
  header_past_end[8] = '\xFF';
  header_past_end[9] = '\x7F';
  std::string no_terminator = sound;
  // Offset 256 is the byte right after the seventh descriptor, where the 0x0D belongs; the first
  // record's deletion mark follows at 257.
  no_terminator[32 + 32 * 7] = 'X';
  std::string short_record = sound;
  // Declares records of 5 bytes although the columns need 127.
  short_record[10] = '\x05';
  short_record[11] = '\0';
  std::string bad_mark = sound;
  bad_mark[32 + 32 * 7 + 1] = 'Z';
  std::string garbled_name = sound;
  // Byte 33 is the second character of the first column's name, so a control character lands
  // inside POZYCJA.
  garbled_name[33] = '\x07';
  const std::vector<Bad> cases{
      {"empty file", ""},
      {"only part of the header", sound.substr(0, 20)},
      {"truncated in the middle of a record", sound.substr(0, sound.size() - 60)},
      {"unknown version", wrong_version},
      {"header length past the end", header_past_end},
      {"descriptors without terminator", no_terminator},
      {"record length below the fields", short_record},
      {"garbled deletion mark", bad_mark},
      {"garbled field name", garbled_name},
  };
  // Something to keep in the working folder.
  {
    // The block closes the table before the snapshot below is taken, so the bytes compared later
    // already include this record.
    std::unique_ptr<DbfTable> t;
    ASSERT_TRUE(DbfTable::open(table_path(work->str(), "BAZA"), {}, t).ok());
    Record r(t->layout_ptr());
    ASSERT_TRUE(r.set("pozycja", 77).ok());
    ASSERT_TRUE(t->append(r).ok());
  }
  const std::string before = folder_bytes();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dos->write_file("BAZA.DBF", c.bytes);
    DosTable t;
    EXPECT_EQ(read_dos_table((dos->path() / "BAZA.DBF").string(), t).cond(), Cond::bad_format);
    Station s(work->str());
    // Any question would be answered with yes, so the import cannot be stopping because of a
    // refusal by the user. That no question was recorded shows the source is checked before
    // replacing the data is even offered.
    s.prompts.default_answer = true;
    EXPECT_EQ(imp_irv_run(s.m, dos->str(), PlSource::latin2, {}), ImportOutcome::stays_open);
    EXPECT_EQ(s.prompts.last_message().title, kTitleDamagedSource);
    EXPECT_TRUE(s.prompts.questions().empty());
    EXPECT_EQ(folder_bytes(), before);
  }
}

TEST_F(DosImportTest, ChecksBeforeTheImport) {
  // Empty folder field.
  {
    Station s(work->str());
    // Starts with a value other than the expected one, so the empty string below proves that the
    // callback was really called.
    std::string question = "x";
    ImportView v;
    v.question = [&](std::string_view t) { question = t; };
    EXPECT_EQ(imp_irv_run(s.m, "   ", PlSource::latin2, v), ImportOutcome::closed);
    EXPECT_EQ(question, "");
    EXPECT_EQ(s.prompts.last_message().text, kMsgWrongFolder);
    EXPECT_EQ(s.prompts.last_message().title, kTitleWrongFolder);
  }
  // No BAZA.DBF in the DOS folder.
  {
    Station s(work->str());
    EXPECT_EQ(imp_irv_run(s.m, dos->str(), PlSource::latin2, {}), ImportOutcome::closed);
    EXPECT_EQ(s.prompts.last_message().text, std::string(kMsgNoBaza) + dos->str() + "\\BAZA.DBF");
  }
  write_standard_dos(kLatin2);
  // A working BAZA with records: the question; No leaves everything.
  {
    std::unique_ptr<DbfTable> t;
    ASSERT_TRUE(DbfTable::open(table_path(work->str(), "BAZA"), {}, t).ok());
    Record r(t->layout_ptr());
    ASSERT_TRUE(r.set("pozycja", 77).ok());
    ASSERT_TRUE(t->append(r).ok());
    ASSERT_TRUE(t->delete_record(1).ok());  // marked records count too
  }
  // Taken with the table closed and one marked record in it. The refusals that follow, by the user
  // and because of a held table, must both leave exactly these bytes.
  const std::string before = folder_bytes();
  {
    Station s(work->str());
    s.prompts.answer({false});
    EXPECT_EQ(imp_irv_run(s.m, dos->str(), PlSource::latin2, {}), ImportOutcome::stays_open);
    ASSERT_EQ(s.prompts.questions().size(), 1u);
    EXPECT_EQ(s.prompts.questions()[0].text, kMsgReplaceQuestion);
    EXPECT_EQ(s.prompts.questions()[0].title, kTitleReplaceQuestion);
    EXPECT_EQ(folder_bytes(), before);
  }
  // A working table held by another station: nothing changes.
  {
    std::unique_ptr<DbfTable> held;
    ASSERT_TRUE(DbfTable::open(table_path(work->str(), "OBROTY"), {}, held).ok());
    Station s(work->str());
    // The answer is yes, so the table held open is the only thing left that can stop the import.
    s.prompts.answer({true});
    EXPECT_EQ(imp_irv_run(s.m, dos->str(), PlSource::latin2, {}), ImportOutcome::stays_open);
    EXPECT_TRUE(s.prompts.has_message(skipped_table_text("OBROTY")));
    // The table is closed before the folder is read again for the comparison.
    held.reset();
    EXPECT_EQ(folder_bytes(), before);
  }
  // No working database at all.
  {
    test::TempDir empty;
    Station s(empty.str());
    EXPECT_EQ(imp_irv_run(s.m, dos->str(), PlSource::latin2, {}), ImportOutcome::stays_open);
    EXPECT_EQ(s.prompts.last_message().text, kMsgNoTarget);
    EXPECT_TRUE(fs::is_empty(empty.path()));
  }
  // Yes: the import runs and replaces the record.
  {
    Station s(work->str());
    s.prompts.answer({true});
    EXPECT_EQ(imp_irv_run(s.m, dos->str(), PlSource::latin2, {}), ImportOutcome::closed);
    auto baza = open("BAZA");
    std::uint32_t n = 0;
    ASSERT_TRUE(baza->raw_count(n).ok());
    // Two live DOS records stand in place of the single marked one, so the old content was
    // replaced and not added to.
    EXPECT_EQ(n, 2u);
  }
}

}  // namespace
}  // namespace irv::data
