// The table engine on one station: file layout (checked with python3-dbfread as well), typed
// fields, deletion and packing, tags and searching, damage recognition and repair, and the
// file-layer fault loops.
#include "engine/dbf_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>

#include "common/codepage.h"
#include "data/schema.h"
#include "engine/key_expr.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace irv::data {
namespace {

using test::TempDir;

// The tests read fields by position, counted from 0: 0 kod, 1 nazwa, 2 kwota, 3 ile, 4 dnia, 5
// czas, 6 status. Moving a field here silently changes what text(1) or integer(3) mean further
// down.
std::vector<FieldDef> small_fields() {
  return {{"kod", FieldType::character, 4, 0},   {"nazwa", FieldType::character, 20, 0},
          {"kwota", FieldType::numeric, 16, 2},  {"ile", FieldType::numeric, 6, 0},
          {"dnia", FieldType::date, 8, 0},       {"czas", FieldType::datetime, 8, 0},
          {"status", FieldType::character, 3, 0}};
}

// Orders are chosen by number from 1 in this sequence: 1 kod, 2 upper(nazwa), 3 str(ile,6), 4 the
// same key for status "AKT", 5 dtoc(dnia). str pads on the left to six characters, so that
// non-negative numbers compared as text sort by value: "     9" comes before "   100".
std::vector<TagDef> small_tags() {
  return {{"t_kod", "kod", ""},
          {"t_nazwa", "upper(nazwa)", ""},
          {"t_ile", "str(ile,6)", ""},
          {"t_akt", "str(ile,6)", "status=\"AKT\""},
          {"t_dnia", "dtoc(dnia)", ""}};
}

// The check is EXPECT because ASSERT can stand only in a function returning void. A failed open is
// therefore recorded and the caller still runs on, so a caller that wants to stop must test the
// pointer itself.
std::unique_ptr<DbfTable> open_table(const std::string& path, bool exclusive = false) {
  OpenOptions o;
  o.exclusive = exclusive;
  std::unique_ptr<DbfTable> t;
  Status s = DbfTable::open(path, o, t);
  EXPECT_TRUE(s.ok()) << s.to_string();
  return t;
}

// Works in two steps, a blank record first and its values afterwards, and returns the number of
// the new record. The date travels as text such as "2024.03.14"; an empty one leaves the date
// empty. The fields kwota and czas are not touched.
std::uint32_t add(DbfTable& t, const std::string& kod, const std::string& nazwa, int ile,
                  const std::string& status = "AKT", const std::string& dnia = "") {
  std::uint32_t r = 0;
  Status s = t.append_blank(&r);
  EXPECT_TRUE(s.ok()) << s.to_string();
  s = t.replace(r, {{"kod", kod}, {"nazwa", nazwa}, {"ile", ile}, {"status", status}, {"dnia", dnia}});
  EXPECT_TRUE(s.ok()) << s.to_string();
  return r;
}

// Record numbers of the table in its current order.
std::vector<std::uint32_t> walk(DbfTable& t) {
  // Walking moves the table's cursor and leaves it at EOF, so a test that needs a current record
  // afterwards has to position again. Deleted records are passed over by go_top and skip, not by
  // this loop.
  std::vector<std::uint32_t> out;
  Status s = t.go_top();
  EXPECT_TRUE(s.ok()) << s.to_string();
  while (!t.eof()) {
    out.push_back(t.recno());
    s = t.skip(1);
    EXPECT_TRUE(s.ok()) << s.to_string();
    // A damaged tag could lead round in a circle; the limit ends the walk with a list too long to
    // equal any expected one instead of hanging the test.
    if (out.size() > 100000) break;
  }
  return out;
}

// The script is wrapped in single quotes for the shell, so it must contain none itself; the
// scripts below use double quotes throughout. Error output is merged into the result, which makes
// a Python traceback appear in the failed comparison. The exit status is not looked at.
std::string run_python(const std::string& script) {
  std::string cmd = "/usr/bin/python3 -c '" + script + "' 2>&1";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return "popen failed";
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// Gives a test a new empty table with the fields and tags above, in a directory of its own. The
// table is created but not left open here: a test opens it shared or exclusive as it needs. A
// fatal failure in SetUp keeps the test body from running.
class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (dir_ / "TEST.DBF").string();
    CreateOptions c;
    c.tags = small_tags();
    Status s = DbfTable::create(path_, small_fields(), c);
    ASSERT_TRUE(s.ok()) << s.to_string();
  }
  TempDir dir_;
  std::string path_;
};

// ---------------------------------------------------------------------------- layout

TEST(DbfLayout, SchemaTablesHaveTheirRecordLengthsInTheFile) {
  TempDir dir;
  for (const auto& def : schema_tables()) {
    std::string p = (dir / (def.name + ".DBF")).string();
    CreateOptions c;
    c.tags = def.tags;
    Status s = DbfTable::create(p, def.fields, c);
    ASSERT_TRUE(s.ok()) << def.name << ": " << s.to_string();
    // The table is opened again from disk, so the length and the tag count compared below come
    // from the files and not from the definition that was passed to create.
    auto t = open_table(p);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->record_length(), def.record_length()) << def.name;
    EXPECT_EQ(t->tag_count(), static_cast<int>(def.tags.size())) << def.name;
    EXPECT_EQ(t->version_byte(), 0x30);
    EXPECT_EQ(t->codepage_byte(), 0xC8);
  }
  // The loop compares the file with the definition and would follow a change made to both. These
  // fixed lengths catch a field added, dropped or resized in the schema itself.
  EXPECT_EQ(find_table_def("BAZA")->record_length(), 1702);
  EXPECT_EQ(find_table_def("KRST")->record_length(), 124);
}

TEST(DbfLayout, FieldsAreFoundByNameWithoutRegardToCaseOrBlanks) {
  const RecordLayout l(small_fields());
  // Blanks around a name and letter case are ignored, but the rest must agree to the last
  // character: neither "il", a beginning of "ile", nor "ilee", which goes on past it, is taken for
  // field 3. A name not found gives -1.
  const std::pair<const char*, int> cases[] = {
      {"kod", 0},  {"KOD", 0},  {" Nazwa ", 1}, {"status", 6},
      {"CZAS", 5}, {"ile", 3},  {"il", -1},     {"ilee", -1},
      {"", -1},    {"   ", -1}, {"kwota_", -1}, {"a_name_much_longer_than_any_field_name_can_be", -1}};
  for (const auto& [name, index] : cases) EXPECT_EQ(l.find(name), index) << '"' << name << '"';
}

TEST(DbfLayout, CreateRefusesBadFieldLists) {
  TempDir dir;
  struct Case {
    const char* what;
    std::vector<FieldDef> fields;
    DbfVariant variant;
    bool ok;
  };
  // The limits show in the pairs: a name of 11 characters is refused, names differing only in case
  // count as the same, and a date must be 8 wide. Numeric 4 with 3 decimals fails because a digit,
  // the point and three decimals already need 5 characters. The same datetime field that the
  // standard variant takes is refused for dbase3.
  const std::vector<Case> cases = {
      {"plain", {{"a", FieldType::character, 10, 0}}, DbfVariant::standard, true},
      {"dbase3 with date", {{"a", FieldType::date, 8, 0}, {"n", FieldType::numeric, 16, 2}}, DbfVariant::dbase3, true},
      {"no fields", {}, DbfVariant::standard, false},
      {"empty name", {{"", FieldType::character, 10, 0}}, DbfVariant::standard, false},
      {"long name", {{"abcdefghijk", FieldType::character, 10, 0}}, DbfVariant::standard, false},
      {"twice", {{"a", FieldType::character, 1, 0}, {"A", FieldType::character, 1, 0}}, DbfVariant::standard, false},
      {"zero width", {{"a", FieldType::character, 0, 0}}, DbfVariant::standard, false},
      {"date width", {{"a", FieldType::date, 10, 0}}, DbfVariant::standard, false},
      {"decimals too many", {{"a", FieldType::numeric, 4, 3}}, DbfVariant::standard, false},
      {"numeric too wide", {{"a", FieldType::numeric, 21, 0}}, DbfVariant::standard, false},
      {"datetime in dbase3", {{"a", FieldType::datetime, 8, 0}}, DbfVariant::dbase3, false},
  };
  int k = 0;
  for (const auto& c : cases) {
    CreateOptions o;
    o.variant = c.variant;
    // A fresh file name for each case keeps Cond::exists from hiding the real reason of a refusal.
    // The first case, numbered T0, must stay one that succeeds, since the overwrite check after
    // the loop needs that file to exist.
    Status s = DbfTable::create((dir / ("T" + std::to_string(k++) + ".DBF")).string(), c.fields, o);
    EXPECT_EQ(s.ok(), c.ok) << c.what << ": " << s.to_string();
    if (!c.ok) {
      EXPECT_EQ(s.cond(), Cond::invalid_argument) << c.what;
    }
  }
  // An existing file is not overwritten unless asked.
  std::string p = (dir / "T0.DBF").string();
  EXPECT_EQ(DbfTable::create(p, {{"a", FieldType::character, 1, 0}}).cond(), Cond::exists);
  CreateOptions o;
  o.overwrite = true;
  EXPECT_TRUE(DbfTable::create(p, {{"a", FieldType::character, 1, 0}}, o).ok());
}

