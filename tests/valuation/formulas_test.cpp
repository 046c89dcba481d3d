/*
 * Values a depreciable card for a period and compares the results with worked amounts: its worth,
 * its accumulated write-off, and what came in or went out. Each table row alters one base card
 * through its setup function, turns a working month into a Period with period_of, and finds the
 * formulas by name. The Period covers the month before the working one, so a start in March 2024
 * gives dat_2 = 29 February. Further tests pin the entry and exit dates and the opening-balance
 * accessors.
 */
#include "valuation/formulas.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "valuation_scenario.h"

namespace irv {
namespace {

using testing::day;
using testing::started_at;
using testing::zl;

using Formula = std::function<Money(const Card&, const Period&)>;

// Maps the names used in FormulaCase to the functions. The table is built on the first call and
// shared afterwards; at() throws for a name missing here, so a formula must be added before a case
// can use it.
const std::map<std::string, Formula>& formulas() {
  static const std::map<std::string, Formula> table = {
      {"wart_ew", wart_ew},   {"wart_ew2", wart_ew2},   {"wart_ew3", wart_ew3},         {"um_ak", um_ak},
      {"um_ak3", um_ak3},     {"weszlor", weszlor},     {"weszlor2", weszlor2},         {"weszlom", weszlom},
      {"weszlom2", weszlom2}, {"zeszlor", zeszlor},     {"zeszlor2", zeszlor2},         {"zeszlor_u", zeszlor_u},
      {"zeszlod", zeszlod},   {"zeszlod2", zeszlod2},   {"zeszlod_u", zeszlod_u},       {"zeszlom", zeszlom},
      {"zeszlom2", zeszlom2}, {"zeszlom_u", zeszlom_u}, {"remaining", remaining_value},
  };
  return table;
}

// A card accepted in May 2023 for 10 000.00 (9 000.00 depreciable, 1 000.00 of it non-cost),
// with 500.00 written off before it entered the register, 50.00 of that non-cost.
Card base_card() {
  Card c;
  c.pozycja = 1;
  c.wart_pocz = zl("10000");
  c.wart_pdum = zl("9000");
  c.wart_pdnk = zl("1000");
  // These two count as the accumulated write-off while the card has no opening write-off, so um_ak
  // starts from 500.00 and remaining is 10 000 - 500 = 9 500.
  c.wart_umpo = zl("500");
  c.wart_umpnk = zl("50");
  c.z_dnia = day("2023.05.10");
  c.start_ew = day("2023.05.01");
  c.start_um = day("2023.06.01");
  return c;
}

struct FormulaCase {
  const char* name;
  int year, month;  // the working month the program was started with
  bool opened;
  std::function<void(Card&)> setup;
  bool dawno;
  std::map<std::string, const char*> expected;  // formula -> amount; the others unchecked
};

TEST(ValueFormulas, TableOfCards) {
  const std::vector<FormulaCase> cases = {
      {"in the register, no opening balance: the initial values",
       2024,
       3,
       true,
       [](Card&) {},
       false,
       {{"wart_ew", "10000"},
        {"wart_ew2", "9000"},
        {"wart_ew3", "1000"},
        {"um_ak", "500"},
        {"um_ak3", "50"},
        {"weszlor", "10000"},
        {"weszlom", "0"},
        {"zeszlor", "0"},
        {"zeszlod", "0"},
        {"remaining", "9500"}}},
      {"opening balance with its correction replaces the initial value",
       2024,
       3,
       true,
       [](Card& c) {
         // The corrected opening balance and both change amounts add up: wart_ew is 12 000 - 200 +
         // 500 + 100 = 12 400, wart_ew2 is 11 000 + 100 + 40 + 4, and wart_ew3 is 900 - 50 + 7 +
         // 3.
         c.wartosc_bo = zl("12000");
         c.wartosc_bk = zl("-200");
         c.wart_pd_bo = zl("11000");
         c.wart_pd_bk = zl("100");
         c.wart_nk_bo = zl("900");
         c.wart_nk_bk = zl("-50");
         // um_ak is 3 000 + 100 + 10 + 5 + 200 = 3 315, the base card's 500.00 being replaced;
         // remaining is then 12 400 - 3 315 = 9 085.
         c.umorz_bo = zl("3000");
         c.umorz_bk = zl("100");
         c.umorz_bonk = zl("300");
         c.umorz_bknk = zl("30");
         c.z_wartosc = zl("500");
         c.z_w = zl("100");
         c.z_wart_pd = zl("40");
         c.z_w_pd = zl("4");
         c.z_wart_pnk = zl("7");
         c.z_w_pnk = zl("3");
         c.z_umorz = zl("10");
         c.z_u = zl("5");
         c.umorz = zl("200");
         c.z_umorz_nk = zl("1");
         c.z_u_nk = zl("2");
         c.umorz_nk = zl("20");
       },
       false,
       {{"wart_ew", "12400"},
        {"wart_ew2", "11144"},
        {"wart_ew3", "860"},
        {"um_ak", "3315"},
        {"um_ak3", "353"},
        {"weszlor", "0"},
        {"remaining", "9085"}}},
      {"a correction counts only with its opening balance",
       2024,
       3,
       true,
       [](Card& c) {
         // The opening balances are all zero here, so none of these corrections reaches a result
         // and the base card's amounts come back.
         c.wartosc_bk = zl("700");
         c.wart_pd_bk = zl("600");
         c.wart_nk_bk = zl("60");
         c.umorz_bk = zl("300");
         c.umorz_bknk = zl("30");
       },
       false,
       {{"wart_ew", "10000"}, {"wart_ew2", "9000"}, {"wart_ew3", "1000"}, {"um_ak", "500"}, {"um_ak3", "50"}}},
      {"opening write-off zero with a correction falls back to the initial write-off",
       2024,
       3,
       true,
       [](Card& c) {
         // Value and write-off choose their source separately: wartosc_bo is set and used, while
         // umorz_bo is zero, so the 250.00 is passed over.
         c.wartosc_bo = zl("10000");
         c.umorz_bk = zl("250");
       },
       false,
       {{"wart_ew", "10000"}, {"um_ak", "500"}}},
      {"accepted in the working month: counted, its initial write-off not yet",
       2024,
       3,
       true,
       [](Card& c) {
         c.start_ew = day("2024.03.01");
         c.z_dnia = day("2024.03.05");
       },
       false,
       {{"wart_ew", "10000"}, {"um_ak", "0"}, {"um_ak3", "0"}, {"weszlor", "0"}, {"weszlom", "0"}}},
      {"accepted in the period: an acquisition of the period and the year",
       2024,
       3,
       true,
       [](Card& c) {
         c.start_ew = day("2024.02.01");
         c.z_dnia = day("2024.02.10");
       },
       false,
       {{"um_ak", "500"}, {"weszlom", "10000"}, {"weszlom2", "9000"}, {"weszlor", "10000"}, {"weszlor2", "9000"}}},
      {"register start in the period, source document after it: no period acquisition",
       2024,
       3,
       true,
       [](Card& c) {
         // weszlom also needs the document date to fall by the end of the period and gives 0,
         // while weszlor still counts the card.
         c.start_ew = day("2024.02.01");
         c.z_dnia = day("2024.03.02");
       },
       false,
       {{"weszlom", "0"}, {"weszlor", "10000"}}},
      {"neither start_ew nor z_dnia: in the register from the start",
       2024,
       3,
       true,
       [](Card& c) {
         // weszlor does not need an entry date within the year: it is 10 000 here and for the base
         // card entered in 2023, but 0 once there is an opening balance.
         c.start_ew = Date();
         c.z_dnia = Date();
       },
       false,
       {{"um_ak", "500"}, {"weszlor", "10000"}, {"weszlom", "0"}}},
      {"withdrawn after dat_2 (in the working month): still in the register",
       2024,
       3,
       true,
       [](Card& c) { c.do_dnia = day("2024.03.10"); },
       false,
       {{"wart_ew", "10000"}, {"um_ak", "500"}, {"zeszlor", "0"}, {"zeszlom", "0"}}},
      {"withdrawn in the period",
       2024,
       3,
       true,
       [](Card& c) {
         c.do_dnia = day("2024.02.15");
         c.z_wartosc = zl("100");
         c.z_w = zl("10");
         c.z_wart_pd = zl("100");
         // This 300.00 tells the formulas apart: wart_ew2 is 9 000 + 100 + 300 = 9 400, while
         // zeszlom2 and zeszlor2 stop at 9 000 + 100 = 9 100. zeszlom does include the 10.00 of
         // z_w.
         c.z_w_pd = zl("300");
         c.umorz = zl("75");
       },
       false,
       {{"wart_ew", "10110"},
        {"wart_ew2", "9400"},
        {"zeszlom", "10110"},
        {"zeszlor", "10110"},
        {"zeszlom2", "9100"},
        {"zeszlor2", "9100"},
        {"zeszlom_u", "575"},
        {"zeszlor_u", "575"},
        {"zeszlod", "0"}}},
      {"withdrawn earlier in the reporting year, before the period",
       2024,
       3,
       true,
       [](Card& c) { c.do_dnia = day("2024.01.20"); },
       false,
       {{"zeszlor", "10000"}, {"zeszlom", "0"}, {"zeszlom_u", "0"}, {"zeszlor_u", "500"}}},
      {"withdrawn long ago: the main formulas give 0",
       2024,
       3,
       true,
       [](Card& c) {
         c.do_dnia = day("2023.11.30");
         // zeszlod_u gives just this 150.00, without the 500.00 of wart_umpo, and zeszlod gives 10
         // 000, without the 999.00 of z_wartosc.
         c.umorz = zl("150");
         c.z_wartosc = zl("999");
       },
       true,
       {{"wart_ew", "0"},
        {"wart_ew2", "0"},
        {"wart_ew3", "0"},
        {"um_ak", "0"},
        {"um_ak3", "0"},
        {"zeszlod", "10000"},
        {"zeszlod2", "9000"},
        {"zeszlod_u", "150"},
        {"weszlor", "0"},
        {"zeszlor", "0"},
        {"zeszlor_u", "0"}}},
      {"withdrawn long ago but entering after dat_2: counted",
       2024,
       3,
       true,
       [](Card& c) {
         // zeszlo_dawno is true here, yet wart_ew keeps its value, so that answer alone does not
         // decide whether a card counts.
         c.start_ew = day("2024.04.01");
         c.do_dnia = day("2023.01.01");
       },
       true,
       {{"wart_ew", "10000"}, {"um_ak", "0"}}},
      {"January, year not opened: a December withdrawal is of the year",
       2024,
       1,
       false,
       [](Card& c) { c.do_dnia = day("2023.12.10"); },
       false,
       {{"wart_ew", "10000"}, {"zeszlor", "10000"}, {"zeszlom", "10000"}, {"zeszlod", "0"}}},
      {"February: the same December withdrawal is long ago",
       2024,
       2,
       true,
       [](Card& c) { c.do_dnia = day("2023.12.10"); },
       true,
       {{"wart_ew", "0"}, {"zeszlor", "0"}, {"zeszlod", "10000"}}},
      {"non-cost opening write-off zero with its correction: the initial one",
       2024,
       3,
       true,
       [](Card& c) {
         // umorz_bonk is zero, so the 40.00 drops out and the sum is 50 + 5 = 55.
         c.umorz_bknk = zl("40");
         c.umorz_nk = zl("5");
       },
       false,
       {{"um_ak3", "55"}}},
  };

  for (const FormulaCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    Card c = base_card();
    tc.setup(c);
    const Period p = period_of(started_at(tc.year, tc.month, tc.opened));
    EXPECT_EQ(zeszlo_dawno(c, p), tc.dawno);
    for (const auto& [name, amount] : tc.expected) {
      EXPECT_EQ(formulas().at(name)(c, p), zl(amount)) << name;
    }
  }
}

TEST(ValueFormulas, CardDates) {
  const Period p = period_of(started_at(2024, 3, true));
  struct DateCase {
    const char *start_ew, *z_dnia, *do_dnia;
    const char *dat_ewi, *kon_ewi;
  };
  // dat_ewi takes start_ew, or z_dnia when that is missing, and moves it to the first of its
  // month: 17 January gives 1 January. kon_ewi gives do_dnia only up to dat_2, here 29 February
  // 2024.
  const DateCase cases[] = {
      {"2024.02.01", "2024.01.17", "", "2024.02.01", ""},
      {"", "2024.01.17", "", "2024.01.01", ""},
      {"", "", "", "", ""},
      {"2023.05.01", "", "2024.02.29", "2023.05.01", "2024.02.29"},  // on dat_2: in the period
      {"2023.05.01", "", "2024.03.01", "2023.05.01", ""},            // after dat_2: not yet
      {"2023.05.15", "", "2022.12.31", "2023.05.01", "2022.12.31"},
  };
  for (const DateCase& dc : cases) {
    Card c;
    c.start_ew = day(dc.start_ew);
    c.z_dnia = day(dc.z_dnia);
    c.do_dnia = day(dc.do_dnia);
    EXPECT_EQ(dat_ewi(c), day(dc.dat_ewi)) << dc.start_ew << "|" << dc.z_dnia;
    EXPECT_EQ(kon_ewi(c, p), day(dc.kon_ewi)) << dc.do_dnia;
  }
}

// wart_ew gives 0 for a card withdrawn long ago, but these accessors still return the stored
// amounts. A caller that wants zero for such a card has to ask zeszlo_dawno itself.
TEST(ValueFormulas, OpeningBalanceAccessorsHaveNoGuard) {
  Card c = base_card();
  c.do_dnia = day("2020.01.01");
  c.wartosc_bo = zl("1.23");
  c.wart_pd_bo = zl("4.56");
  c.umorz_bo = zl("7.89");
  const Period p = period_of(started_at(2024, 3, true));
  ASSERT_TRUE(zeszlo_dawno(c, p));
  EXPECT_EQ(wrt_bo(c), zl("1.23"));
  EXPECT_EQ(wrt_bo2(c), zl("4.56"));
  EXPECT_EQ(umo_bo(c), zl("7.89"));
}

}  // namespace
}  // namespace irv
