// The main register's services over a small register: the panel of an empty register and of a
// card without history, a withdrawn card, the history and write-off lists with their totals,
// deleting a card with its records, the correction save, the sort cycle and the search.
#include "register/main_register.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/codepage.h"

#include "register_fixture.h"

namespace irv::reg {
namespace {

using test::RegisterFixture;

// An amount as shown: the blanks between thousands and before "zł" non-breaking; the blank
// after a caption stays an ordinary one.
std::string nbsp(std::string text) {
  std::string out;
  const std::size_t caption_end = text.find(". ") != std::string::npos   ? text.find(". ") + 2
                                  : text.find(": ") != std::string::npos ? text.find(": ") + 2
                                                                         : 0;
  out = text.substr(0, caption_end);
  for (std::size_t i = caption_end; i < text.size(); ++i)
    out += text[i] == ' ' ? std::string("\xC2\xA0") : std::string(1, text[i]);
  return out;
}

// With no record to stand on, the panel must still be complete: the totals read 0,00 instead of
// staying blank, and the ZW/WZ actions are off because there is no card to apply them to.
TEST(MainRegister, EmptyRegisterShowsPositionZeroAndZeroTotals) {
  RegisterFixture f;
  MainRegister m(f.access, f.st, f.clock);
  (void)f.access.go_top("BAZA");
  const CardPanel p = m.panel();
  EXPECT_FALSE(p.has_card);
  EXPECT_EQ(p.pozycja_text, "0");
  EXPECT_FALSE(p.zw_wz_enabled);
  EXPECT_EQ(p.value_total_label, nbsp("Suma wart. 0,00 zł"));
  EXPECT_EQ(p.write_off_total_label, nbsp("Suma umorzeń: 0,00 zł"));
  EXPECT_TRUE(p.history.empty());
}

// The totals are whole amounts from ten million up and keep a minus sign.
TEST(MainRegister, TotalsOfLargeAndNegativeAmountsShowWhole) {
  RegisterFixture f;
  const auto c = f.add_card({{"pozycja", 7}, {"nazwa", std::string("Hala")}});
  f.add("OBR", {{"pozycja", 7},
                {"rodzaj", std::string("PZ")},
                {"rok", 2024},
                {"miesiac", 1},
                {"wart_pocz", Money::from_grosze(1234567890)}});
  f.add("ODP", {{"pozycja", 7}, {"rok", 2024}, {"miesiac", 1}, {"kwota", Money::from_grosze(-123456789)}});
  MainRegister m(f.access, f.st, f.clock);
  ASSERT_TRUE(f.access.go(c, "BAZA"));
  const CardPanel p = m.panel();
  EXPECT_EQ(p.value_total_label, nbsp("Suma wart. 12 345 678,90 zł"));
  EXPECT_EQ(p.write_off_total_label, nbsp("Suma umorzeń: -1 234 567,89 zł"));
}

TEST(MainRegister, PanelListsTotalsAndBadCodes) {
  RegisterFixture f;
  const auto c = f.add_card({{"pozycja", 7},
                             {"nazwa", std::string("Laptop")},
                             {"krst", std::string("491-0000-00")},
                             {"dzial", std::string("XX")},
                             {"wart_pocz", Money::from_zl(10000)},
                             {"wart_pdum", Money::from_zl(10000)},
                             {"start_ew", Date::ymd(2024, 1, 1)}});
  f.add_card({{"pozycja", 8}, {"nazwa", std::string("Inny")}});
  f.add("OBR", {{"pozycja", 7},
                {"rodzaj", std::string("PZ")},
                {"rok", 2024},
                {"miesiac", 1},
                {"wart_pocz", Money::from_zl(10000)}});
  f.add("OBR",
        {{"pozycja", 7}, {"rodzaj", std::string("ZW")}, {"rok", 2024}, {"miesiac", 3}, {"z_w", Money::from_zl(500)}});
  f.add("OBR", {{"pozycja", 7},
                {"rodzaj", std::string("WZ")},
                {"rok", 2024},
                {"miesiac", 2},
                {"wart_pocz", Money::from_zl(777)}});
  f.add("OBR", {{"pozycja", 8}, {"rodzaj", std::string("PZ")}, {"wart_pocz", Money::from_zl(1)}});
  f.add("ODP", {{"pozycja", 7}, {"rok", 2024}, {"miesiac", 1}, {"kwota", Money::from_grosze(25000)}});
  f.add("ODP", {{"pozycja", 7}, {"rok", 2024}, {"miesiac", 2}, {"kwota", Money::from_grosze(25001)}});
  MainRegister m(f.access, f.st, f.clock);
  ASSERT_TRUE(f.access.go(c, "BAZA"));
  const CardPanel p = m.panel();
  EXPECT_EQ(p.pozycja_text, "7");
  EXPECT_EQ(p.krst_opis, "Zespoły komputerowe");
  EXPECT_EQ(p.dzial_opis, "błędny kod działu");
  EXPECT_EQ(p.wart_pocz, nbsp("10 000,00 zł"));
  EXPECT_EQ(p.value_total_label, nbsp("Suma wart. 10 500,00 zł"));
  EXPECT_EQ(p.write_off_total_label, nbsp("Suma umorzeń: 500,01 zł"));
  ASSERT_EQ(p.history.size(), 3u);
  EXPECT_EQ(p.history[0].rodzaj, "ZW");  // newest first
  EXPECT_EQ(p.history[2].rodzaj, "PZ");
  ASSERT_EQ(p.write_offs.size(), 2u);
  EXPECT_EQ(p.write_offs[0].miesiac, 2);
  EXPECT_TRUE(p.zw_wz_enabled);
  EXPECT_EQ(f.access.recno("BAZA"), c);
  EXPECT_EQ(card_row_colour(p.card, f.st), kRowActive);
  EXPECT_EQ(print_caption("PZ"), "Drukuj OT");
  EXPECT_EQ(print_caption("BO"), "Drukuj BO");
  EXPECT_EQ(print_caption("XX"), "");
}

TEST(MainRegister, WithdrawnCardIsGreyAndHasNoZwWz) {
  RegisterFixture f;
  const auto c = f.add_card({{"pozycja", 2},
                             {"wart_pocz", Money::from_zl(100)},
                             {"do_dnia", Date::ymd(2024, 2, 1)},
                             {"podstawa3", std::string("WZ 1")}});
  const auto d = f.add_card({{"pozycja", 3}});
  MainRegister m(f.access, f.st, f.clock);
  ASSERT_TRUE(f.access.go(c, "BAZA"));
  const CardPanel p = m.panel();
  EXPECT_TRUE(p.withdrawn);
  EXPECT_EQ(p.wycofano, "2024.02.01");
  EXPECT_FALSE(p.zw_wz_enabled);
  EXPECT_EQ(card_row_colour(p.card, f.st), kRowWithdrawn);
  ASSERT_TRUE(f.access.go(d, "BAZA"));
  EXPECT_EQ(card_row_colour(m.panel().card, f.st), kRowWrittenOff);
}

// Records are matched by position: card 4 takes its OBR and ODP rows with it, while card 5 keeps
// its own. The WPL row of position 4 stays on purpose of the check below, so deletion does not
// cover that table.
TEST(MainRegister, DeletingACardRemovesItsRecordsButNotOthers) {
  RegisterFixture f;
  const auto c = f.add_card({{"pozycja", 4}});
  f.add_card({{"pozycja", 5}});
  f.add("OBR", {{"pozycja", 4}, {"rodzaj", std::string("PZ")}});
  f.add("OBR", {{"pozycja", 5}, {"rodzaj", std::string("PZ")}});
  f.add("ODP", {{"pozycja", 4}, {"rok", 2024}, {"miesiac", 1}});
  f.add("WPL", {{"pozycja", 4}, {"status", std::string("AKT")}});
  MainRegister m(f.access, f.st, f.clock);
  ASSERT_TRUE(m.delete_card(c));
  EXPECT_FALSE(f.access.go(c, "BAZA"));
  EXPECT_FALSE(f.access.go(1, "OBR"));
  // The second row is still found under number 2, so deleting row 1 does not renumber the rows
  // after it.
  EXPECT_TRUE(f.access.go(2, "OBR"));
  EXPECT_FALSE(f.access.go(1, "ODP"));
  EXPECT_TRUE(f.access.go(1, "WPL"));
}

// A value change of a closed year stays in the history; one of the working year, or of the year
// before while the working year is not opened yet, may be deleted.
TEST(MainRegister, ADocumentOfAClosedYearIsNotDeletedFromTheHistory) {
  struct Case {
    int rok;
    bool rok_rej;
    bool deleted;
  };
  for (const Case& c :
       {Case{2023, true, false}, Case{2024, true, true}, Case{2023, false, true}, Case{2022, false, false}}) {
    SCOPED_TRACE(std::to_string(c.rok) + (c.rok_rej ? " opened" : " not opened"));
    RegisterFixture f;
    f.st.mm_miesiac = c.rok_rej ? 3 : 1;
    f.st.mm_rok = 2024;
    f.st.mm_rok_rej = c.rok_rej;
    f.add_card({{"pozycja", 4}});
    const auto zw = f.add("OBR", {{"pozycja", 4},
                                  {"rodzaj", std::string("ZW")},
                                  {"rok", c.rok},
                                  {"miesiac", 11},
                                  {"dokument", std::string("3 / ") + std::to_string(c.rok)}});
    MainRegister m(f.access, f.st, f.clock);
    EXPECT_EQ(m.history_delete_refused(zw).empty(), c.deleted) << m.history_delete_refused(zw);
    EXPECT_EQ(m.delete_history(zw), c.deleted);
    EXPECT_EQ(f.access.go(zw, "OBR"), !c.deleted);
  }
}

TEST(MainRegister, CorrectionSortCycleAndSearch) {
  RegisterFixture f;
  const auto c = f.add_card({{"pozycja", 12}, {"nazwa", std::string("żuraw")}, {"numer", std::string("INW-1")}});
  const auto d = f.add_card({{"pozycja", 120}, {"nazwa", std::string("Biurko")}, {"numer", std::string("B-2")}});
  MainRegister m(f.access, f.st, f.clock);
  MainRegister::Correction k;
  k.nazwa = "Żuraw wieżowy";
  k.krst = "";
  k.numer = "INW-1";
  k.rok_prod = 2001;
  k.stawka = Decimal(1250, 2);
  ASSERT_TRUE(m.save_correction(c, k));
  EXPECT_EQ(f.text("BAZA", c, "nazwa"), "Żuraw wieżowy");
  EXPECT_EQ(f.text("BAZA", c, "user_upd"), "demo");
  EXPECT_EQ(f.text("BAZA", c, "stawka"), "12.50");
  // The cycle and its labels; an order outside it goes to positions.
  const std::pair<int, std::pair<int, const char*>> cycle[] = {
      {1, {2, "wg KRST"}},    {2, {3, "wg działów"}}, {3, {4, "wg num.ewid."}}, {4, {6, "wg nazwy"}},
      {6, {1, "wg pozycji"}}, {5, {1, "wg pozycji"}}, {0, {1, "wg pozycji"}}};
  for (const auto& [from, to] : cycle) {
    EXPECT_EQ(next_sort(from).tag, to.first) << from;
    EXPECT_STREQ(next_sort(from).label, to.second) << from;
  }
  EXPECT_EQ(header_sort_tag(1), 6);
  EXPECT_EQ(header_sort_tag(3), 0);
  // Search: position prefix, inventory number, name without regard to case.
  (void)f.access.set_order(1, "BAZA");
  EXPECT_EQ(m.search("12"), c);
  EXPECT_EQ(m.search("120"), d);
  EXPECT_EQ(m.search("inw"), c);
  EXPECT_EQ(m.search("biu"), d);
  EXPECT_EQ(m.search("żUR"), c);
  EXPECT_EQ(m.search("nic"), 0u);
  EXPECT_EQ(f.access.order("BAZA"), 1);
}

TEST(MainRegister, NameSearchIgnoresCaseAndPolishLetters) {
  RegisterFixture f;
  const auto zuraw = f.add_card({{"pozycja", 1}, {"nazwa", std::string("Żuraw wieżowy")}});
  const auto zurek = f.add_card({{"pozycja", 2}, {"nazwa", std::string("Zurek ceramiczny")}});
  const auto lodz = f.add_card({{"pozycja", 3}, {"nazwa", std::string("Łódź motorowa")}});
  const auto szafa = f.add_card({{"pozycja", 4}, {"nazwa", std::string("Szafa gięta")}});
  MainRegister m(f.access, f.st, f.clock);
  struct Case {
    const char* typed;
    std::uint32_t card;
  };
  const Case cases[] = {
      {"zur", zurek},   // both begin so; "ZUREK" comes first among the keys
      {"żura", zuraw},  // a Polish letter typed stands for its plain letter too
      {"zura", zuraw},
      {"ZURAW WIEZ", zuraw},
      {"lodz", lodz},
      {"ŁÓDŹ M", lodz},
      {"szafa gieta", szafa},
      // no such names
      {"zurx", 0},
      {"lodka", 0},
      {"ą", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(m.search(c.typed), c.card) << c.typed;
}

// On a register of names made of syllables full of Polish letters, where any beginning is shared
// by many names and spelt in many ways (more than 64 spellings for most typed texts), every
// search finds the card a walk over every card would: the first in the name tag's order (its
// upper-case key, then its record) whose name reads as the typed text.
TEST(MainRegister, NameSearchFindsTheFirstCardOfTheTagThatReadsAsTheTyped) {
  RegisterFixture f;
  const char* syllables[] = {"za", "ża", "źa ", "zó", "ło", "lo", "ść", "sc", "ęś", "es", "ną", "na", "ca", "ća"};
  std::mt19937 rng(7);
  struct Named {
    std::string key;  // the name tag's key: upper case, Windows-1250, padded
    std::uint32_t recno;
    std::string plain;
  };
  // Upper case with Polish letters taken for plain ones, of Windows-1250 bytes.
  const auto plain = [](std::string bytes) {
    const std::string from = "\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF", to = "ACELNOSZZ";
    for (char& ch : bytes)
      if (std::size_t at = from.find(ch); at != std::string::npos) ch = to[at];
    return bytes;
  };
  std::vector<Named> names;
  std::vector<std::string> typed;
  for (int p = 1; p <= 400; ++p) {
    std::string name;
    const int n = 2 + static_cast<int>(rng() % 6);
    for (int i = 0; i < n; ++i) name += syllables[rng() % std::size(syllables)];
    if (rng() % 3 == 0) name[0] = 'z';  // lower case where the others are upper
    const std::uint32_t r = f.add_card({{"pozycja", p}, {"nazwa", name}});
    std::string key = upper_cp1250(utf8_to_cp1250(name));
    key.resize(50, ' ');
    names.push_back({key, r, plain(key)});
    if (p % 9 == 0) typed.push_back(name.substr(0, std::min<std::size_t>(name.size(), 4 + p % 11)));
  }
  typed.insert(typed.end(), {"ZAZA", "żażą", "łoś", "LOSC", "ćaca", "zzz", "nanana"});
  MainRegister m(f.access, f.st, f.clock);
  for (const std::string& t : typed) {
    // The search takes the typed text without blanks around it.
    const std::string want_plain = plain(upper_cp1250(utf8_to_cp1250(trim(t))));
    const Named* best = nullptr;
    for (const Named& n : names) {
      if (n.plain.compare(0, want_plain.size(), want_plain) != 0) continue;
      if (best == nullptr || n.key < best->key || (n.key == best->key && n.recno < best->recno)) best = &n;
    }
    EXPECT_EQ(m.search(t), best == nullptr ? 0u : best->recno) << t;
  }
}

}  // namespace
}  // namespace irv::reg
