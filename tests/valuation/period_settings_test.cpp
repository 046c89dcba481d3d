/*
 * Checks the moves of the working month made in memory: back to January of the year being
 * reported, or to a month typed by hand. The reset tests build cards, documents and write-off
 * records with the small helpers, start a ProgramState at some month and pass it all to
 * reset_year, which changes the state, the cards and the write-off list in place. The documents
 * are const there: they are only the source of what returns as pending. One test goes a step
 * lower, calling reset_working_month and then reset_year_card. The last test covers
 * save_working_month, which either sets month and year or answers with a refusal.
 */
#include "valuation/period_settings.h"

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

// An opening balance of 10000 with 2500 written off, and on top of it non-zero amounts gathered
// during the year, so that one the reset skips would show. z_w_pd is not set here, so a value
// found in it later has come from the documents. do_dnia is left for the test to set when the card
// is to be withdrawn.
Card card_with_a_year_of_work(int pozycja) {
  Card c;
  c.pozycja = pozycja;
  c.z_dnia = day("2022.03.10");
  c.start_ew = day("2022.03.01");
  c.wart_pocz = c.wart_pdum = zl("10000");
  c.wartosc_bo = c.wart_pd_bo = zl("10000");
  c.umorz_bo = zl("2500");
  c.z_wartosc = zl("300");
  c.z_wart_pd = zl("300");
  c.z_umorz = zl("10");
  c.z_w = zl("40");
  c.z_u_nk = zl("4");
  c.umorz = zl("415");
  c.umorz_nk = zl("15");
  c.wartosc_bk = zl("-100");
  c.umorz_bkpo = zl("7");
  return c;
}

// The amount goes into both z_w and z_w_pd, which is why a test can expect the same sum in the two
// pending fields of the card.
ObrotRecord zw(int pozycja, int rok, int miesiac, const char* z_w) {
  ObrotRecord o;
  o.pozycja = pozycja;
  o.rodzaj = kRodzajZW;
  o.rok = rok;
  o.miesiac = miesiac;
  o.z_w = o.z_w_pd = zl(z_w);
  return o;
}

ObrotRecord bo(int pozycja, int rok, int miesiac, const char* wartosc_bk) {
  ObrotRecord o;
  o.pozycja = pozycja;
  o.rodzaj = kRodzajBO;
  o.rok = rok;
  o.miesiac = miesiac;
  o.wartosc_bk = zl(wartosc_bk);
  return o;
}

// The amount is fixed because the tests tell records apart by card, year and month.
OdpisRecord odpis(int pozycja, int rok, int miesiac) {
  OdpisRecord o;
  o.pozycja = pozycja;
  o.rok = rok;
  o.miesiac = miesiac;
  o.kwota = zl("83.33");
  return o;
}