TEST_F(TableTest, PythonDbfreadReadsWhatWeWrite) {
  IRV_LINUX_ONLY("odczyt przez python3-dbfread");
  {
    // The inner block closes the table before Python opens the file. Three records are appended
    // and the third is deleted, which gives the "2 1" of live and deleted records in the expected
    // output.
    auto t = open_table(path_);
    std::uint32_t r = 0;
    ASSERT_TRUE(t->append_blank(&r).ok());
    ASSERT_TRUE(t->replace(r, {{"kod", std::string("ŁÓDŹ")},
                               {"nazwa", std::string("Żółć gęślą jaźń — za długa nazwa")},
                               {"kwota", Money::from_grosze(-123456)},
                               {"ile", 42},
                               {"dnia", Date::ymd(2024, 3, 14)},
                               {"czas", *DateTime::from_parts(2024, 3, 14, 8, 5, 30)}})
                    .ok());
    ASSERT_TRUE(t->append_blank(&r).ok());
    ASSERT_TRUE(t->append_blank(&r).ok());
    ASSERT_TRUE(t->delete_record(3).ok());
  }
  // The second record was never filled in: a blank number and a blank date must come out as None,
  // not as zero or as a date. For the first, -123456 grosze have to read as -1234.56, which checks
  // the sign, the point and the two decimals.
  std::string out = run_python(
      "import dbfread\n"
      "t = dbfread.DBF(\"" +
      path_ +
      "\", load=True)\n"
      "print(t.encoding, len(t.records), len(t.deleted))\n"
      "r = t.records[0]\n"
      "print(repr(r[\"KOD\"]), repr(r[\"NAZWA\"]), r[\"KWOTA\"], r[\"ILE\"], r[\"DNIA\"], r[\"CZAS\"])\n"
      "r = t.records[1]\n"
      "print(repr(r[\"KOD\"]), r[\"KWOTA\"], r[\"DNIA\"], r[\"CZAS\"])\n");
  // Cut to 20 bytes of Windows-1250, where every one of these letters is one byte.
  EXPECT_EQ(out,
            "cp1250 2 1\n"
            "'ŁÓDŹ' 'Żółć gęślą jaźń — za' -1234.56 42 2024-03-14 2024-03-14 08:05:30\n"
            "'' None None None\n")
      << out;
}

TEST(DbfLayout, Dbase3VariantReadByDbfread) {
  IRV_LINUX_ONLY("odczyt przez python3-dbfread");
  TempDir dir;
  std::string p = (dir / "ST240314.ULM").string();
  CreateOptions o;
  o.variant = DbfVariant::dbase3;
  ASSERT_TRUE(DbfTable::create(p,
                               {{"konto", FieldType::character, 15, 0},
                                {"kwota", FieldType::numeric, 16, 2},
                                {"z_dnia", FieldType::date, 8, 0}},
                               o)
                  .ok());
  {
    // Nothing tells open which variant to expect; it learns that from the file, and the version
    // byte checked here shows that the file was recognised as the older kind.
    auto t = open_table(p);
    EXPECT_EQ(t->version_byte(), 0x03);
    ASSERT_TRUE(t->append_blank().ok());
    ASSERT_TRUE(t->replace({{"konto", std::string("400-0001-ŚĆ")},
                            {"kwota", Money::from_grosze(99)},
                            {"z_dnia", Date::ymd(2024, 2, 29)}})
                    .ok());
  }
  std::string out = run_python(
      "import dbfread\n"
      "t = dbfread.DBF(\"" +
      p +
      "\", load=True)\n"
      "print(t.dbversion, t.encoding, [(f.name, f.type, f.length) for f in t.fields])\n"
      "print(list(t.records[0].values()))\n");
  EXPECT_EQ(out,
            "FoxBASE+/Dbase III plus, no memory cp1250 [('KONTO', 'C', 15), ('KWOTA', 'N', 16), ('Z_DNIA', 'D', 8)]\n"
            "['400-0001-ŚĆ', 0.99, datetime.date(2024, 2, 29)]\n")
      << out;
  // The reader above would forgive some header bytes, so the raw file is looked at as well. It
  // must end with 0x1A, the end-of-file mark after the last record.
  std::ifstream f(p, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x03);
  EXPECT_EQ(static_cast<unsigned char>(bytes[28]), 0x00);  // no index or memo promised
  EXPECT_EQ(static_cast<unsigned char>(bytes[29]), 0xC8);
  EXPECT_EQ(bytes.back(), 0x1A);
}

// ---------------------------------------------------------------------------- values

TEST(DbfValues, NumericEncodingTable) {
  struct Case {
    const char* value;
    int width, dec;
    const char* bytes;  // nullptr: too wide
  };
  // Numbers are rounded to the field's decimals first, half away from zero, and measured
  // afterwards. So 99.995 becomes 100.00, six characters for a width of 5, and is refused although
  // the digits before rounding looked short enough. The sign counts too: -99999 fills a width of 6
  // and -100000 no longer fits.
  const Case cases[] = {
      {"42", 6, 0, "    42"},
      {"-1234.56", 16, 2, "        -1234.56"},
      {"0.5", 5, 2, " 0.50"},
      {"2.675", 7, 2, "   2.68"},
      {"-2.675", 7, 2, "  -2.68"},
      {"999999", 6, 0, "999999"},
      {"1000000", 6, 0, nullptr},
      {"-99999", 6, 0, "-99999"},
      {"-100000", 6, 0, nullptr},
      {"99.995", 5, 2, nullptr},
      {"12345678901234.99", 16, 2, nullptr},
      {"1234567890123.99", 16, 2, "1234567890123.99"},
  };
  for (const auto& c : cases) {
    std::string out;
    Status s = encode_numeric(*Decimal::parse(c.value), c.width, c.dec, out);
    // A null text marks a value that must be refused, and the reason has to be too_wide; digits
    // are never cut off to make a number fit.
    if (c.bytes == nullptr) {
      EXPECT_EQ(s.cond(), Cond::too_wide) << c.value;
    } else {
      EXPECT_TRUE(s.ok()) << c.value;
      EXPECT_EQ(out, c.bytes) << c.value;
    }
  }
  // Reading: blanks are zero, rubbish is no number.
  EXPECT_EQ(*decode_numeric("      ", 2), Decimal(0, 2));
  // The scale of the result is the declared one, not that of the text: "-3.5" with 2 decimals is
  // -350 at scale 2. A blank inside the digits, as in " 1 234", makes the text no number at all.
  EXPECT_EQ(*decode_numeric("   -3.5", 2), Decimal(-350, 2));
  EXPECT_FALSE(decode_numeric("  12a4", 0).has_value());
  EXPECT_FALSE(decode_numeric("******", 0).has_value());
  EXPECT_FALSE(decode_numeric(" 1 234", 0).has_value());
  // More decimals declared than the digits can carry at that scale: no number, not an overflow.
  EXPECT_FALSE(decode_numeric("            19980210", 15).has_value());
  // With 15 decimals the text 1998 needs 4 + 15 = 19 digits and can still be held, while 19980210
  // would need 23. The pair pins the border between a value and a refusal.
  EXPECT_EQ(*decode_numeric("                1998", 15), Decimal(1998000000000000000, 15));
  EXPECT_EQ(*decode_numeric("      1.25", 3), Decimal(1250, 3));
  {
    auto layout = std::make_shared<RecordLayout>(std::vector<FieldDef>{{"n", FieldType::numeric, 20, 0}});
    Record r(layout);
    // Set_raw puts the text in the field without a number check, as a foreign file might hold it.
    // Turned into grosze, eighteen nines need 20 digits and money answers zero; fifteen nines need
    // 17 and come out exactly.
    ASSERT_TRUE(r.set_raw(0, "  999999999999999999").ok());
    EXPECT_EQ(r.money(0), Money());  // no room for the grosze
    ASSERT_TRUE(r.set_raw(0, "     999999999999999").ok());
    EXPECT_EQ(r.money(0), Money::from_grosze(99999999999999900));
  }
}

