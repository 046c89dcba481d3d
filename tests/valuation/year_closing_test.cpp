/*
 * Checks how closing a year turns the values a card has reached into its opening balance for the
 * next year, on cards held in memory. One sample card, altered for the case at hand, goes either
 * through close_year, which takes the whole list with the program state and marks the year as
 * opened, or through close_year_card, which handles a single card for a given year and period. The
 * cases cover the sums carried, the cards skipped or zeroed, the months in which closing is
 * refused and the set of fields it may write.
 */
#include "valuation/year_closing.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "valuation/formulas.h"
#include "valuation_scenario.h"

namespace irv {
namespace {

using testing::day;
using testing::started_at;
using testing::zl;

// A card from May 2023 through the year 2024, with the January value change of 2025 already in
// its pending fields when the closing of 2024 runs.
Card card_through_2024() {
  Card c;
  c.pozycja = 1;
  c.z_dnia = day("2023.05.10");
  c.start_ew = day("2023.05.01");
  // With wartosc_bo left at zero, the closing starts from this initial value. Once an opening
  // balance is present it takes that instead, as the correction case below shows.
  c.wart_pocz = zl("10000");
  c.wart_pdum = zl("8000");
  c.wart_pdnk = zl("400");
  c.wart_umpo = zl("1000");
  c.wart_umpnk = zl("70");
  c.z_wartosc = zl("500");
  c.z_wart_pd = zl("300");
  c.z_wart_pnk = zl("30");
  c.z_umorz = zl("50");
  c.z_umorz_nk = zl("5");
  c.z_w = zl("200");  // ZW of January 2025
  c.z_w_pd = zl("200");
  c.z_u = zl("20");
  c.umorz = zl("1200");
  c.umorz_nk = zl("60");
  // These two corrections must leave no trace in the result: the expected 2270 and 10700 are
  // reached without the 999 and the 111.
  c.umorz_bk = zl("999");  // a correction without its opening balance
  c.wartosc_bk = zl("111");
  return c;
}

TEST(YearClosing, CardInTheRegisterGetsItsYearEndValuesAsOpeningBalance) {
  ProgramState s = started_at(2025, 1, false);
  std::vector<Card> cards = {card_through_2024()};
  ASSERT_TRUE(close_year(cards, s));
  const Card& c = cards[0];
  EXPECT_EQ(c.wartosc_bo, zl("10700"));  // 10 000 + 500 of the year + 200 of January
  EXPECT_EQ(c.umorz_bo, zl("2270"));     // 1 000 initial + 50 + 20 + 1 200 registered
  EXPECT_EQ(c.wart_pd_bo, zl("8500"));
  EXPECT_EQ(c.wart_nk_bo, zl("430"));
  EXPECT_EQ(c.umorz_bonk, zl("135"));   // 70 initial + 5 + 60 registered
  EXPECT_EQ(c.umorz_bopo, zl("2135"));  // the cost part: 2 270 - 135
  EXPECT_EQ(c.umorz, Money());
  EXPECT_EQ(c.umorz_nk, Money());
  // The pending amounts are now part of the opening balance, so leaving them set would count them
  // a second time: 10700 + 500 + 200 instead of 10700.
  for (Money Card::*m : {&Card::z_wartosc, &Card::z_wart_pd, &Card::z_wart_pnk, &Card::z_umorz, &Card::z_umorz_nk,
                         &Card::z_w, &Card::z_w_pd, &Card::z_w_pnk, &Card::z_u, &Card::z_u_nk, &Card::wartosc_bk,
                         &Card::wart_pd_bk, &Card::wart_nk_bk, &Card::umorz_bk, &Card::umorz_bkpo, &Card::umorz_bknk}) {
    EXPECT_EQ(c.*m, Money());
  }
  EXPECT_TRUE(s.mm_rok_rej);
  // The values seen through the formulas are those of the end of the year.
  EXPECT_EQ(wart_ew(c, period_of(s)), zl("10700"));
  EXPECT_EQ(um_ak(c, period_of(s)), zl("2270"));
}

TEST(YearClosing, ValuesSeenThroughTheFormulasCarryOverTheYearEnd) {
  const Period p = period_of(started_at(2025, 1, false));
  std::vector<Card> variants = {card_through_2024()};
  Card with_opening = card_through_2024();
  with_opening.wartosc_bo = zl("12000");
  with_opening.wart_pd_bo = zl("9000");
  with_opening.wart_nk_bo = zl("500");
  with_opening.umorz_bo = zl("3000");
  with_opening.umorz_bonk = zl("90");
  // Closing drops corrections, so this variant carries none and the values before and after can be
  // compared directly.
  with_opening.umorz_bk = Money();
  with_opening.wartosc_bk = Money();
  variants.push_back(with_opening);
  Card no_register_start = card_through_2024();
  // A card with neither date is still closed; the missing dates do not make it count as new.
  no_register_start.start_ew = Date();
  no_register_start.z_dnia = Date();
  variants.push_back(no_register_start);

  // Each variant is closed as a copy, and the values are read with the same period before and
  // after, so a difference can come only from the card's fields.
  for (Card c : variants) {
    const Money ew = wart_ew(c, p), ew2 = wart_ew2(c, p), ew3 = wart_ew3(c, p);
    const Money ak = um_ak(c, p), ak3 = um_ak3(c, p);
    ASSERT_TRUE(close_year_card(c, 2025, p));
    EXPECT_EQ(wart_ew(c, p), ew);
    EXPECT_EQ(wart_ew2(c, p), ew2);
    EXPECT_EQ(wart_ew3(c, p), ew3);
    EXPECT_EQ(um_ak(c, p), ak);
    EXPECT_EQ(um_ak3(c, p), ak3);
  }
}

TEST(YearClosing, OpeningBalanceWithCorrectionIsReplacedWithoutTheCorrection) {
  ProgramState s = started_at(2025, 1, false);
  Card c = card_through_2024();
  c.wartosc_bo = zl("9000");
  c.wartosc_bk = zl("-100");
  c.umorz_bo = zl("3000");
  c.umorz_bk = zl("40");
  std::vector<Card> cards = {c};
  ASSERT_TRUE(close_year(cards, s));
  // The corrections are zeroed before the new balance is taken.
  EXPECT_EQ(cards[0].wartosc_bo, zl("9700"));
  // 3000 + 50 + 20 + 1200. The initial 1000 is not added on top of an existing opening balance,
  // and the correction of 40 is left out.
  EXPECT_EQ(cards[0].umorz_bo, zl("4270"));
}

TEST(YearClosing, CardEnteredInJanuaryOfTheNewYearIsLeftUntouched) {
  ProgramState s = started_at(2025, 1, false);
  Card c = card_through_2024();
  c.start_ew = day("2025.01.01");
  c.z_dnia = day("2025.01.07");
  std::vector<Card> cards = {c};
  ASSERT_TRUE(close_year(cards, s));
  EXPECT_EQ(cards[0], c);
  // The single-card call reports the skip by returning false, while close_year above still
  // succeeds with such a card in its list.
  EXPECT_FALSE(close_year_card(c, 2025, period_of(s)));
}

TEST(YearClosing, CardWithdrawnInTheClosedYearGetsZeroOpeningAndKeepsItsWriteOffs) {
  ProgramState s = started_at(2025, 1, false);
  Card c = card_through_2024();
  c.do_dnia = day("2024.06.30");
  // Set to non-zero beforehand so that the zeros expected below prove the fields were written.
  c.wartosc_bo = zl("9000");
  c.umorz_bopo = zl("5");
  std::vector<Card> cards = {c};
  ASSERT_TRUE(close_year(cards, s));
  const Card& after = cards[0];
  for (Money Card::*m : {&Card::wartosc_bo, &Card::umorz_bo, &Card::wart_pd_bo, &Card::umorz_bopo, &Card::wart_nk_bo,
                         &Card::umorz_bonk, &Card::z_wartosc, &Card::z_w, &Card::umorz_bk}) {
    EXPECT_EQ(after.*m, Money());
  }
  EXPECT_EQ(after.umorz, zl("1200"));
  EXPECT_EQ(after.umorz_nk, zl("60"));
}

TEST(YearClosing, WithdrawalOnNewYearsDayStillCarriesTheBalance) {
  ProgramState s = started_at(2025, 1, false);
  Card c = card_through_2024();
  // One day past the closed year: the card is treated as still held at the year end, so its
  // write-offs move into the opening balance and umorz becomes zero.
  c.do_dnia = day("2025.01.01");
  std::vector<Card> cards = {c};
  ASSERT_TRUE(close_year(cards, s));
  EXPECT_EQ(cards[0].wartosc_bo, zl("10700"));
  EXPECT_EQ(cards[0].umorz, Money());
}

TEST(YearClosing, OnlyInJanuaryOfAYearNotOpened) {
  const Card c = card_through_2024();
  // An opened year in January, an unopened year in February, and December: each is refused, with
  // the card and the flag left as they were.
  for (ProgramState s : {started_at(2025, 1, true), started_at(2025, 2, false), started_at(2024, 12, true)}) {
    std::vector<Card> cards = {c};
    const ProgramState before = s;
    EXPECT_FALSE(close_year(cards, s));
    EXPECT_EQ(cards[0], c);
    EXPECT_EQ(s.mm_rok_rej, before.mm_rok_rej);
  }
}

TEST(YearClosing, WritesOnlyTheFieldsItDeclares) {
  const Period p = period_of(started_at(2025, 1, false));
  const Card before = testing::card_with_every_amount_set(1);
  Card after = before;
  ASSERT_TRUE(close_year_card(after, 2025, p));
  std::set<std::string> allowed = {"z_wartosc",  "z_wart_pd",  "z_wart_pnk", "z_umorz",    "z_umorz_nk", "z_w",
                                   "z_w_pd",     "z_w_pnk",    "z_u",        "z_u_nk",     "wartosc_bk", "wart_pd_bk",
                                   "wart_nk_bk", "umorz_bk",   "umorz_bkpo", "umorz_bknk", "wartosc_bo", "umorz_bo",
                                   "wart_pd_bo", "umorz_bopo", "wart_nk_bo", "umorz_bonk", "umorz",      "umorz_nk"};
  // Checks in one direction only: a field changed outside the list fails, a listed field that kept
  // its amount passes. Only money fields are compared.
  for (const std::string& f : testing::changed_money_fields(before, after)) {
    EXPECT_TRUE(allowed.count(f)) << f;
  }
}

}  // namespace
}  // namespace irv