TEST(YearReset, FromJuneOfAnOpenedYear) {
  ProgramState s = started_at(2024, 6, true);
  EXPECT_EQ(year_reset_caption(s), "Rok: 2024 - wykonaj zerowanie roku");
  EXPECT_EQ(year_reset_question_title(s), "Powrót do bilansu otwarcia roku 2024...");

  // The two withdrawals lie on either side of January 2024, the month the reset returns to: August
  // 2023 is before it, so that card must stay whole, while March 2024 is inside the year and the
  // card is reset like a working one.
  Card long_ago = card_with_a_year_of_work(2);
  long_ago.do_dnia = day("2023.08.31");
  Card withdrawn_this_year = card_with_a_year_of_work(3);
  withdrawn_this_year.do_dnia = day("2024.03.15");
  std::vector<Card> cards = {card_with_a_year_of_work(1), long_ago, withdrawn_this_year};
  // For card 1 only 120 + 5 = 125 may come back. Each 999 is a trap: a document of February, one
  // of January 2023, and one of January 2024 on the card withdrawn in 2023.
  const std::vector<ObrotRecord> obroty = {zw(1, 2024, 1, "120"), zw(1, 2024, 1, "5"),   zw(1, 2024, 2, "999"),
                                           zw(1, 2023, 1, "999"), bo(1, 2024, 1, "-50"), zw(2, 2024, 1, "999"),
                                           zw(3, 2024, 1, "33")};
  std::vector<OdpisRecord> odpisy = {odpis(1, 2023, 12), odpis(1, 2024, 1), odpis(2, 2023, 7), odpis(1, 2024, 5),
                                     odpis(3, 2024, 2)};

  reset_year(cards, obroty, odpisy, s);

  EXPECT_EQ(s.mm_miesiac, 1);
  EXPECT_EQ(s.mm_rok, 2024);
  EXPECT_TRUE(s.mm_rok_rej);

  const Card& c = cards[0];
  EXPECT_EQ(c.z_wartosc, Money());
  EXPECT_EQ(c.z_wart_pd, Money());
  EXPECT_EQ(c.z_umorz, Money());
  EXPECT_EQ(c.umorz, Money());
  EXPECT_EQ(c.umorz_nk, Money());
  EXPECT_EQ(c.z_u_nk, Money());
  EXPECT_EQ(c.z_w, zl("125")) << "January's value changes come back as pending";
  EXPECT_EQ(c.z_w_pd, zl("125"));
  EXPECT_EQ(c.wartosc_bk, Money()) << "January's corrections are not put back";
  EXPECT_EQ(c.umorz_bkpo, Money());
  // What stays: the opening balance and the documents.
  EXPECT_EQ(c.wartosc_bo, zl("10000"));
  EXPECT_EQ(c.umorz_bo, zl("2500"));
  // The opening 10000 plus the pending 125 gives 10125; with the year's write-offs zeroed, only
  // the opening 2500 is left.
  EXPECT_EQ(wart_ew(c, period_of(s)), zl("10125"));
  EXPECT_EQ(um_ak(c, period_of(s)), zl("2500"));

  EXPECT_EQ(cards[1], long_ago) << "withdrawn in an earlier year: not touched";
  EXPECT_EQ(cards[2].umorz, Money());
  EXPECT_EQ(cards[2].z_w, zl("33"));
  EXPECT_EQ(cards[2].do_dnia, day("2024.03.15"));

  // Of five records the three of 2024 are gone, card 3's among them; the two of 2023 keep their
  // order.
  ASSERT_EQ(odpisy.size(), 2u);
  EXPECT_EQ(odpisy[0], odpis(1, 2023, 12));
  EXPECT_EQ(odpisy[1], odpis(2, 2023, 7));
}

TEST(YearReset, FromJanuaryOfAYearNotOpened) {
  // December 2024 registered, the closing of 2024 not yet done: the cards hold 2024's opening.
  ProgramState s = started_at(2025, 1, false);
  Card withdrawn_2024 = card_with_a_year_of_work(1);
  withdrawn_2024.do_dnia = day("2024.03.31");  // of the reporting year 2024: not long ago
  Card withdrawn_2023 = card_with_a_year_of_work(2);
  withdrawn_2023.do_dnia = day("2023.11.30");
  std::vector<Card> cards = {withdrawn_2024, withdrawn_2023};
  // The state stands at January 2025, but that year is not opened, so the reset goes back to
  // January 2024: its 70 returns and the 999 of January 2025 does not.
  const std::vector<ObrotRecord> obroty = {zw(1, 2024, 1, "70"), zw(1, 2025, 1, "999")};
  std::vector<OdpisRecord> odpisy = {odpis(1, 2024, 1), odpis(1, 2024, 12), odpis(1, 2023, 12), odpis(2, 2023, 11)};

  reset_year(cards, obroty, odpisy, s);

  EXPECT_EQ(s.mm_miesiac, 1);
  EXPECT_EQ(s.mm_rok, 2024);
  EXPECT_TRUE(s.mm_rok_rej);
  EXPECT_EQ(cards[0].umorz, Money());
  EXPECT_EQ(cards[0].z_w, zl("70"));
  EXPECT_EQ(cards[1], withdrawn_2023);
  ASSERT_EQ(odpisy.size(), 2u);
  EXPECT_EQ(odpisy[0].rok, 2023);
  EXPECT_EQ(odpisy[1].rok, 2023);
}