TEST(DbfValues, DatesAndDatetimes) {
  // Reading a date never reports an error. Blanks, a day that does not exist such as 30 February,
  // and a character that is no digit all give the empty date, so a caller cannot tell bad text
  // from a missing date.
  EXPECT_EQ(decode_date("20240314"), Date::ymd(2024, 3, 14));
  EXPECT_TRUE(decode_date("        ").empty());
  EXPECT_TRUE(decode_date("20240230").empty());
  EXPECT_TRUE(decode_date("2024031x").empty());
  char b[8];
  DateTime dt = *DateTime::from_parts(2000, 1, 1, 12, 0, 1);
  encode_datetime(dt, b);
  EXPECT_EQ(decode_datetime(std::string_view(b, 8)), dt);
  // Julian day 2451545 is 2000-01-01; 43 201 000 ms is 12:00:01.
  EXPECT_EQ(
      static_cast<unsigned char>(b[0]) | static_cast<unsigned char>(b[1]) << 8 | static_cast<unsigned char>(b[2]) << 16,
      2451545);
  // An empty moment is stored as eight zero bytes. In the other direction a day number far outside
  // the calendar reads as empty instead of producing some odd date.
  encode_datetime(DateTime(), b);
  EXPECT_EQ(std::string(b, 8), std::string(8, '\0'));
  EXPECT_TRUE(decode_datetime(std::string("\xff\xff\xff\xff\0\0\0\0", 8)).empty());
}

TEST_F(TableTest, TypedFieldsRoundTripAndRefuseWhatDoesNotFit) {
  auto t = open_table(path_);
  std::uint32_t r = add(*t, "A1", "Śruba", 7);
  ASSERT_TRUE(t->go(r).ok());
  EXPECT_EQ(t->current().text(1), "Śruba");
  EXPECT_EQ(t->current().integer(3), 7);
  // A number too wide changes nothing, not even the other fields of the same write.
  Status s = t->replace(r, {{"nazwa", std::string("Inna")}, {"ile", 1234567}});
  EXPECT_EQ(s.cond(), Cond::too_wide);
  // The name is valid and stands first in the list, but month 13 refuses the whole write. The
  // conditions differ by cause: too_wide for the number, invalid_argument for text that is no
  // date, not_found for an unknown field.
  s = t->replace(r, {{"nazwa", std::string("Inna")}, {"dnia", std::string("2024.13.01")}});
  EXPECT_EQ(s.cond(), Cond::invalid_argument);
  EXPECT_EQ(t->replace(r, {{"brak", 1}}).cond(), Cond::not_found);
  // The record is positioned on again before the comparison, so that a refused write cannot pass
  // unnoticed behind what the table held as current before.
  ASSERT_TRUE(t->go(r).ok());
  EXPECT_EQ(t->current().text(1), "Śruba");
  ASSERT_TRUE(t->replace(r, {{"kwota", *Decimal::parse("12.345")}}).ok());
  ASSERT_TRUE(t->go(r).ok());
  EXPECT_EQ(t->current().money(2), Money::from_grosze(1235));  // half away from zero
}

// ---------------------------------------------------------------------------- deletion, pack

TEST_F(TableTest, DeletedRecordsAreInvisibleUntilPackRemovesThem) {
  {
    // Two of six records are marked, so raw_count stays 6 while live_count falls to 4. The gaps
    // show in the numbers: deletion alone does not renumber, and the walk gives 1, 3, 4, 6 both in
    // file order and through a tag.
    auto t = open_table(path_);
    for (int i = 1; i <= 6; ++i) add(*t, "K" + std::to_string(i), "N" + std::to_string(i), i);
    ASSERT_TRUE(t->delete_record(2).ok());
    ASSERT_TRUE(t->delete_record(5).ok());
    std::uint32_t raw = 0, live = 0;
    ASSERT_TRUE(t->raw_count(raw).ok());
    ASSERT_TRUE(t->live_count(live).ok());
    EXPECT_EQ(raw, 6u);
    EXPECT_EQ(live, 4u);
    EXPECT_EQ(walk(*t), (std::vector<std::uint32_t>{1, 3, 4, 6}));
    ASSERT_TRUE(t->set_order(3).ok());
    EXPECT_EQ(walk(*t), (std::vector<std::uint32_t>{1, 3, 4, 6}));
    // A search through the tag must not stop at a deleted record: the key "     2" belongs to
    // record 2, which is marked, so the table goes to EOF. After recall the same search finds it,
    // and it is deleted once more to leave the state that pack is to clear.
    ASSERT_TRUE(t->seek("     2").ok());
    EXPECT_FALSE(t->found());
    EXPECT_TRUE(t->eof());
    EXPECT_EQ(t->go(2).cond(), Cond::not_found);
    ASSERT_TRUE(t->recall(2).ok());
    ASSERT_TRUE(t->seek("     2").ok());
    EXPECT_TRUE(t->found());
    ASSERT_TRUE(t->delete_record(2).ok());
    EXPECT_EQ(t->pack().cond(), Cond::in_use);  // shared: refused
  }
  // Packing renumbers records and therefore needs the table to itself; the shared handle was
  // closed at the end of the block above.
  auto t = open_table(path_, true);
  ASSERT_TRUE(t->pack().ok());
  std::uint32_t raw = 0;
  ASSERT_TRUE(t->raw_count(raw).ok());
  EXPECT_EQ(raw, 4u);
  std::vector<std::string> names;
  for (auto r : walk(*t)) {
    ASSERT_TRUE(t->go(r).ok());
    names.push_back(t->current().text(0));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"K1", "K3", "K4", "K6"}));
  ASSERT_TRUE(t->set_order(3).ok());
  // The record with ile 6 was number 6 and is number 4 after the pack. Finding it under its new
  // number proves that the tags were rewritten along with the records and do not point at old
  // places.
  ASSERT_TRUE(t->seek("     6").ok());
  EXPECT_TRUE(t->found());
  EXPECT_EQ(t->recno(), 4u);
  ASSERT_TRUE(t->validate().ok());
  // Zap empties the table, and the tags must still agree with it: validate is called again on a
  // table without records.
  ASSERT_TRUE(t->zap().ok());
  ASSERT_TRUE(t->raw_count(raw).ok());
  EXPECT_EQ(raw, 0u);
  EXPECT_TRUE(walk(*t).empty());
  ASSERT_TRUE(t->validate().ok());
}

// Appending many records at once: numbers, order, every tag (filtered ones too) as if appended one
// by one, a record with the deletion mark appended live, the records this station holds locked
// keeping their locks, and the refusals that change nothing.
TEST_F(TableTest, AppendingManyRecordsAtOnceKeepsEveryTag) {
  auto t = open_table(path_);
  for (int i = 1; i <= 3; ++i) add(*t, "A" + std::to_string(i), "Pierwszy " + std::to_string(i), 100 + i);
  ASSERT_TRUE(t->lock_record(5).ok());  // a number the batch will take, held by this station
  std::vector<Record> recs;
  // The values are chosen so that the tags disagree with one another: ile rises with i while the
  // number in nazwa falls from 299 to 0, and the status is "AKT" for every third record. Keys that
  // simply followed the order of appending would give a wrong walk.
  for (int i = 0; i < 300; ++i) {
    Record r(t->layout_ptr());
    ASSERT_TRUE(r.set(0, "B" + std::to_string(i % 10)).ok());
    ASSERT_TRUE(r.set(1, "Nazwa " + std::to_string(299 - i)).ok());
    ASSERT_TRUE(r.set(3, i).ok());
    ASSERT_TRUE(r.set(6, std::string(i % 3 == 0 ? "AKT" : "OLD")).ok());
    // This is the eighth of the batch and gets number 4 + 7 = 11. The live count of 303 below
    // shows that its mark was dropped, and reading record 11 finds its name, 299 - 7 = 292.
    if (i == 7) r.set_deleted(true);
    recs.push_back(std::move(r));
  }
  std::uint32_t first = 0;
  // The numbers of a batch run on without a gap, so the first one is enough to work out the rest.
  // Three records were there before, hence 4.
  ASSERT_TRUE(t->append_many(recs, &first).ok());
  EXPECT_EQ(first, 4u);
  std::uint32_t raw = 0, live = 0;
  ASSERT_TRUE(t->raw_count(raw).ok());
  ASSERT_TRUE(t->live_count(live).ok());
  EXPECT_EQ(raw, 303u);
  EXPECT_EQ(live, 303u);
  EXPECT_TRUE(t->holds_record(5));  // the station's own lock survives the batch's
  ASSERT_TRUE(t->validate().ok());
  Record r;
  ASSERT_TRUE(t->read(4 + 7, r).ok());
  EXPECT_EQ(r.text(1), "Nazwa 292");
  // Each tag walks every record it should, in its order.
  ASSERT_TRUE(t->set_order(3).ok());  // str(ile,6)
  std::vector<std::uint32_t> by_ile = walk(*t);
  ASSERT_EQ(by_ile.size(), 303u);
  EXPECT_EQ(by_ile.front(), 4u);      // ile 0
  EXPECT_EQ(by_ile.back(), 303u);     // ile 299
  // The batch's values 0 to 100 fill places 0 to 100. Value 101 occurs twice, in record 1 and in
  // batch record 4 + 101 = 105; with equal keys the lower record number comes first, so place 101
  // belongs to record 1.
  EXPECT_EQ(by_ile[101], 1u);         // ile 101, between the batch's 100 and 101
  ASSERT_TRUE(t->set_order(4).ok());  // the same for status "AKT" only
  // The three single records all have status "AKT", and of the 300 in the batch those with i = 0,
  // 3, ..., 297 do, which makes 100.
  EXPECT_EQ(walk(*t).size(), 3u + 100u);
  ASSERT_TRUE(t->set_order(2).ok());  // upper(nazwa)
  // The key is stored in capitals, so the text searched for must be in capitals too. Only the last
  // of the batch, i = 299, has the name "Nazwa 0", and its number is 4 + 299 = 303.
  ASSERT_TRUE(t->seek("NAZWA 0").ok());
  EXPECT_TRUE(t->found());
  EXPECT_EQ(t->recno(), 303u);

  // Nothing to append; a record of another table: refused, nothing written.
  ASSERT_TRUE(t->append_many({}, &first).ok());
  // Records are numbered from 1, so 0 can stand for "nothing was appended" in a call that itself
  // succeeds.
  EXPECT_EQ(first, 0u);
  std::vector<FieldDef> other_fields = {{"x", FieldType::character, 3, 0}};
  std::vector<Record> wrong = {Record(std::make_shared<RecordLayout>(other_fields))};
  EXPECT_EQ(t->append_many(wrong).cond(), Cond::invalid_argument);
  ASSERT_TRUE(t->raw_count(raw).ok());
  EXPECT_EQ(raw, 303u);
  ASSERT_TRUE(t->validate().ok());
}

