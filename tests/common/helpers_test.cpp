/*
 * Checks the small helpers for zero-padded numbers, month names and lengths, folder paths, table
 * files and Polish code pages, mostly through tables that pair an input with its exact expected
 * result. The tests share no state. The jest_plik test works on files in a temporary folder and
 * reads the announcements back from a scripted prompt object, so no screen is needed. Polish text
 * in the one-byte code pages is assembled from byte codes, because the literals here are UTF-8.
 */
#include "common/helpers.h"

#include <gtest/gtest.h>

#include "common/paths.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"

namespace irv {
namespace {

// The value is rounded to the asked decimals, set to the right of the width and filled with zeros:
// 3.5 in 6,2 becomes "3.50" and then "003.50". A number that does not fit gives a full width of
// asterisks instead of being cut, and a width of zero or less gives empty text.
TEST(Strzero, Table) {
  struct Case {
    Decimal n;
    int width, decimals;
    const char* want;
  } cases[] = {
      {Decimal::whole(7), 2, 0, "07"},
      {Decimal::whole(2024), 4, 0, "2024"},
      {Decimal(35, 1), 6, 2, "003.50"},
      {Decimal::whole(123), 2, 0, "**"},
      {Decimal::whole(0), 3, 0, "000"},
      {Decimal(5, 1), 3, 0, "001"},   // half away from zero
      {Decimal(-5, 1), 3, 0, "0-1"},  // leading blanks become zeros, as the rule says
      {Decimal(-7, 0), 4, 0, "00-7"},
      {Decimal(12345, 3), 5, 2, "12.35"},
      {Decimal(12344, 3), 5, 2, "12.34"},
      {Decimal(12345, 3), 4, 2, "****"},  // the point counts in the width
      {Decimal(5, 2), 4, 2, "0.05"},
      {Decimal::whole(9), 0, 0, ""},
      {Decimal::whole(9), -3, 0, ""},
      {Decimal::whole(999999999999999999), 18, 0, "999999999999999999"},
      {Decimal::whole(999999999999999999), 21, 2, "999999999999999999.00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(strzero(c.n, c.width, c.decimals), c.want) << c.n.to_string() << " " << c.width << "," << c.decimals;
  // Without a decimals argument an integer gets none, while an amount gets two: 123456 grosze is
  // "1234.56", seven characters, so two zeros fill the width of nine.
  EXPECT_EQ(strzero(7, 2), "07");
  EXPECT_EQ(strzero(std::int64_t{3}, 4, 1), "03.0");
  EXPECT_EQ(strzero(Money::from_grosze(123456), 9), "001234.56");
}

TEST(Mies, NamesAndOutOfRange) {
  const char* names[] = {"STYCZEŃ", "LUTY",     "MARZEC",   "KWIECIEŃ",    "MAJ",      "CZERWIEC",
                         "LIPIEC",  "SIERPIEŃ", "WRZESIEŃ", "PAŹDZIERNIK", "LISTOPAD", "GRUDZIEŃ"};
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(mies(m), names[m - 1]);
  for (int m : {0, 13, -1, 100}) EXPECT_EQ(mies(m), "") << m;
}

// 1900 divides by 100 but not by 400, so its February has 28 days; 2000 divides by 400 and has 29.
// A month outside 1 to 12 gives 0.
TEST(DniMies, Table) {
  struct Case {
    int y, m, want;
  } cases[] = {{2024, 2, 29}, {2023, 2, 28}, {2024, 12, 31}, {1900, 2, 28}, {2000, 2, 29},
               {2024, 4, 30}, {2024, 1, 31}, {2024, 0, 0},   {2024, 13, 0}};
  for (const auto& c : cases) EXPECT_EQ(dni_mies(c.y, c.m), c.want) << c.y << "." << c.m;
}

// A missing closing separator is added in the style the path already uses, and one already there
// is not doubled. A blank path must stay empty, since a lone separator would mean the root.
TEST(FunPth, Table) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"c:\\dekrety", "c:\\dekrety\\"},
      {"c:\\dekrety\\", "c:\\dekrety\\"},
      {"  c:\\dekrety  ", "c:\\dekrety\\"},
      {"   ", ""},
      {"", ""},
      {"/srv/irv", "/srv/irv/"},
      {"/srv/irv/", "/srv/irv/"},
  };
  for (const auto& c : cases) EXPECT_EQ(fun_pth(c.in), c.want) << '"' << c.in << '"';
  // With no separator in the text to follow, the platform's own is used.
  EXPECT_EQ(fun_pth("dane"), std::string("dane") + kPathSeparator);
}

TEST(If, EvaluatesBothAndChooses) {
  int calls = 0;
  auto a = [&] {
    ++calls;
    return 1;
  };
  auto b = [&] {
    ++calls;
    return 2;
  };
  EXPECT_EQ(if_(true, a(), b()), 1);
  EXPECT_EQ(if_(false, a(), b()), 2);
  // Arguments are evaluated before the call, so both lambdas run whichever value is chosen: two
  // calls of if_ make four runs.
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(if_(false, "tak", std::string("nie")), "nie");
}

TEST(JestPlik, FoundOrAnnounced) {
  test::TempDir dir;
  dir.write_file("BAZA.DBF", "x");
  dir.write_file("krst.dbf", "x");
  test::ScriptedPrompts p;
  EXPECT_TRUE(jest_plik(p, "BAZA", dir.str()));
  // The file on disk is krst.dbf, so the name is found regardless of letter case even where the
  // file system tells cases apart.
  EXPECT_TRUE(jest_plik(p, "KRST", dir.str()));
  EXPECT_TRUE(p.shown.empty());

  EXPECT_FALSE(jest_plik(p, "ODPISY", dir.str()));
  // ASSERT stops the test here if nothing was announced, because the checks below read the last
  // message.
  ASSERT_EQ(p.messages().size(), 1u);
  EXPECT_EQ(p.last_message().text, "Brak tabeli: ODPISY");
  EXPECT_EQ(p.last_message().title, "Tabela zostanie pominięta...");
  EXPECT_EQ(p.last_message().timeout_ms, 4000);
}

// Takes int codes because values above 127 do not fit a signed char and would be refused as
// narrowing in a list of char.
std::string bytes(std::initializer_list<int> codes) {
  std::string s;
  for (int c : codes) s += static_cast<char>(c);
  return s;
}

TEST(CnvPl, Table) {
  struct Case {
    const char* what;
    std::string in;
    const char *from, *to;
    std::string want;
  } cases[] = {
      {"Latin-2 to Windows", bytes({134, 136, 162}), "L", "W", bytes({230, 179, 243})},
      {"Latin-2 to plain", bytes({134, 136, 162}), "L", "N", "clo"},
      {"source N reads Latin-2", bytes({134, 136, 162}), "N", "W", bytes({230, 179, 243})},
      {"dotted and acute z alike", bytes({191, 159, 175, 143}), "W", "N", "zzZZ"},
      {"Mazovia to Windows", bytes({134, 143, 146, 156, 165}), "M", "W", bytes({185, 165, 179, 163, 209})},
      {"Windows to Mazovia", bytes({234, 202}), "W", "M", bytes({145, 144})},
      {"Windows to Latin-2 keeps other text", "Z" + bytes({243}) + "lw 1.", "W", "L", "Z" + bytes({162}) + "lw 1."},
      // Mazovia's 165 is Ń, Latin-2's is ą: each byte is converted once, by the source table only.
      {"no double conversion", bytes({165, 164}), "M", "L", bytes({227, 228})},
      {"empty", "", "W", "N", ""},
      {"blanks only", "   ", "W", "N", ""},
      {"ascii unchanged", "ABC abc", "W", "L", "ABC abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(cnv_pl(c.in, c.from, c.to), c.want) << c.what;
}

// The three tables hold the same letter at the same position, so converting one whole table must
// give the other, byte for byte. Plain "N" is left out of the pairs: both kinds of z fall together
// there, so the way back is lost.
TEST(CnvPl, EveryLetterRoundTripsBetweenThePages) {
  const PlTable* pages[] = {&kPlWindows1250, &kPlLatin2, &kPlMazovia};
  const char* codes[] = {"W", "L", "M"};
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) {
      std::string in(pages[a]->begin(), pages[a]->end());
      std::string want(pages[b]->begin(), pages[b]->end());
      EXPECT_EQ(cnv_pl(in, codes[a], codes[b]), want) << codes[a] << "->" << codes[b];
    }
  std::string w(kPlWindows1250.begin(), kPlWindows1250.end());
  EXPECT_EQ(cnv_pl(w, "W", "N"), "eEoOaAsSlLzZzZcCnN");
}

}  // namespace
}  // namespace irv
