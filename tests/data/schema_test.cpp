// The table definitions against the figures the database must have: field counts, record
// lengths, tag numbers and keys, the definition lines and their reading back.
#include "data/schema.h"
#include "data/employee_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace irv::data {
namespace {

// Checks the list from def_bazy and the definitions from find_table_def against one table of
// figures. The figures hang together: DOKUMENT is BAZA with two more fields of width 16, hence 70
// fields against 68 and a length of 1734 against 1702.
TEST(Schema, TableListHasItsOrderFieldCountsAndRecordLengths) {
  struct Row {
    const char* name;
    int fields;
    int record_length;
    int tags;
  };
  // KODY's length is computed from kPaswordWidth, so widening the password field needs no new
  // figure here.
  const Row expected[] = {
      {"BAZA", 68, 1702, 6},     {"KRST", 7, 124, 2},    {"KODY", 22, 1168 - 12 + kPaswordWidth, 1},
      {"DZIALY", 11, 182, 2},    {"ODPISY", 10, 81, 2},  {"DUMMY", 1, 2, 0},
      {"DOKUMENT", 70, 1734, 1}, {"OBROTY", 52, 736, 1}, {"ULM", 32, 243, 0},
      {"WYP_LISTA", 9, 148, 6},
  };
  std::vector<std::string> names;
  ASSERT_EQ(def_bazy(names), 10);
  ASSERT_EQ(names.size(), 10u);
  for (std::size_t i = 0; i < 10; ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(names[i], expected[i].name);
    const TableDef* t = find_table_def(expected[i].name);
    // Stops the test here, since the pointer is used right below.
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(static_cast<int>(t->fields.size()), expected[i].fields);
    EXPECT_EQ(t->record_length(), expected[i].record_length);
    EXPECT_EQ(static_cast<int>(t->tags.size()), expected[i].tags);
    std::set<std::string> unique;
    for (const auto& f : t->fields) {
      // A DBF field descriptor has room for ten characters of name, so a longer one could not be
      // stored whole.
      EXPECT_LE(f.name.size(), 10u) << f.name;
      EXPECT_TRUE(unique.insert(f.name).second) << "field twice: " << f.name;
    }
  }
}

TEST(Schema, ProtectedPasswordFitsKody) {
  // "$IRV$"-style marker plus a 97-character Argon2id string.
  EXPECT_GE(kPaswordWidth, 5 + 97);
  // Asked for in lower case on purpose: the lookup has to find the table either way.
  const TableDef* kody = find_table_def("kody");
  ASSERT_NE(kody, nullptr);
  // The password's place is fixed too: it is the ninth field, index 8.
  EXPECT_EQ(kody->fields[8].name, "pasword");
  EXPECT_EQ(kody->fields[8].width, kPaswordWidth);
}

TEST(Schema, DefBazaLinesForKnownAndUnknownTables) {
  // The line left over shows that def_baza empties the list even when it knows no such table, so a
  // caller cannot go on with the lines of an earlier one.
  std::vector<std::string> lines{"left over"};
  EXPECT_EQ(def_baza("nothing", lines), 0);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(def_baza("", lines), 0);

  ASSERT_EQ(def_baza("BAZA", lines), 68);
  // Names come out in upper case, and decimals are written only where there are some: N,6 for a
  // whole number, N,16,2 for an amount. The index is the field's number less one, so 67 is the
  // last of 68.
  EXPECT_EQ(lines[0], "POZYCJA,N,6");
  EXPECT_EQ(lines[1], "NAZWA,C,50");
  EXPECT_EQ(lines[14], "WART_POCZ,N,16,2");
  EXPECT_EQ(lines[19], "Z_DNIA,D,8");
  EXPECT_EQ(lines[43], "WSKAZNIK,N,10,3");
  EXPECT_EQ(lines[48], "TIME_REJ,T,8");
  EXPECT_EQ(lines[67], "DUMMY,C,1");

  std::vector<std::string> dok;
  ASSERT_EQ(def_baza("dokument", dok), 70);
  // DOKUMENT must repeat BAZA's lines one for one; a field added to BAZA alone breaks this loop or
  // the counts above.
  for (int i = 0; i < 68; ++i) EXPECT_EQ(dok[static_cast<std::size_t>(i)], lines[static_cast<std::size_t>(i)]);
  EXPECT_EQ(dok[68], "UMORZENIE,N,16,2");
  EXPECT_EQ(dok[69], "UMORZENIE2,N,16,2");

  // OBROTY fields 7-41, 43 and 45-52 carry BAZA's names and types.
  const TableDef* baza = find_table_def("BAZA");
  const TableDef* obr = find_table_def("OBROTY");
  // Index i is field i + 1, so 6 to 51 are fields 7 to 52, and the two skipped, 41 and 43, are
  // fields 42 and 44. Fields are matched by name, so BAZA may have them in another order.
  for (std::size_t i = 6; i < 52; ++i) {
    if (i == 41 || i == 43) continue;  // dokument, user_rej
    const auto& f = obr->fields[i];
    auto it =
        std::find_if(baza->fields.begin(), baza->fields.end(), [&](const FieldDef& b) { return b.name == f.name; });
    ASSERT_NE(it, baza->fields.end()) << f.name;
    // Comparing the definition lines covers type, width and decimals in one step.
    EXPECT_EQ(def_line(*it), def_line(f));
  }
}

TEST(Schema, DefinitionLinesReadBack) {
  struct Case {
    const char* line;
    bool valid;
    const char* name;
    FieldType type;
    int width;
    int decimals;
  };
  // The refused lines each break one rule: a part missing, an unknown type, a width that is no
  // number or out of range, a name over ten characters, a date not 8 wide. KWOTA,N,4,3 fails
  // because the point and three decimals fill all four places and leave none for a digit before
  // the point.
  const Case cases[] = {
      {"WART_POCZ,N,16,2", true, "wart_pocz", FieldType::numeric, 16, 2},
      {"NAZWA,C,50", true, "nazwa", FieldType::character, 50, 0},
      {" Z_DNIA , D , 8 ", true, "z_dnia", FieldType::date, 8, 0},
      {"TIME_REJ,T,8", true, "time_rej", FieldType::datetime, 8, 0},
      {"STAWKA.N.7.2", true, "stawka", FieldType::numeric, 7, 2},  // full stops split too
      {"KWOTA,N,16,", true, "kwota", FieldType::numeric, 16, 0},   // empty decimals mean 0
      {"", false, "", FieldType::character, 0, 0},
      {"NAZWA,C", false, "", FieldType::character, 0, 0},
      {"NAZWA,X,10", false, "", FieldType::character, 0, 0},
      {"NAZWA,C,abc", false, "", FieldType::character, 0, 0},
      {"NAZWA,C,0", false, "", FieldType::character, 0, 0},
      {"NAZWA,C,255", false, "", FieldType::character, 0, 0},
      {"BARDZODLUGANAZWA,C,5", false, "", FieldType::character, 0, 0},
      {"Z_DNIA,D,10", false, "", FieldType::character, 0, 0},
      {"KWOTA,N,4,3", false, "", FieldType::character, 0, 0},
      {",C,5", false, "", FieldType::character, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto f = parse_def_line(c.line);
    ASSERT_EQ(f.has_value(), c.valid);
    // The remaining values of a refused case are only fillers, and there is no field to compare
    // them with.
    if (!c.valid) continue;
    EXPECT_EQ(f->name, c.name);
    EXPECT_EQ(f->type, c.type);
    EXPECT_EQ(f->width, c.width);
    EXPECT_EQ(f->decimals, c.decimals);
  }
  // Every line the schema produces reads back to the same field.
  for (const auto& t : schema_tables())
    for (const auto& f : t.fields) {
      // The reader turns names into lower case, so the round trip also requires the schema's own
      // names to be lower case.
      const auto back = parse_def_line(def_line(f));
      ASSERT_TRUE(back.has_value()) << def_line(f);
      EXPECT_EQ(back->name, f.name);
      EXPECT_EQ(back->type, f.type);
      EXPECT_EQ(back->width, f.width);
      EXPECT_EQ(back->decimals, f.decimals);
    }
}

TEST(Schema, TagListInBuildOrderWithKeysAndFilters) {
  const auto& tags = inde_dbf_bis();
  // The same 21 as the tag counts of the table list test added up: 6 + 2 + 1 + 2 + 2 + 0 + 1 + 1 +
  // 0 + 6. A new tag has to be entered in both places.
  ASSERT_EQ(tags.size(), 21u);
  const std::vector<std::pair<std::string, std::string>> order = {
      {"KODY", "kody"},      {"BAZA", "baza1"},     {"BAZA", "baza2"},     {"BAZA", "baza3"},
      {"BAZA", "baza4"},     {"BAZA", "baza5"},     {"BAZA", "baza6"},     {"DOKUMENT", "dokument"},
      {"KRST", "krst1"},     {"KRST", "krst2"},     {"DZIALY", "dzialy1"}, {"DZIALY", "dzialy2"},
      {"OBROTY", "obroty1"}, {"ODPISY", "odpisy1"}, {"ODPISY", "odpisy2"}, {"WYP_LISTA", "wyp1"},
      {"WYP_LISTA", "wyp2"}, {"WYP_LISTA", "wyp3"}, {"WYP_LISTA", "wyp4"}, {"WYP_LISTA", "wyp5"},
      {"WYP_LISTA", "wyp6"},
  };
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(tags[i].table, order[i].first);
    EXPECT_EQ(tags[i].tag.name, order[i].second);
  }
  int filtered = 0;
  for (const auto& e : tags)
    if (!e.tag.filter.empty()) {
      ++filtered;
      EXPECT_EQ(e.table, "WYP_LISTA");
      EXPECT_EQ(e.tag.filter, "status=\"AKT\"");
    }
  EXPECT_EQ(filtered, 3);
  EXPECT_EQ(find_table_def("BAZA")->tags[0].key, "str(pozycja,6)");
  // str() pads on the left with blanks, so joined keys sort as numbers do. Item 42 in March 2024
  // gives 42 in six places, 2024 and 3 in two, twelve characters in all, and month 3 comes before
  // month 12.
  EXPECT_EQ(find_table_def("ODPISY")->tags[0].key, "str(pozycja,6)+str(rok,4)+str(miesiac,2)");
}

TEST(Schema, KrstSeedRows) {
  const auto& rows = krst_initial();
  ASSERT_EQ(rows.size(), 4u);
  // These columns are C strings: EXPECT_EQ would compare the pointers, not the text.
  EXPECT_STREQ(rows[0].krst, "291-0000-00");
  EXPECT_STREQ(rows[0].nazwa, "Obiekty inżynierii lądowej");
  EXPECT_EQ(rows[1].stawka, 30);
  EXPECT_STREQ(rows[3].nazwa, "Samochody cieżarowe");
}

// The names the code uses instead of literals: each tag number points at the tag whose key it
// is named after, each alias is the one open_all opens the table under.
TEST(Schema, NamedTagNumbersPointAtTheirKeys) {
  struct Case {
    const char* table;
    int tag;
    const char* key;
  };
  // A constant that slips by one after a tag is inserted would silently select another order; the
  // key written out here catches that.
  const Case cases[] = {
      {baza::kName, baza::kByPozycja, "str(pozycja,6)"},
      {baza::kName, baza::kByKrstNumer, "krst+numer"},
      {baza::kName, baza::kByDzialNumer, "dzial+numer"},
      {baza::kName, baza::kByNumer, "numer"},
      {baza::kName, baza::kByGroupNumer, "left(krst,1)+left(dzial,2)+numer"},
      {baza::kName, baza::kByNazwa, "upper(nazwa)"},
      {krst::kName, krst::kByKrst, "krst"},
      {krst::kName, krst::kByNazwa, "nazwa"},
      {kody::kName, kody::kByKod, "kod"},
      {dzialy::kName, dzialy::kByKod, "kod"},
      {dzialy::kName, dzialy::kByNazwa, "nazwa"},
      {odpisy::kName, odpisy::kByPozycjaMonth, "str(pozycja,6)+str(rok,4)+str(miesiac,2)"},
      {odpisy::kName, odpisy::kByMonth, "str(rok,4)+str(miesiac,2)"},
      {dokument::kName, dokument::kByPozycja, "str(pozycja,6)"},
      {obroty::kName, obroty::kByPozycja, "str(pozycja,6)"},
      {wyp_lista::kName, wyp_lista::kByPozycjaPracownik, "str(pozycja,6)+str(pracownik,6)"},
      {wyp_lista::kName, wyp_lista::kActiveByPozycja, "str(pozycja,6)"},
      {wyp_lista::kName, wyp_lista::kByPracownikPozycja, "str(pracownik,6)+str(pozycja,6)"},
      {wyp_lista::kName, wyp_lista::kActiveByPracownik, "str(pracownik,6)"},
      {wyp_lista::kName, wyp_lista::kByDataWyd, "dtoc(data_wyd)"},
      {wyp_lista::kName, wyp_lista::kActiveByDataWyd, "dtoc(data_wyd)"},
  };
  for (const Case& c : cases) {
    const TableDef* t = find_table_def(c.table);
    ASSERT_NE(t, nullptr) << c.table;
    // Tag numbers count from 1 while the vector counts from 0, hence the bounds here and the - 1
    // below. baza::kByPozycja, for one, has to be 1, as that key stands in tags[0].
    ASSERT_GE(c.tag, 1);
    ASSERT_LE(c.tag, static_cast<int>(t->tags.size())) << c.table;
    EXPECT_EQ(t->tags[c.tag - 1].key, c.key) << c.table << " " << c.tag;
  }
  // PRAC belongs to the personnel module: its definition stands beside the employee database.
  const Case prac_cases[] = {
      {prac::kName, prac::kByKod, "str(kod,6)"},
      {prac::kName, prac::kByNazwisko, "upper(nazwisko+imie)"},
      {prac::kName, prac::kByNazwa, "nazwa"},
      {prac::kName, prac::kByDzialNazwisko, "dzial+upper(nazwisko+imie)"},
  };
  for (const Case& c : prac_cases) {
    ASSERT_GE(c.tag, 1);
    // The bound comes from prac_def(), as PRAC is not looked up through find_table_def.
    ASSERT_LE(c.tag, static_cast<int>(prac_def().tags.size()));
    EXPECT_EQ(prac_def().tags[c.tag - 1].key, c.key) << c.tag;
  }
  // kByDataWyd and kActiveByDataWyd have the same key, so the keys alone cannot tell a filtered
  // tag from a full one; the filters are checked for one of each kind.
  EXPECT_EQ(find_table_def(wyp_lista::kName)->tags[wyp_lista::kActiveByPozycja - 1].filter, "status=\"AKT\"");
  EXPECT_EQ(find_table_def(wyp_lista::kName)->tags[wyp_lista::kByDataWyd - 1].filter, "");

  // open_all opens every table of the schema but DUMMY, each under its own alias.
  std::vector<std::string> opened, aliases;
  for (const OpenAllRow& row : kOpenAll) {
    ASSERT_NE(find_table_def(row.table), nullptr) << row.table;
    // kRecordOrder is the lowest order a row may name, and the highest is the number of the
    // table's last tag.
    EXPECT_GE(row.order, kRecordOrder) << row.table;
    EXPECT_LE(row.order, static_cast<int>(find_table_def(row.table)->tags.size())) << row.table;
    opened.push_back(row.table);
    aliases.push_back(row.alias);
  }
  std::vector<std::string> schema;
  for (const auto& t : schema_tables())
    if (t.name != dummy::kName) schema.push_back(t.name);
  // Both lists are sorted because only their contents matter, not the order of opening. A table
  // opened twice or left out still makes them differ.
  std::sort(opened.begin(), opened.end());
  std::sort(schema.begin(), schema.end());
  EXPECT_EQ(opened, schema);
  std::sort(aliases.begin(), aliases.end());
  // Sorting has put equal aliases side by side, so finding no equal neighbours means that no alias
  // is used twice.
  EXPECT_EQ(std::adjacent_find(aliases.begin(), aliases.end()), aliases.end());
}

// The field enums the typed readers use name every field of their table, in the table's order.
TEST(Schema, FieldEnumsNameEveryFieldInOrder) {
  const auto same = [](const char* table, const auto& names) {
    SCOPED_TRACE(table);
    const TableDef* t = find_table_def(table);
    ASSERT_NE(t, nullptr);
    // Has to stop the test on a mismatch, because the loop indexes the table's fields by the
    // length of the list.
    ASSERT_EQ(t->fields.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(t->fields[i].name, names[i]) << i;
  };
  same(odpisy::kName, odpisy::kFields);
  same(obroty::kName, obroty::kFields);
  // Ties the enum to the list by its last value: ODPISY has 10 fields, so kat_2 must be 9, and
  // OBROTY has 52, so umorz_bknk must be 51. When a field is added at the end, the enumerator
  // named here changes as well.
  EXPECT_EQ(static_cast<std::size_t>(odpisy::Field::kat_2) + 1, odpisy::kFields.size());
  EXPECT_EQ(static_cast<std::size_t>(obroty::Field::umorz_bknk) + 1, obroty::kFields.size());
}

}  // namespace
}  // namespace irv::data