// Writing many records at once: keys moved in every tag, the current record reloaded, a record
// listed twice, and the refusals that write nothing.
TEST_F(TableTest, ReplacingManyRecordsAtOnceMovesTheirKeys) {
  auto t = open_table(path_);
  for (int i = 1; i <= 50; ++i) add(*t, "K" + std::to_string(i), "N" + std::to_string(i), i, "AKT");
  // The cursor is put on a record that the list is going to change; without that the check of the
  // reloaded current record would prove nothing.
  ASSERT_TRUE(t->go(10).ok());
  std::vector<RecordChanges> list;
  // The odd records get values that fall as their numbers rise, 999 for record 1 down to 951 for
  // record 49, so their order in the tag is turned round and not merely shifted.
  for (std::uint32_t r = 1; r <= 50; r += 2) list.push_back({r, {{"ile", static_cast<int>(1000 - r)}}});
  list.push_back({10, {{"status", std::string("OLD")}, {"kwota", Money::from_grosze(999)}}});
  // Record 10 is listed a second time with a different field. Both entries must take effect: the
  // later one may not start from the record as it was before the first and so undo its status.
  list.push_back({10, {{"nazwa", std::string("Drugi raz")}}});
  ASSERT_TRUE(t->replace_many(list).ok());
  EXPECT_EQ(t->current().text(1), "Drugi raz");  // the current record reloaded
  EXPECT_EQ(t->current().text(6), "OLD");
  ASSERT_TRUE(t->validate().ok());
  ASSERT_TRUE(t->set_order(3).ok());  // str(ile,6): the odd records now after the even ones
  const std::vector<std::uint32_t> order = walk(*t);
  ASSERT_EQ(order.size(), 50u);
  // The 25 even records keep ile 2 to 50 and take places 0 to 24. The odd ones follow by value, so
  // record 49 with 951 comes first among them and record 1 with 999 comes last.
  EXPECT_EQ(order.front(), 2u);
  EXPECT_EQ(order[24], 50u);
  EXPECT_EQ(order[25], 49u);          // ile 951
  EXPECT_EQ(order.back(), 1u);        // ile 999
  ASSERT_TRUE(t->set_order(4).ok());  // status "AKT" only
  // Record 10 changed its status to "OLD" and must have left the filtered tag, although its ile,
  // the key of that tag, was not changed.
  EXPECT_EQ(walk(*t).size(), 49u);

  // A run of consecutive records, read and written in one piece, keys of the code tag moved.
  list.clear();
  for (std::uint32_t r = 20; r <= 45; ++r) list.push_back({r, {{"kod", "Z" + std::to_string(r)}}});
  ASSERT_TRUE(t->replace_many(list).ok());
  ASSERT_TRUE(t->validate().ok());
  ASSERT_TRUE(t->set_order(1).ok());
  // The first record of the run, one from its middle and the last are tried. The new key must be
  // there and the old one gone; an old key left behind would lead a search to a record that no
  // longer has that code.
  for (std::uint32_t r : {20u, 33u, 45u}) {
    ASSERT_TRUE(t->seek("Z" + std::to_string(r)).ok());
    EXPECT_TRUE(t->found());
    EXPECT_EQ(t->recno(), r);
    ASSERT_TRUE(t->seek("K" + std::to_string(r)).ok());
    EXPECT_FALSE(t->found());
  }
  Record r46;
  // Records 19 and 46 lie just outside the run that was written in one piece. Their unchanged
  // codes show that the write did not spill over either edge.
  ASSERT_TRUE(t->read(46, r46).ok());
  EXPECT_EQ(r46.text(0), "K46");
  ASSERT_TRUE(t->read(19, r46).ok());
  EXPECT_EQ(r46.text(0), "K19");

  // An unknown field, a value too wide, a record beyond the table: refused, nothing written.
  const std::vector<std::vector<RecordChanges>> bad = {
      {{1, {{"ile", 5}}}, {2, {{"brak", 5}}}},
      {{1, {{"ile", 5}}}, {2, {{"ile", 12345678}}}},
      {{1, {{"ile", 5}}}, {51, {{"ile", 5}}}},
      {{0, {{"ile", 5}}}},
  };
  // Three of the lists begin with a change to record 1 that would be valid alone. Its ile must
  // still be 999 after the refusal, so the whole list has to be checked before the first byte is
  // written. Record 51 is one past the end, and 0 is below the first number.
  for (const auto& b : bad) {
    const Status s = t->replace_many(b);
    EXPECT_FALSE(s.ok());
    Record r;
    ASSERT_TRUE(t->read(1, r).ok());
    EXPECT_EQ(r.integer(3), 999);
  }
  EXPECT_TRUE(t->replace_many({}).ok());
  EXPECT_TRUE(t->validate().ok());
}

// Reading in chunks: records across several chunks, deleted ones skipped, the callback's own writes,
// its failure ending the scan.
TEST(DbfScan, HandsOnEveryLiveRecordInOrderAcrossChunks) {
  TempDir dir;
  const std::string path = (dir / "WIDE.DBF").string();
  std::vector<FieldDef> fields = {{"nr", FieldType::numeric, 6, 0}};
  for (int i = 0; i < 4; ++i) fields.push_back({"t" + std::to_string(i), FieldType::character, 254, 0});
  CreateOptions c;
  c.tags = {{"t_nr", "str(nr,6)", ""}};
  ASSERT_TRUE(DbfTable::create(path, fields, c).ok());
  auto t = open_table(path);
  // A record takes 1 + 6 + 4 * 254 = 1023 bytes, the first being the deletion mark, so this count
  // spreads the table over about three chunks. A smaller one would leave the passage from chunk to
  // chunk untested.
  constexpr std::uint32_t kCount = 2600;  // about 1000 records of this width fill one chunk
  for (std::uint32_t i = 1; i <= kCount; ++i) {
    std::uint32_t r = 0;
    ASSERT_TRUE(t->append_blank(&r).ok());
    ASSERT_TRUE(t->replace(r, {{"nr", static_cast<int>(i)}, {"t3", "R" + std::to_string(i)}}).ok());
  }
  // The deleted records are the first, the last and two neighbours further in: the places where a
  // reader that steps from record to record could start wrongly, run over the end or skip one too
  // few.
  for (std::uint32_t gone : {1u, 1030u, 1031u, kCount}) ASSERT_TRUE(t->delete_record(gone).ok());

  std::vector<std::uint32_t> seen;
  bool texts_match = true;
  Status s = t->scan([&](std::uint32_t recno, const Record& r) {
    seen.push_back(recno);
    // Field 4 is t3, since nr takes position 0. Its text carries the record's number, which ties
    // the content handed over to the number handed over with it; a chunk read from the wrong
    // offset would break that.
    texts_match = texts_match && r.text(4) == "R" + std::to_string(recno);
    // A write of the callback's own to a record further on does not disturb the scan.
    if (recno == 5) return t->replace(2000, {{"t0", "zmieniony"}});
    return Status::Ok();
  });
  ASSERT_TRUE(s.ok()) << s.to_string();
  EXPECT_TRUE(texts_match);
  ASSERT_EQ(seen.size(), kCount - 4);
  EXPECT_EQ(seen.front(), 2u);
  EXPECT_EQ(seen.back(), kCount - 1);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1030u), 0);
  Record r;
  ASSERT_TRUE(t->read(2000, r).ok());
  EXPECT_EQ(r.text(1), "zmieniony");

  int calls = 0;
  s = t->scan([&](std::uint32_t recno, const Record&) {
    ++calls;
    // A status other than ok returned by the callback ends the scan and comes back as the scan's
    // own result. Records 2 to 1500 are 1499, less the two deleted ones, which makes 1497 calls,
    // the failing one included.
    return recno == 1500 ? Status::Error(Cond::invalid_argument, "test", "stop") : Status::Ok();
  });
  EXPECT_EQ(s.cond(), Cond::invalid_argument);
  EXPECT_EQ(calls, 1499 - 1 - 2 + 1);  // records 2..1500 without 1030 and 1031
}