// Whatever month the program was started at, the reset leaves a card withdrawn before the year it
// goes back to as it is (its write-offs of the year it left in stay, with their records), and the
// reset run again from the January it reached (a second time, or after a crash) changes nothing.
TEST(YearReset, RunAgainFromItsJanuaryItChangesNothingMore) {
  const ProgramState starts[] = {started_at(2025, 3, true), started_at(2025, 1, true), started_at(2025, 7, true)};
  // Taken by value, since reset_year moves the state and the starts are const.
  for (ProgramState s : starts) {
    SCOPED_TRACE(std::to_string(s.mm_miesiac));
    Card withdrawn_2024 = card_with_a_year_of_work(1);
    // Withdrawn in 2024 like the card reset in the test above, but here the reset goes back to
    // 2025, so this one counts as withdrawn earlier and keeps even its umorz of 415.
    withdrawn_2024.do_dnia = day("2024.05.31");
    withdrawn_2024.wartosc_bo = withdrawn_2024.umorz_bo = Money();  // the closing of 2024 zeroed them
    Card working = card_with_a_year_of_work(2);
    std::vector<Card> cards = {withdrawn_2024, working};
    const std::vector<ObrotRecord> obroty = {zw(2, 2025, 1, "40")};
    std::vector<OdpisRecord> odpisy = {odpis(1, 2024, 5), odpis(2, 2025, 1), odpis(2, 2025, 2)};
    reset_year(cards, obroty, odpisy, s);
    EXPECT_EQ(s.mm_miesiac, 1);
    EXPECT_EQ(s.mm_rok, 2025);
    EXPECT_EQ(cards[0], withdrawn_2024);
    EXPECT_EQ(cards[1].umorz, Money());
    EXPECT_EQ(cards[1].z_w, zl("40"));
    ASSERT_EQ(odpisy.size(), 1u);

    // The second run must set the pending change anew and not add to it: adding would turn card
    // 2's 40 into 80.
    const std::vector<Card> once = cards;
    testing::restart(s);
    reset_year(cards, obroty, odpisy, s);
    EXPECT_EQ(cards, once);
    EXPECT_EQ(odpisy.size(), 1u);
  }
}

TEST(YearReset, WritesOnlyTheFieldsItDeclares) {
  ProgramState s = started_at(2024, 6, true);
  // With every amount set, a field the reset zeroes shows up as changed. No documents are passed,
  // so z_w and its companions end at zero as well.
  const Card before = testing::card_with_every_amount_set(1);
  Card after = before;
  reset_working_month(s);
  ASSERT_TRUE(reset_year_card(after, {}, s));
  // The sets must be equal, so a field written in excess fails the test just as a forgotten one
  // does. A new amount the reset should clear has to be added here.
  EXPECT_EQ(testing::changed_money_fields(before, after),
            (std::set<std::string>{"z_wartosc", "z_wart_pd", "z_wart_pnk", "z_umorz", "z_umorz_nk", "z_w", "z_w_pd",
                                   "z_w_pnk", "z_u", "z_u_nk", "umorz", "umorz_nk", "wartosc_bk", "wart_pd_bk",
                                   "wart_nk_bk", "umorz_bk", "umorz_bkpo", "umorz_bknk"}));
}

TEST(WorkingMonthSettings, SaveAcceptsOnlyAPlausibleMonth) {
  struct SaveCase {
    int month, year;
    const char* refusal;  // nullptr: saved
  };
  // The years 1958 and 2050 are the outermost accepted, 1957 and 2051 the nearest refused. With
  // both values wrong, as in 0 and 0, the answer is about the month, so the month is judged first.
  const SaveCase cases[] = {
      {5, 2024, nullptr},       {1, 1958, nullptr},       {12, 2050, nullptr},      {0, 2024, kMsgBadMonth},
      {13, 2024, kMsgBadMonth}, {-1, 2024, kMsgBadMonth}, {99, 2024, kMsgBadMonth}, {5, 1957, kMsgBadYear},
      {5, 2051, kMsgBadYear},   {5, 0, kMsgBadYear},      {0, 0, kMsgBadMonth},
  };
  for (const SaveCase& sc : cases) {
    SCOPED_TRACE(std::to_string(sc.month) + "." + std::to_string(sc.year));
    // Started with the year not opened, so a save that set the flag to true would be caught below.
    ProgramState s = started_at(2024, 3, false);
    const ProgramState before = s;
    std::optional<std::string> refusal = save_working_month(s, sc.month, sc.year);
    if (sc.refusal == nullptr) {
      EXPECT_FALSE(refusal.has_value());
      EXPECT_EQ(s.mm_miesiac, sc.month);
      EXPECT_EQ(s.mm_rok, sc.year);
    } else {
      ASSERT_TRUE(refusal.has_value());
      EXPECT_EQ(*refusal, sc.refusal);
      EXPECT_EQ(s.mm_miesiac, before.mm_miesiac);
      EXPECT_EQ(s.mm_rok, before.mm_rok);
    }
    EXPECT_EQ(s.mm_rok_rej, before.mm_rok_rej) << "the year flag stays as loaded";
    EXPECT_EQ(s.dat_1, before.dat_1) << "the fixed period follows only at the next start";
  }
}

}  // namespace
}  // namespace irv