// ---------------------------------------------------------------------------- tags

TEST_F(TableTest, OrdersSeekAndFilters) {
  auto t = open_table(path_);
  add(*t, "B", "żaba", 100, "AKT", "2024.03.14");   // 1
  add(*t, "A", "Zebra", 9, "OLD", "");              // 2
  add(*t, "C", "ąbel", 42, "AKT", "2023.12.31");    // 3
  add(*t, "A", "antek", 42, "AKTX", "2024.01.01");  // 4: equal key to 3 -> after it
  // kod: A(2) A(4) B(1) C(3)
  ASSERT_TRUE(t->set_order(1).ok());
  EXPECT_EQ(walk(*t), (std::vector<std::uint32_t>{2, 4, 1, 3}));
  // str(ile,6): 9, 42, 42, 100 - numbers sort by value, equal keys in record order
  ASSERT_TRUE(t->set_order(3).ok());
  EXPECT_EQ(walk(*t), (std::vector<std::uint32_t>{2, 3, 4, 1}));
  t->set_descending(true);
  // Descending order is the exact mirror of the ascending one, down to equal keys: records 3 and 4
  // share the value 42 and now come as 4, 3.
  EXPECT_EQ(walk(*t), (std::vector<std::uint32_t>{1, 4, 3, 2}));
  t->set_descending(false);
  // Filter status="AKT" compares as far as "AKT" reaches: "AKTX" is in, "OLD" is out.
  ASSERT_TRUE(t->set_order(4).ok());
  EXPECT_EQ(walk(*t), (std::vector<std::uint32_t>{3, 4, 1}));
  // upper(nazwa) with Polish letters, Windows-1250 byte order: A < Z < ¥(Ą) < ¯(Ż)
  ASSERT_TRUE(t->set_order(2).ok());
  EXPECT_EQ(walk(*t), (std::vector<std::uint32_t>{4, 2, 3, 1}));
  // Seek compares with the bytes of the stored key and does no conversion of its own, so the text
  // has to be brought to Windows-1250 and to capitals, as upper(nazwa) stored it.
  ASSERT_TRUE(t->seek(utf8_to_cp1250("ŻA")).ok());
  EXPECT_TRUE(t->found());
  EXPECT_EQ(t->recno(), 1u);
  // dtoc: empty first.
  ASSERT_TRUE(t->set_order(5).ok());
  EXPECT_EQ(walk(*t), (std::vector<std::uint32_t>{2, 3, 4, 1}));
  // The search text may be shorter than the key. "2024." is the beginning of two dates, and the
  // table stops at the earlier one, 2024.01.01 in record 4.
  ASSERT_TRUE(t->seek("2024.").ok());
  EXPECT_EQ(t->recno(), 4u);
  // A prefix finds the first of its group; a miss leaves the table at EOF.
  ASSERT_TRUE(t->set_order(3).ok());
  ASSERT_TRUE(t->seek("    42").ok());
  EXPECT_TRUE(t->found());
  EXPECT_EQ(t->recno(), 3u);
  ASSERT_TRUE(t->skip().ok());
  EXPECT_EQ(t->recno(), 4u);
  ASSERT_TRUE(t->seek("    43").ok());
  EXPECT_FALSE(t->found());
  EXPECT_TRUE(t->eof());
  ASSERT_TRUE(t->skip(-1).ok());
  EXPECT_EQ(t->recno(), 1u);  // from EOF back to the last of the order
  ASSERT_TRUE(t->go_top().ok());
  // Stepping back from the first record sets bof but leaves the cursor on that record, so recno is
  // still 2, the one with the lowest ile.
  ASSERT_TRUE(t->skip(-1).ok());
  EXPECT_TRUE(t->bof());
  EXPECT_EQ(t->recno(), 2u);
  // A key change moves the record in the order.
  ASSERT_TRUE(t->replace(2, {{"ile", 500}}).ok());
  EXPECT_EQ(walk(*t), (std::vector<std::uint32_t>{3, 4, 1, 2}));
  // An order that does not exist is refused and the former one stays in force. The tag number
  // below is found by a name in capitals, so letter case does not matter for tags either.
  EXPECT_EQ(t->set_order(9).cond(), Cond::not_found);
  EXPECT_EQ(t->order(), 3);
  EXPECT_EQ(t->tag_number("T_AKT"), 4);
  EXPECT_EQ(t->tag(4).filter, "status=\"AKT\"");
}

TEST_F(TableTest, ScanByKeyPrefixInTagOrder) {
  auto t = open_table(path_);
  add(*t, "A", "jeden", 42);          // 1
  add(*t, "B", "dwa", 7);             // 2
  add(*t, "C", "trzy", 42);           // 3
  add(*t, "D", "cztery", 42, "OLD");  // 4
  add(*t, "E", "pięć", 420);          // 5
  add(*t, "F", "sześć", 42);          // 6
  ASSERT_TRUE(t->delete_record(3).ok());
  ASSERT_TRUE(t->set_order(1).ok());
  // Order 1 and record 2 are set so that the check after the scans has something to compare with;
  // the scans go through other tags and other records.
  ASSERT_TRUE(t->go(2).ok());
  auto keyed = [&](int tag, const std::string& prefix) {
    std::vector<std::uint32_t> seen;
    Status s = t->scan_key(tag, prefix, [&](std::uint32_t recno, const Record& r) {
      // All codes here are one letter, so this shows that the callback is given a loaded record
      // and not just its number.
      EXPECT_EQ(r.text(0).size(), 1u);
      seen.push_back(recno);
      return Status::Ok();
    });
    EXPECT_TRUE(s.ok()) << s.to_string();
    return seen;
  };
  // str(ile,6): the whole key "    42" and not "   420"; the deleted record left out.
  EXPECT_EQ(keyed(3, "    42"), (std::vector<std::uint32_t>{1, 4, 6}));
  EXPECT_EQ(keyed(3, "   42"), (std::vector<std::uint32_t>{5}));
  EXPECT_TRUE(keyed(3, "    43").empty());
  // A filtered tag holds only what its filter lets in.
  EXPECT_EQ(keyed(4, ""), (std::vector<std::uint32_t>{2, 1, 6, 5}));
  // The cursor stays where it was.
  EXPECT_EQ(t->order(), 1);
  EXPECT_EQ(t->recno(), 2u);
  // Malformed: a tag that does not exist, a prefix longer than the key.
  EXPECT_EQ(t->scan_key(9, "x", [](std::uint32_t, const Record&) { return Status::Ok(); }).cond(),
            Cond::invalid_argument);
  // A prefix longer than the six characters of the key can match nothing. That is an empty result
  // with status ok, unlike the missing tag, which is an error.
  EXPECT_TRUE(keyed(3, std::string(50, ' ')).empty());
  int calls = 0;
  // Three records match, but the callback gives up at the first one. Its condition must reach the
  // caller unchanged and no further record may be handed over.
  EXPECT_EQ(t->scan_key(3, "    42",
                        [&](std::uint32_t, const Record&) {
                          ++calls;
                          return Status::Error(Cond::cancelled, "test");
                        })
                .cond(),
            Cond::cancelled);
  EXPECT_EQ(calls, 1);
}

TEST_F(TableTest, ManyRecordsSplitPagesAndStayInOrder) {
  auto t = open_table(path_);
  // Keys in a scrambled order; several pages per tag.
  const int n = 3000;
  for (int i = 0; i < n; ++i) {
    // 7919 and 3000 have no common divisor, so v takes each value from 0 to 2999 once, in
    // scattered order. Dividing by 3 gives each ile from 0 to 999 to three records, which puts
    // groups of equal keys into the tag as it grows.
    int v = (i * 7919) % n;
    Record r(t->layout_ptr());
    ASSERT_TRUE(r.set("ile", v / 3).ok());
    ASSERT_TRUE(r.set("kod", std::to_string(v % 10)).ok());
    ASSERT_TRUE(r.set("nazwa", "n" + std::to_string(v)).ok());
    ASSERT_TRUE(t->append(r).ok());
  }
  // Records 1, 4, ..., 2998 go, 1000 in all, which leaves 2000. They are the ones whose v is a
  // multiple of 3, for instance record 1 with v = 0, so each ile loses one of its three records
  // and can still be found below.
  for (int i = 1; i <= n; i += 3) ASSERT_TRUE(t->delete_record(static_cast<std::uint32_t>(i)).ok());
  ASSERT_TRUE(t->set_order(3).ok());
  std::vector<std::uint32_t> got = walk(*t);
  ASSERT_EQ(got.size(), static_cast<std::size_t>(n - (n + 2) / 3));
  std::string prev_key;
  std::uint32_t prev_rec = 0;
  for (auto r : got) {
    ASSERT_TRUE(t->go(r).ok());
    std::string k(t->current().raw(3));
    // The raw field is the same six characters as the key str(ile,6). Keys may not fall, and among
    // equal keys the record number must rise; a record handed out twice in a row would fail this
    // as well.
    ASSERT_TRUE(k > prev_key || (k == prev_key && r > prev_rec)) << r;
    prev_key = k;
    prev_rec = r;
  }
  // Every value can be found by its key.
  for (int v = 0; v < n / 3; v += 37) {
    char key[8];
    std::snprintf(key, sizeof key, "%6d", v);
    ASSERT_TRUE(t->seek(key).ok());
    ASSERT_TRUE(t->found()) << v;
    EXPECT_EQ(t->current().integer(3), v);
  }
  // Rebuilding gives the same order.
  t.reset();
  // The exclusive open can succeed only after the shared handle is gone, hence the reset. The walk
  // saved from the tags that grew record by record is then compared with the one from tags built
  // in one go.
  auto x = open_table(path_, true);
  ASSERT_TRUE(x->rebuild_tags().ok());
  ASSERT_TRUE(x->set_order(3).ok());
  EXPECT_EQ(walk(*x), got);
  ASSERT_TRUE(x->validate().ok());
}

// ---------------------------------------------------------------------------- expressions

// Arithmetic of key and filter expressions that leaves the range of numbers is a condition, as a
// damaged or crafted index may ask for it; it never wraps.
TEST(KeyExprTest, ArithmeticOutOfRangeIsACondition) {
  std::vector<FieldDef> f = {{"n", FieldType::numeric, 20, 0}, {"d", FieldType::date, 8, 0}};
  RecordLayout fl(f);
  Record r(std::make_shared<RecordLayout>(f));
  // Eighteen nines are close to the limit of a signed 64-bit number, about 9.22e18: nine of them
  // added together still fit, the tenth does not. That is why the first expression has exactly ten
  // terms.
  ASSERT_TRUE(r.set("n", Decimal(999999999999999999LL, 0)).ok());
  ASSERT_TRUE(r.set("d", *Date::from_ymd(2024, 3, 14)).ok());
  const char* out_of_range[] = {"n+n+n+n+n+n+n+n+n+n",
                                "n*n",
                                "-n-n-n-n-n-n-n-n-n-n",
                                "n/0.0000001",
                                "str(n*5/0.5,20)",
                                "d+n",
                                "999999999999999999*999999999999999999",
                                "0-n-999999999999999999-n-n-n-n-n-n-n-n",
                                "round(n,5)",
                                "abs(-n-n-n-n-n-n-n-n-n-n)"};
  for (const char* e : out_of_range) {
    KeyExpr x;
    // These expressions are well formed, so parsing must succeed; the range can be judged only
    // with the values of a record, when the expression is evaluated.
    ASSERT_TRUE(KeyExpr::parse(e, fl, x).ok()) << e;
    ExprValue v;
    const Status s = x.eval(r.bytes(), v);
    EXPECT_EQ(s.cond(), Cond::invalid_argument) << e << " " << s.to_string();
    EXPECT_NE(s.detail().find("poza zakresem"), std::string::npos) << e << " " << s.to_string();
  }
  // Nesting or length that would exhaust the stack is refused when parsed.
  std::string deep = std::string(200, '(') + "n" + std::string(200, ')');
  std::string longer = "n";
  for (int i = 0; i < 1500; ++i) longer += "+1";
  for (const std::string& e : {deep, std::string(200, '-') + "n", longer}) {
    KeyExpr x;
    const Status s = KeyExpr::parse(e, fl, x);
    EXPECT_EQ(s.cond(), Cond::invalid_argument);
    EXPECT_NE(s.detail().find("zbyt złożone"), std::string::npos) << s.to_string();
  }
  // These stay just inside the limits. Dividing n by a million million gives 999999.999999999999,
  // which str rounds to 1000000. A number too wide for str is no error but a row of asterisks: 18
  // digits, the point and 10 decimals do not go into 20. Thirty days after 14 March is 13 April.
  const std::pair<const char*, const char*> fine[] = {{"str(n-n+1,5)", "    1"},
                                                      {"str(n/1000000000000,12)", "     1000000"},
                                                      {"str(n,3)", "***"},
                                                      {"str(n,20,10)", "********************"},
                                                      {"dtos(d+30)", "20240413"}};
  for (const auto& [e, want] : fine) {
    KeyExpr x;
    ASSERT_TRUE(KeyExpr::parse(e, fl, x).ok()) << e;
    std::string k;
    const Status s = x.eval_key(r.bytes(), k);
    ASSERT_TRUE(s.ok()) << e << " " << s.to_string();
    EXPECT_EQ(k, want) << e;
  }
}

TEST(KeyExprTest, SchemaKeysAndFilters) {
  const TableDef* baza = find_table_def("BAZA");
  RecordLayout layout(baza->fields);
  auto lp = std::make_shared<RecordLayout>(baza->fields);
  Record r(lp);
  ASSERT_TRUE(r.set("pozycja", 42).ok());
  ASSERT_TRUE(r.set("krst", std::string("491-0000-00")).ok());
  ASSERT_TRUE(r.set("dzial", std::string("ADM")).ok());
  ASSERT_TRUE(r.set("numer", std::string("INW/7")).ok());
  ASSERT_TRUE(r.set("nazwa", std::string("żółta łódź")).ok());
  // Text in a key keeps its full field width, trailing blanks included, which makes the keys of a
  // tag equally long. A tag added to the schema without an entry here is compared with an empty
  // text and fails, so the table has to grow with the schema.
  std::map<std::string, std::string> want = {
      {"baza1", "    42"},
      {"baza2", "491-0000-00INW/7          "},
      {"baza3", "ADM INW/7          "},
      {"baza4", "INW/7          "},
      {"baza5", "4ADINW/7          "},
      {"baza6", utf8_to_cp1250("ŻÓŁTA ŁÓDŹ") + std::string(40, ' ')},
  };
  for (const auto& tag : baza->tags) {
    KeyExpr e;
    ASSERT_TRUE(KeyExpr::parse(tag.key, layout, e).ok()) << tag.key;
    std::string k;
    ASSERT_TRUE(e.eval_key(r.bytes(), k).ok());
    EXPECT_EQ(k, want[tag.name]) << tag.name;
  }
  const TableDef* odp = find_table_def("ODPISY");
  RecordLayout ol(odp->fields);
  Record o(std::make_shared<RecordLayout>(odp->fields));
  ASSERT_TRUE(o.set("pozycja", 7).ok());
  ASSERT_TRUE(o.set("rok", 2024).ok());
  ASSERT_TRUE(o.set("miesiac", 3).ok());
  KeyExpr e;
  ASSERT_TRUE(KeyExpr::parse(odp->tags[0].key, ol, e).ok());
  std::string k;
  ASSERT_TRUE(e.eval_key(o.bytes(), k).ok());
  // The parts are 6, 4 and 2 characters wide, each padded on the left: position 7, year 2024,
  // month 3. Sorted as text, the records come by position, then year, then month, and March stands
  // before October.
  EXPECT_EQ(k, "     72024 3");

  // Filters and the "as far as the right-hand text reaches" equality.
  std::vector<FieldDef> f = {
      {"status", FieldType::character, 3, 0}, {"d", FieldType::date, 8, 0}, {"n", FieldType::numeric, 5, 1}};
  RecordLayout fl(f);
  Record fr(std::make_shared<RecordLayout>(f));
  ASSERT_TRUE(fr.set("status", std::string("AKT")).ok());
  ASSERT_TRUE(fr.set("n", *Decimal::parse("2.5")).ok());
  struct Case {
    const char* expr;
    bool ok;
    bool value;
  };
  // With a single = the left side must begin with the right side, so the order of the operands
  // matters: status="AK" holds, while "AK"=status does not, because AK does not begin with AKT.
  // The double == wants equal texts. The date was never set, so empty(d) is true and dtoc(d) gives
  // blanks between its two dots.
  const Case cases[] = {
      {"status=\"AKT\"", true, true},
      {"status='AK'", true, true},
      {"status=\"AKTX\"", true, false},
      {"status==\"AK\"", true, false},
      {"status=\"\"", true, true},
      {"\"AK\"=status", true, false},
      {".not. status=\"OLD\"", true, true},
      {"status#\"OLD\" .and. n>2", true, true},
      {"empty(d) .or. n=0", true, true},
      {"str(n,5,1)=\"  2.5\"", true, true},
      {"dtoc(d)=\"    .  .  \"", true, true},
      {"n*2=5", true, true},
      {"val(\"12\")+n=14.5", true, true},
      // malformed
      {"status=", false, false},
      {"nieznane=1", false, false},
      {"upper(status", false, false},
      {"foo(status)", false, false},
      {"\"abc", false, false},
      {"left(status)", false, false},
      {"status @ 1", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    KeyExpr x;
    Status s = KeyExpr::parse(c.expr, fl, x);
    EXPECT_EQ(s.ok(), c.ok) << c.expr << " " << s.to_string();
    if (!s.ok()) {
      EXPECT_EQ(s.cond(), Cond::invalid_argument);
      continue;
    }
    bool b = false;
    s = x.eval_bool(fr.bytes(), b);
    ASSERT_TRUE(s.ok()) << c.expr << " " << s.to_string();
    EXPECT_EQ(b, c.value) << c.expr;
  }
  // Type errors found only when evaluated.
  KeyExpr bad;
  // Parsing does not look at the types of arguments, so upper of a number gets through. Code that
  // accepts an expression from outside must therefore be ready for a failure on evaluation too.
  ASSERT_TRUE(KeyExpr::parse("upper(n)", fl, bad).ok());
  std::string out;
  EXPECT_EQ(bad.eval_key(fr.bytes(), out).cond(), Cond::invalid_argument);
  EXPECT_EQ(std::string(KeyExpr().empty() ? "e" : "x"), "e");
}

// ---------------------------------------------------------------------------- damage and repair

std::string read_all(const std::string& p) {
  // Binary mode matters: in text mode Windows would stop at the 0x1A that ends a table and would
  // change line ends within the data.
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}
void write_all(const std::string& p, const std::string& b) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << b;
}

TEST_F(TableTest, DamageIsACondition) {
  {
    // The block closes the table first, so that the bytes saved as the good copy are the finished
    // state of both files.
    auto t = open_table(path_);
    for (int i = 0; i < 5; ++i) add(*t, "K", "N" + std::to_string(i), i);
  }
  const std::string good = read_all(path_);
  const std::string good_ix = read_all(index_path_for(path_));
  // The header keeps its numbers with the low byte first: the record count from byte 4, the
  // header's length in bytes 8 and 9, the record's in 10 and 11. The harms below change these
  // bytes directly; with five records, 9 or 3 in byte 4 is a false count.
  const std::size_t hl = static_cast<unsigned char>(good[8]) | static_cast<unsigned char>(good[9]) << 8;
  const std::size_t rl = static_cast<unsigned char>(good[10]) | static_cast<unsigned char>(good[11]) << 8;
  struct Case {
    const char* what;
    std::function<void(std::string& dbf, std::string& ix)> harm;
    Cond cond;
  };
  // A missing or overrun end-of-file byte is tolerated, since the count and the lengths still
  // agree. Field descriptions are 32 bytes each and begin at byte 32; within the first one, byte
  // 11 is the type and byte 16 the width, which two of the cases spoil.
  const std::vector<Case> cases = {
      {"intact", [](std::string&, std::string&) {}, Cond::ok},
      {"trailing EOF byte missing", [](std::string& d, std::string&) { d.pop_back(); }, Cond::ok},
      {"rubbish after EOF byte", [](std::string& d, std::string&) { d += "xyz"; }, Cond::ok},
      {"truncated record", [](std::string& d, std::string&) { d.resize(d.size() - 10); }, Cond::corrupted},
      {"count too high", [](std::string& d, std::string&) { d[4] = 9; }, Cond::corrupted},
      {"count too low", [](std::string& d, std::string&) { d[4] = 3; }, Cond::corrupted},
      {"header only", [hl](std::string& d, std::string&) { d.resize(hl - 5); }, Cond::corrupted},
      {"empty file", [](std::string& d, std::string&) { d.clear(); }, Cond::corrupted},
      {"unknown version", [](std::string& d, std::string&) { d[0] = 0x77; }, Cond::corrupted},
      {"record length wrong", [](std::string& d, std::string&) { d[10] = static_cast<char>(d[10] + 1); },
       Cond::corrupted},
      {"header length beyond file", [](std::string& d, std::string&) { d[9] = 0x7F; }, Cond::corrupted},
      {"field type unknown", [](std::string& d, std::string&) { d[32 + 11] = 'X'; }, Cond::corrupted},
      {"field width zero", [](std::string& d, std::string&) { d[32 + 16] = 0; }, Cond::corrupted},
      {"terminator lost",
       [hl](std::string& d, std::string&) {
         for (std::size_t i = 32; i < hl; ++i)
           if (d[i] == 0x0D) d[i] = ' ';
       },
       Cond::corrupted},
      {"index of another count",
       [rl, hl](std::string& d, std::string&) {
         // Here the table is consistent in itself: it is cut to four records, with the end mark
         // put back and the count corrected. The index still describes five, and that disagreement
         // alone has to be noticed, as damage of the index.
         d.resize(hl + 4 * rl);
         d += '\x1a';
         d[4] = 4;
       },
       Cond::corrupted},
      {"index header torn", [](std::string&, std::string& x) { x[100] ^= 0x55; }, Cond::corrupted},
      {"index page torn", [](std::string&, std::string& x) { x[4096 + 40] ^= 0x55; }, Cond::corrupted},
      {"index truncated", [](std::string&, std::string& x) { x.resize(5000); }, Cond::corrupted},
      {"index not ours", [](std::string&, std::string& x) { x.assign(8192, 'x'); }, Cond::corrupted},
      // A change cut short: an open for writing builds the index again from the table.
      {"index changing mark left", [](std::string&, std::string& x) { x[40] = 1; }, Cond::ok},
  };
  for (const auto& c : cases) {
    // Both files are written again from the good copies for each case, as an open may itself have
    // rebuilt the index in the case before.
    std::string d = good, x = good_ix;
    c.harm(d, x);
    write_all(path_, d);
    write_all(index_path_for(path_), x);
    std::unique_ptr<DbfTable> t;
    Status s = DbfTable::open(path_, {}, t);
    if (s.ok()) {
      // Opening may succeed where the damage lies in pages not read yet; using the tags shows it.
      for (int o = 1; o <= t->tag_count() && s.ok(); ++o) {
        // The first failure stops the loops and stays in s, so damage found while opening and
        // damage found while walking a tag are judged by the same comparison below.
        s = t->set_order(o);
        if (s.ok()) s = t->go_top();
        while (s.ok() && !t->eof()) s = t->skip();
      }
    }
    EXPECT_EQ(s.cond(), c.cond) << c.what << ": " << s.to_string();
    if (!s.ok()) {
      // The name of a case is part of the test: one that begins with "index" must be reported as
      // index damage, any other as damage of the table. The distinction matters because an index
      // can be built again from the records.
      EXPECT_EQ(is_index_condition(s), std::string(c.what).rfind("index", 0) == 0) << c.what;
    }
  }
}

TEST_F(TableTest, RepairKeepsEveryCompleteRecord) {
  {
    auto t = open_table(path_);
    for (int i = 0; i < 5; ++i) add(*t, "K", "N" + std::to_string(i), i);
  }
  std::string d = read_all(path_);
  const std::size_t rl = static_cast<unsigned char>(d[10]) | static_cast<unsigned char>(d[11]) << 8;
  // A sixth record written whole, a seventh half, the header still saying five.
  d.pop_back();
  // With the end mark removed, the last rl bytes are exactly record 5; a copy of it serves as the
  // sixth record. The half that follows has no complete record in it and must be dropped by the
  // repair.
  std::string rec = d.substr(d.size() - rl);
  d += rec;
  d += rec.substr(0, rl / 2);
  write_all(path_, d);
  std::unique_ptr<DbfTable> t;
  // (An open for writing would take the records beyond the count for an append cut short.)
  OpenOptions read_only;
  read_only.read_only = true;
  EXPECT_EQ(DbfTable::open(path_, read_only, t).cond(), Cond::corrupted);
  RepairReport rep;
  Status s = DbfTable::repair(path_, &rep);
  ASSERT_TRUE(s.ok()) << s.to_string();
  // The report keeps the two numbers apart: what the header claimed, 5, and what was found whole
  // in the file, 6.
  EXPECT_EQ(rep.header_count, 5u);
  EXPECT_EQ(rep.kept, 6u);
  EXPECT_TRUE(rep.tags_rebuilt);
  t = open_table(path_);
  ASSERT_TRUE(t);
  ASSERT_TRUE(t->validate().ok());
  ASSERT_TRUE(t->set_order(3).ok());
  // Records 5 and 6 have the same ile, 4, so they come in record order. That the sixth appears
  // here at all shows that the tags were rebuilt after the count was corrected.
  EXPECT_EQ(walk(*t), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));
  // An unreadable index is rebuilt from the tags given.
  t.reset();
  write_all(index_path_for(path_), "garbage");
  // From rubbish no tag definitions can be read, so the caller has to hand them over. All five
  // must be there after the reopening.
  std::vector<TagDef> tags = small_tags();
  ASSERT_TRUE(DbfTable::repair(path_, &tags, &rep, nullptr).ok());
  t = open_table(path_);
  EXPECT_EQ(t->tag_count(), 5);
}

TEST(DbfCopy, CopiesByNameWithConversion) {
  TempDir dir;
  std::string a = (dir / "A.DBF").string(), b = (dir / "B.DBF").string();
  // The two tables differ in each field on purpose: letter case of a name, width, decimals, type,
  // and one field that the other side does not have.
  ASSERT_TRUE(DbfTable::create(a, {{"nazwa", FieldType::character, 10, 0},
                                   {"kwota", FieldType::numeric, 10, 3},
                                   {"ile", FieldType::numeric, 8, 0},
                                   {"dnia", FieldType::date, 8, 0},
                                   {"tylko_a", FieldType::character, 2, 0}})
                  .ok());
  ASSERT_TRUE(DbfTable::create(b, {{"NAZWA", FieldType::character, 4, 0},
                                   {"kwota", FieldType::numeric, 8, 2},
                                   {"ile", FieldType::numeric, 3, 0},
                                   {"dnia", FieldType::datetime, 8, 0},
                                   {"tylko_b", FieldType::character, 2, 0}})
                  .ok());
  auto ta = open_table(a), tb = open_table(b);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(ta->append_blank().ok());
    ASSERT_TRUE(ta->replace({{"nazwa", std::string("Ćwiczenie") + std::to_string(i)},
                             {"kwota", *Decimal::parse("1.005")},
                             {"ile", i == 1 ? 12345 : i},
                             {"dnia", Date::ymd(2024, 1, 1 + i)}})
                    .ok());
  }
  ASSERT_TRUE(ta->delete_record(3).ok());
  std::uint32_t copied = 0, wide = 0;
  // The third record is deleted and not copied, hence 2. The number 12345 of the second does not
  // fit a width of 3: it is counted in wide, its field reads as 0 and the record is copied all the
  // same.
  ASSERT_TRUE(DbfTable::copy_records(*ta, *tb, &copied, &wide).ok());
  EXPECT_EQ(copied, 2u);
  EXPECT_EQ(wide, 1u);
  ASSERT_TRUE(tb->go(1).ok());
  // Text is cut to the four letters of the target, and 1.005 is rounded to 1.01 at two decimals. A
  // date put into a datetime field becomes midnight of that day.
  EXPECT_EQ(tb->current().text(0), "Ćwic");
  EXPECT_EQ(tb->current().decimal(1), Decimal(101, 2));
  EXPECT_EQ(tb->current().datetime(3), DateTime(Date::ymd(2024, 1, 1), 0));
  ASSERT_TRUE(tb->go(2).ok());
  EXPECT_EQ(tb->current().integer(2), 0);  // 12345 does not fit numeric 3
}

// ---------------------------------------------------------------------------- faults

// Runs `op` with the N-th file operation failing, N = 1, 2, ... until it completes; after each
// failure the table must validate, or be recognised as damaged and repaired with every record it
// had kept.
void fault_loop(const std::string& path, const std::function<Status(DbfTable&)>& op, bool exclusive,
                std::uint32_t min_records) {
  // The state before the operation is kept as bytes and written back for each n, so that each
  // round differs from the one before only in the place of the fault.
  const std::string base = read_all(path), base_ix = read_all(index_path_for(path));
  for (std::uint64_t n = 1; n < 2000; ++n) {
    write_all(path, base);
    write_all(index_path_for(path), base_ix);
    // The environment is declared before the table that uses it and so outlives it, even when an
    // ASSERT leaves the function early.
    FaultEnv env;
    OpenOptions o;
    o.exclusive = exclusive;
    o.env = &env;
    std::unique_ptr<DbfTable> t;
    ASSERT_TRUE(DbfTable::open(path, o, t).ok());
    // The fault is armed only after the open, which must succeed; the rounds thus test the
    // operation and not the opening.
    env.fail_at(n);
    Status s = op(*t);
    // The flag is read before the table is closed, so it tells about the operation alone. It
    // decides at the end of the round whether the loop has passed the last file operation.
    bool failed = env.failed();
    t.reset();
    // No lock may be left behind: an exclusive open succeeds at once.
    OpenOptions x;
    x.exclusive = true;
    std::unique_ptr<DbfTable> check;
    Status cs = DbfTable::open(path, x, check);
    if (cs.ok()) cs = check->validate();
    check.reset();
    if (!cs.ok()) {
      // After a fault the table may be damaged, but it has to say so: corrupted is the one
      // accepted answer. A lock left behind or another error would give a different condition and
      // fail here. The handle is closed before the repair, which opens the files itself.
      ASSERT_EQ(cs.cond(), Cond::corrupted) << "step " << n << ": " << cs.to_string();
      RepairReport rep;
      Status rs = DbfTable::repair(path, &rep);
      ASSERT_TRUE(rs.ok()) << "step " << n << ": " << rs.to_string();
      ASSERT_TRUE(DbfTable::open(path, x, check).ok());
      ASSERT_TRUE(check->validate().ok());
    } else {
      ASSERT_TRUE(DbfTable::open(path, x, check).ok());
    }
    std::uint32_t live = 0;
    ASSERT_TRUE(check->live_count(live).ok());
    // A lower bound and not an exact number, because a fault may come before or after the point
    // where the operation takes effect; what counts is that no earlier record is lost.
    EXPECT_GE(live, min_records) << "step " << n;
    // Every tag agrees with the records after all this.
    for (int o2 = 1; o2 <= check->tag_count(); ++o2) {
      // A filtered tag rightly holds fewer records than the table, so its length cannot be
      // compared with the live count.
      if (!check->tag(o2).filter.empty()) continue;
      ASSERT_TRUE(check->set_order(o2).ok());
      EXPECT_EQ(walk(*check).size(), live) << "step " << n << " tag " << o2;
    }
    // No fault was met in this round, so n is past the last file operation. The operation must
    // then have succeeded, and the files stay in its finished state. Should that not happen within
    // 1999 rounds, the test fails instead of running on.
    if (!failed) {
      EXPECT_TRUE(s.ok()) << s.to_string();
      return;
    }
  }
  FAIL() << "the operation never completed";
}

TEST_F(TableTest, FaultLoopsLeaveATableThatValidatesOrIsRepaired) {
  {
    auto t = open_table(path_);
    for (int i = 0; i < 40; ++i)
      add(*t, "K" + std::to_string(i % 7), "N" + std::to_string(i), i, i % 2 ? "AKT" : "OLD");
    // Forty records less this one leave 39 live. The deleted record also gives pack something to
    // remove later.
    ASSERT_TRUE(t->delete_record(3).ok());
  }
  // The loops build on one another, as each takes for its base the files that the one before
  // completed. Live records go from 39 to 40 here, to 70 after the batch and to 69 after the
  // deletion, so the bounds passed in are floors that hold whether or not the step under test took
  // effect.
  fault_loop(
      path_, [](DbfTable& t) { return t.append_blank(); }, false, 39);
  fault_loop(
      path_,
      [](DbfTable& t) {
        std::vector<Record> recs;
        for (int i = 0; i < 30; ++i) {
          recs.emplace_back(t.layout_ptr());
          if (Status s = recs.back().set(0, "M" + std::to_string(i)); !s.ok()) return s;
        }
        return t.append_many(recs);
      },
      false, 39);
  fault_loop(
      path_,
      [](DbfTable& t) {
        // Both fields are keys, so this write touches the record and several tags. A fault between
        // them is the case where table and index could drift apart.
        return t.replace(5, {{"ile", 777}, {"kod", std::string("ZZ")}});
      },
      false, 39);
  fault_loop(
      path_,
      [](DbfTable& t) {
        // Records 5 and 6 are neighbours and 9 stands apart, so the list mixes a run with a single
        // record. The change of kwota moves no key, the others do.
        return t.replace_many({{5, {{"ile", 778}, {"kod", std::string("ZY")}}},
                               {6, {{"nazwa", std::string("Inna")}}},
                               {9, {{"kwota", Money::from_grosze(12345)}}}});
      },
      false, 39);
  fault_loop(
      path_, [](DbfTable& t) { return t.delete_record(7); }, false, 38);
  // Pack and the rebuilding of tags run on an exclusive handle; a shared one would be refused with
  // in_use by pack, and the loop would end without testing anything.
  fault_loop(
      path_, [](DbfTable& t) { return t.pack(); }, true, 39);
  fault_loop(
      path_, [](DbfTable& t) { return t.rebuild_tags(); }, true, 39);
}

}  // namespace
}  // namespace irv::data
