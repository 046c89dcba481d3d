/*
 * Runs the monthly depreciation on a register held in memory and checks its amounts and side
 * effects. Register holds the state the steps share: compute turns the cards into rows and totals
 * without changing them, then register_ books the rows, appends the write-off records, prepares
 * the cards' pending fields and moves the working month on. After December the year must be closed
 * before compute gives totals again. Other tests call the write-off calculation, the skip rule and
 * the single registration steps directly.
 */
#include "valuation/monthly_run.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "valuation/formulas.h"
#include "valuation/year_closing.h"
#include "valuation_scenario.h"

namespace irv {
namespace {

using testing::day;
using testing::rate;
using testing::restart;
using testing::started_at;
using testing::zl;

// A small register in memory: cards, their operation records, the write-offs registered, the
// class dictionary, and the program's working month.
struct Register {
  std::vector<Card> cards;
  std::vector<ObrotRecord> obroty;
  std::vector<OdpisRecord> odpisy;
  std::map<std::string, Decimal> classes = {{"491-0000-00", rate("30")}, {"291-0000-00", rate("10")}};
  ProgramState s;

  // The returned lookup holds the this pointer, so it must not outlive the Register. A class
  // missing from the dictionary gives nullopt, which the run treats as rate 0 when the card has no
  // rate of its own.
  ClassRateLookup class_rates() const {
    return [this](const std::string& krst) -> std::optional<Decimal> {
      auto it = classes.find(krst);
      if (it == classes.end()) return std::nullopt;
      return it->second;
    };
  }

  struct Run {
    std::vector<DkRow> list;
    // Has no value while the year awaits its closing; the list is then empty too.
    std::optional<DepreciationTotals> totals;
  };
  Run compute() const {
    Run run;
    run.totals = compute_month(cards, s, class_rates(), [&](const DkRow& row) { run.list.push_back(row); });
    return run;
  }
  // The list is an argument, so the cards may change between compute and registration, as in the
  // deleted-card test. The call changes cards, odpisy and s; obroty supplies the documents of the
  // new month.
  RegistrationResult register_(const std::vector<DkRow>& list) {
    return register_month(cards, list, obroty, s, odpisy);
  }
  // One month as the accountant does it: the closing first in January, then compute and
  // register, and the program started again the next morning.
  Run month() {
    // The closing has to come first, because compute gives no totals and no rows for a year not
    // yet opened.
    if (year_not_opened(s)) {
      EXPECT_TRUE(close_year(cards, s));
    }
    Run run = compute();
    register_(run.list);
    restart(s);
    return run;
  }
  // An unknown pozycja fails the test and yields the first card, so cards must not be empty.
  Card& card(int pozycja) {
    for (Card& c : cards) {
      if (c.pozycja == pozycja) return c;
    }
    ADD_FAILURE() << "no card " << pozycja;
    return cards.front();
  }
};

// An operation record of a card, dated in the given month.
ObrotRecord obrot(int pozycja, const char* rodzaj, int rok, int miesiac) {
  ObrotRecord o;
  o.pozycja = pozycja;
  o.rodzaj = rodzaj;
  o.rok = rok;
  o.miesiac = miesiac;
  o.data = Date::ymd(rok, miesiac, 5);
  return o;
}

// A card whose whole value is depreciable, with no non-cost part and no rate of its own, so the
// class rate applies. Depreciation starts on 1 January 2020, so the runs here include it from
// their first month unless a test changes the dates.
Card depreciable_card(int pozycja, const char* value, const char* krst = "291-0000-00") {
  Card c;
  c.pozycja = pozycja;
  c.nazwa = "Środek " + std::to_string(pozycja);
  c.krst = krst;
  c.dzial = "PROD";
  c.numer = "INW/" + std::to_string(pozycja);
  c.kat_1 = "K1";
  c.kat_2 = "K2";
  c.wart_pocz = zl(value);
  c.wart_pdum = zl(value);
  c.z_dnia = day("2019.12.10");
  c.start_ew = day("2019.12.01");
  c.start_um = day("2020.01.01");
  return c;
}

// 1 000.00 at 10% is 8.333... a month, booked as 8.33. The fractions cut off add up to 0.40 over
// 120 months, and the 121st month, January 2030, takes them.
TEST(MonthlyRun, TwelfthOfTheRateUntilTheExactRemainder) {
  Register reg;
  reg.s = started_at(2020, 1, true);
  reg.cards.push_back(depreciable_card(1, "1000.00"));

  std::vector<Money> write_offs;
  for (int m = 0; m < 123; ++m) {
    Register::Run run = reg.month();
    ASSERT_LE(run.list.size(), 1u);
    write_offs.push_back(run.list.empty() ? Money() : run.list[0].umorzenie);
  }
  // 120 months of 8.33 (999.60), then the remaining 0.40, then no row at all.
  for (int m = 0; m < 120; ++m) ASSERT_EQ(write_offs[m], zl("8.33")) << "month " << m;
  EXPECT_EQ(write_offs[120], zl("0.40"));
  EXPECT_EQ(write_offs[121], Money());
  EXPECT_EQ(write_offs[122], Money());

  // A month without a row leaves no record, so the last two of the 123 months add nothing here.
  ASSERT_EQ(reg.odpisy.size(), 121u);
  Money total;
  for (const OdpisRecord& o : reg.odpisy) total += o.kwota;
  EXPECT_EQ(total, zl("1000.00"));
  EXPECT_EQ(reg.odpisy.back().rok, 2030);
  EXPECT_EQ(reg.odpisy.back().miesiac, 1);
  // The write-offs of earlier years went into the opening balance at each closing.
  EXPECT_EQ(remaining_depreciable(reg.card(1), period_of(reg.s)), Money());
}

TEST(MonthlyRun, HalfAGroszRoundsAwayFromZero) {
  Card c = depreciable_card(1, "1.00");
  const Period p = period_of(started_at(2024, 3, true));
  EXPECT_EQ(compute_write_off(c, rate("6"), p).w, zl("0.01"));    // 0.005
  EXPECT_EQ(compute_write_off(c, rate("5.99"), p).w, Money());    // 0.00499...
  EXPECT_EQ(compute_write_off(c, rate("100"), p).w, zl("0.08"));  // 0.0833...
}

// start_um decides here: 1 April is later than the first day of March, so the March run skips the
// card. April gives 12 000 * 10% / 12 = 100.00.
TEST(MonthlyRun, CardAcceptedOnFifteenthOfMarchStartsInApril) {
  Register reg;
  reg.s = started_at(2024, 3, true);
  Card c = depreciable_card(1, "12000.00");
  c.z_dnia = day("2024.03.15");
  c.start_ew = day("2024.03.01");
  c.start_um = day("2024.04.01");
  reg.cards.push_back(c);

  Register::Run march = reg.month();
  EXPECT_TRUE(march.list.empty());
  EXPECT_EQ(march.totals->wartosc_przed, Money()) << "skipped cards stay out of the totals";
  Register::Run april = reg.month();
  ASSERT_EQ(april.list.size(), 1u);
  EXPECT_EQ(april.list[0].umorzenie, zl("100.00"));
}

// May is computed in full, 100.00 rather than a share for ten days. By the June run do_dnia lies
// before the first of the month, and the card leaves the totals as well.
TEST(MonthlyRun, CardWithdrawnOnTenthOfMayIsComputedForMayOnly) {
  Register reg;
  reg.s = started_at(2024, 5, true);
  Card c = depreciable_card(1, "12000.00");
  c.do_dnia = day("2024.05.10");
  reg.cards.push_back(c);

  Register::Run may = reg.month();
  ASSERT_EQ(may.list.size(), 1u);
  EXPECT_EQ(may.list[0].umorzenie, zl("100.00"));
  EXPECT_EQ(may.list[0].do_dnia, day("2024.05.10"));
  Register::Run june = reg.month();
  EXPECT_TRUE(june.list.empty());
  EXPECT_EQ(june.totals->umorz_przed, Money());
}

// A card is skipped when do_dnia is before the first day or start_um is after it. z_dnia has until
// the end of the month: 31 May passes although it is later than 1 May, and 1 June does not.
TEST(MonthlyRun, WithdrawalDateAgainstTheFirstDayOfTheWorkingMonth) {
  const Date first_of_may = day("2024.05.01");
  struct SkipCase {
    const char *z_dnia, *start_um, *do_dnia;
    bool skipped;
  };
  const SkipCase cases[] = {
      {"2019.12.10", "2020.01.01", "", false},
      {"2019.12.10", "2020.01.01", "2024.05.01", false},  // withdrawn on the first: computed
      {"2019.12.10", "2020.01.01", "2024.04.30", true},
      {"2024.05.31", "2024.05.01", "", false},  // document of the month itself
      {"2024.06.01", "2024.05.01", "", true},
      {"2024.04.10", "2024.06.01", "", true},  // depreciation not started
      {"", "", "", false},                     // empty dates never skip
  };
  for (const SkipCase& sc : cases) {
    Card c = depreciable_card(1, "100.00");
    c.z_dnia = day(sc.z_dnia);
    c.start_um = day(sc.start_um);
    c.do_dnia = day(sc.do_dnia);
    EXPECT_EQ(skipped_by_run(c, first_of_may), sc.skipped) << sc.z_dnia << " | " << sc.start_um << " | " << sc.do_dnia;
  }
}

// The run takes stawka when it is not zero and asks the dictionary otherwise: 12 000 at 20% / 12
// gives 200.00 although the class has 10%. With neither, the rate is 0 and the card yields no row.
TEST(MonthlyRun, OwnRateBeforeClassRate) {
  struct RateCase {
    const char* name;
    const char* card_rate;
    const char* krst;
    const char* expected_rate;
    const char* expected_w;
  };
  const RateCase cases[] = {
      {"own rate replaces the class's", "20", "291-0000-00", "20", "200.00"},
      {"rate 0 takes the class's", "0", "291-0000-00", "10", "100.00"},
      {"another class", "0", "491-0000-00", "30", "300.00"},
      {"missing class, own rate", "15", "999-9999-99", "15", "150.00"},
      {"missing class, no own rate", "0", "999-9999-99", "0", "0.00"},
      {"empty class, no own rate", "0", "", "0", "0.00"},
  };
  for (const RateCase& rc : cases) {
    SCOPED_TRACE(rc.name);
    Register reg;
    reg.s = started_at(2024, 6, true);
    Card c = depreciable_card(7, "12000.00", rc.krst);
    c.stawka = rate(rc.card_rate);
    reg.cards.push_back(c);
    Register::Run run = reg.compute();
    EXPECT_EQ(run.totals->naliczenia, zl(rc.expected_w));
    // A card with no write-off is not skipped: it still counts in the totals.
    EXPECT_EQ(run.totals->wartosc_przed, zl("12000.00"));
    if (zl(rc.expected_w).is_zero()) {
      EXPECT_TRUE(run.list.empty());
      continue;
    }
    ASSERT_EQ(run.list.size(), 1u);
    EXPECT_EQ(run.list[0].stawka, rate(rc.expected_rate));
    EXPECT_EQ(run.list[0].wskaznik, rate(rc.expected_rate).rescaled(3));
    reg.register_(run.list);
    ASSERT_EQ(reg.odpisy.size(), 1u);
    // The record keeps the rate that was applied, which for a card with its own rate differs from
    // the class's.
    EXPECT_EQ(reg.odpisy[0].stawka, rate(rc.expected_rate));
    EXPECT_EQ(reg.odpisy[0].kwota, zl(rc.expected_w));
  }
}

// March gives 12 000 * 12% / 12 = 120.00, though wart_ew2 already shows 13 200. Registration moves
// the 1 200 from z_w_pd to z_wart_pd, and April computes 13 200 * 12% / 12 = 132.00.
TEST(MonthlyRun, ValueChangeOfTheWorkingMonthCountsFromTheNextMonth) {
  Register reg;
  reg.s = started_at(2024, 3, true);
  Card c = depreciable_card(1, "12000.00");
  c.stawka = rate("12");
  // The ZW document dated in the working month was applied to the pending fields at once.
  c.z_w = c.z_w_pd = zl("1200.00");
  reg.cards.push_back(c);
  // The document stays among the records after March. Registration gathers only documents of the
  // new month, so this one is not added again as pending in April.
  ObrotRecord zw = obrot(1, "ZW", 2024, 3);
  zw.z_w = zw.z_w_pd = zl("1200.00");
  reg.obroty.push_back(zw);

  EXPECT_EQ(wart_ew2(reg.card(1), period_of(reg.s)), zl("13200.00"));
  Register::Run march = reg.month();
  ASSERT_EQ(march.list.size(), 1u);
  EXPECT_EQ(march.list[0].umorzenie, zl("120.00"));
  EXPECT_EQ(march.list[0].z_w_pd, zl("1200.00"));

  EXPECT_EQ(reg.card(1).z_wart_pd, zl("1200.00"));
  EXPECT_EQ(reg.card(1).z_w_pd, Money()) << "the March document is not pending in April";
  Register::Run april = reg.month();
  ASSERT_EQ(april.list.size(), 1u);
  EXPECT_EQ(april.list[0].umorzenie, zl("132.00"));
}

// With plenty left, a month is 12 000 * 10% / 12 = 100.00 and its non-cost part 600 * 10% / 12 =
// 5.00. Each is capped by its own remainder, so one can be 0.00 while the other is full, as in the
// last case.
TEST(MonthlyRun, CapsAtTheRemainderWithoutThePendingChange) {
  const Period p = period_of(started_at(2024, 3, true));
  struct CapCase {
    const char* name;
    const char *umorz, *z_w_pd, *z_u, *wart_pdnk, *umorz_nk;
    const char *w, *n;
  };
  // With the pending rise, 12 000 + 500 - 11 950 leaves 550, and taking the 500 out again caps w
  // at 50.00. A pending write-off counts at once: 12 000 - 11 900 - 60 = 40.00. With the pending
  // fall, 12 000 - 100 - 11 950 is -50, and w is 0.00.
  const CapCase cases[] = {
      {"plenty left", "0", "0", "0", "600", "0", "100.00", "5.00"},
      {"remainder below a month", "11950", "0", "0", "600", "597", "50.00", "3.00"},
      {"pending rise: not depreciated yet", "11950", "500", "0", "600", "0", "50.00", "5.00"},
      {"pending write-off lowers the remainder at once", "11900", "0", "60", "600", "0", "40.00", "5.00"},
      {"fully depreciated", "12000", "0", "0", "600", "600", "0.00", "0.00"},
      {"overdepreciated: never negative", "12500", "0", "0", "600", "700", "0.00", "0.00"},
      {"pending fall larger than the remainder", "11950", "-100", "0", "600", "0", "0.00", "5.00"},
  };
  for (const CapCase& cc : cases) {
    SCOPED_TRACE(cc.name);
    Card c = depreciable_card(1, "12000.00");
    c.wart_pdnk = zl(cc.wart_pdnk);
    c.umorz = zl(cc.umorz);
    c.umorz_nk = zl(cc.umorz_nk);
    c.z_w_pd = zl(cc.z_w_pd);
    c.z_u = zl(cc.z_u);
    WriteOff wo = compute_write_off(c, rate("10"), p);
    EXPECT_EQ(wo.w, zl(cc.w));
    EXPECT_EQ(wo.n, zl(cc.n));
  }
}

TEST(MonthlyRun, NoNonCostPartWithoutInitialDepreciableValue) {
  const Period p = period_of(started_at(2024, 3, true));
  Card c = depreciable_card(1, "0");
  // wart_pdum is zero, so the base comes from this opening balance: 12 000 * 10% / 12 = 100.00. n
  // stays zero although wart_nk_bo holds 6 000.00.
  c.wart_pd_bo = zl("12000.00");
  c.wart_nk_bo = zl("6000.00");
  c.wartosc_bo = zl("12000.00");
  WriteOff wo = compute_write_off(c, rate("10"), p);
  EXPECT_EQ(wo.w, zl("100.00"));
  EXPECT_EQ(wo.n, Money());
}

TEST(MonthlyRun, TotalsOfTheScreen) {
  Register reg;
  reg.s = started_at(2024, 3, true);
  Card a = depreciable_card(1, "12000.00");
  a.wartosc_bo = a.wart_pd_bo = zl("12000.00");
  a.umorz_bo = zl("2000.00");
  a.umorz = zl("200.00");
  a.z_u = zl("10.00");
  Card b = depreciable_card(2, "2400.00", "491-0000-00");
  b.umorz = zl("2390.00");  // 10.00 left, a month would be 60.00
  Card done = depreciable_card(3, "500.00");
  done.umorz = zl("500.00");  // fully depreciated: in the totals, not in the list
  Card later = depreciable_card(4, "9999.00");
  later.start_um = day("2024.05.01");  // skipped entirely
  reg.cards = {a, b, done, later};

  Register::Run run = reg.compute();
  ASSERT_EQ(run.list.size(), 2u);
  EXPECT_EQ(run.list[0].umorzenie, zl("100.00"));
  EXPECT_EQ(run.list[1].umorzenie, zl("10.00"));
  const DepreciationTotals& t = *run.totals;
  EXPECT_EQ(t.stan_pocz_roku, zl("12000.00"));
  // Card a has 2 000 + 200 + 10 = 2 210 written off, its pending z_u included.
  EXPECT_EQ(t.umorz_przed, zl("2210.00") + zl("2390.00") + zl("500.00"));
  // Here the 10.00 of z_u is left out for card a: 2 000 + 200 + 100 = 2 300. Card b reaches 2 390
  // + 10 = 2 400.
  EXPECT_EQ(t.umorz_po, zl("2310.00") - zl("10.00") + zl("2400.00") + zl("500.00"));
  // Value less write-off: 12 000 - 2 210 for a, 2 400 - 2 390 for b, nothing for done. wartosc_po
  // is lower by naliczenia: 9 800 - 110 = 9 690.
  EXPECT_EQ(t.wartosc_przed, zl("9790.00") + zl("10.00") + zl("0"));
  EXPECT_EQ(t.wartosc_po, zl("9690.00") + zl("0") + zl("0"));
  EXPECT_EQ(t.naliczenia, zl("110.00"));
}

TEST(MonthlyRun, ListRowCarriesTheCardAsItWasBeforeRegistering) {
  Card c = depreciable_card(5, "12000.00");
  c.producent = "Fabryka";
  c.rok_prod = 2019;
  c.opis_1 = "opis";
  c.konto = "011-0001-000001";
  c.wartosc_bo = zl("12000.00");
  c.wartosc_bk = zl("-500.00");
  c.umorz_bo = zl("1000.00");
  c.umorz_bk = zl("50.00");
  c.umorz = zl("300.00");
  const Period p = period_of(started_at(2024, 3, true));
  // The row takes the opening amounts with their corrections, 12 000 - 500 and 1 000 + 50, and
  // shows the old umorz of 300.00 beside the new 100.00, which only booking adds to it.
  DkRow row = make_dk_row(c, compute_write_off(c, rate("10"), p));
  EXPECT_EQ(row.pozycja, 5);
  EXPECT_EQ(row.producent, "Fabryka");
  EXPECT_EQ(row.konto, "011-0001-000001");
  EXPECT_EQ(row.wartosc_bo, zl("11500.00"));
  EXPECT_EQ(row.umorz_bo, zl("1050.00"));
  EXPECT_EQ(row.umorz, zl("300.00"));
  EXPECT_EQ(row.umorzenie, zl("100.00"));
}

// Registration folds z_w and z_u into z_wartosc and z_umorz and then rebuilds the pending and
// correction fields from the documents of May. Rebuilding first would lose the 10.00 and the 1.00.
TEST(Registration, EmptyListStillMovesTheMonthAndRebuildsEveryCard) {
  Register reg;
  reg.s = started_at(2024, 4, true);
  Card c = depreciable_card(1, "12000.00");
  c.umorz = zl("12000.00");  // nothing left to write off
  c.z_w = zl("10.00");
  c.z_u = zl("1.00");
  c.wartosc_bk = zl("99.00");
  c.umorz_bkpo = zl("9.00");
  reg.cards.push_back(c);
  // Documents of the new working month (May) and others that must be passed over.
  ObrotRecord zw_may = obrot(1, "ZW", 2024, 5);
  zw_may.z_w = zl("300.00");
  zw_may.z_u_nk = zl("3.00");
  ObrotRecord bo_may = obrot(1, "BO", 2024, 5);
  bo_may.wartosc_bk = zl("-40.00");
  bo_may.umorz_bkpo = zl("4.00");
  ObrotRecord zw_june = obrot(1, "ZW", 2024, 6);
  zw_june.z_w = zl("1000.00");
  ObrotRecord zw_may_2023 = obrot(1, "ZW", 2023, 5);
  zw_may_2023.z_w = zl("1000.00");
  ObrotRecord wz_may = obrot(1, "WZ", 2024, 5);
  wz_may.z_w = zl("1000.00");
  ObrotRecord zw_other_card = obrot(2, "ZW", 2024, 5);
  zw_other_card.z_w = zl("1000.00");
  // zw_may stands here twice, so its 300.00 must add up to 600.00. The records to be passed over
  // differ in month, year, kind or card, and each carries 1 000.00 in z_w, where a wrong match
  // would show.
  reg.obroty = {zw_may, bo_may, zw_june, zw_may_2023, wz_may, zw_other_card, zw_may};

  Register::Run run = reg.compute();
  ASSERT_TRUE(run.list.empty());
  RegistrationResult r = reg.register_(run.list);
  EXPECT_EQ(r.booked, 0);
  EXPECT_EQ(r.missing_cards, 0);
  EXPECT_TRUE(reg.odpisy.empty());
  EXPECT_EQ(reg.s.mm_miesiac, 5);
  EXPECT_EQ(reg.s.mm_rok, 2024);
  EXPECT_TRUE(reg.s.mm_rok_rej);

  const Card& after = reg.card(1);
  EXPECT_EQ(after.z_wartosc, zl("10.00"));
  EXPECT_EQ(after.z_umorz, zl("1.00"));
  EXPECT_EQ(after.z_w, zl("600.00")) << "two ZW records of May";
  EXPECT_EQ(after.z_u_nk, zl("6.00"));
  EXPECT_EQ(after.z_u, Money());
  EXPECT_EQ(after.wartosc_bk, zl("-40.00"));
  EXPECT_EQ(after.umorz_bkpo, zl("4.00"));
  EXPECT_EQ(after.umorz, zl("12000.00"));
}

// Rows keep the order of the cards, here 3 before 1, and each finds its card by pozycja. Card 1
// gets 2 400 * 30% / 12 = 60.00 on top of its 100.00, and 1 200 * 30% / 12 = 30.00 as the non-cost
// part.
TEST(Registration, BooksWriteOffsAndWritesOneRecordPerRow) {
  Register reg;
  reg.s = started_at(2024, 6, true);
  reg.cards = {depreciable_card(3, "12000.00"), depreciable_card(1, "2400.00", "491-0000-00")};
  reg.cards[1].wart_pdnk = zl("1200.00");
  reg.cards[1].umorz = zl("100.00");
  Register::Run run = reg.compute();
  ASSERT_EQ(run.list.size(), 2u);
  RegistrationResult r = reg.register_(run.list);
  EXPECT_EQ(r.booked, 2);
  EXPECT_EQ(reg.card(3).umorz, zl("100.00"));
  EXPECT_EQ(reg.card(1).umorz, zl("160.00"));
  EXPECT_EQ(reg.card(1).umorz_nk, zl("30.00"));
  ASSERT_EQ(reg.odpisy.size(), 2u);
  // The record carries the month that was computed, June, although reg.s has already moved on to
  // July.
  const OdpisRecord expected{.pozycja = 1,
                             .krst = "491-0000-00",
                             .dzial = "PROD",
                             .kwota = zl("60.00"),
                             .kwota_nk = zl("30.00"),
                             .miesiac = 6,
                             .rok = 2024,
                             .stawka = rate("30"),
                             .kat_1 = "K1",
                             .kat_2 = "K2"};
  EXPECT_EQ(reg.odpisy[1], expected);
  EXPECT_EQ(reg.odpisy[0].pozycja, 3);
}

// The list was made before the deletion, so the row of pozycja 1 finds no card. It is counted in
// missing_cards and leaves no record, and the row after it is still booked.
TEST(Registration, RowWhoseCardWasDeletedIsSkippedAndCounted) {
  Register reg;
  reg.s = started_at(2024, 6, true);
  reg.cards = {depreciable_card(1, "12000.00"), depreciable_card(2, "12000.00")};
  Register::Run run = reg.compute();
  ASSERT_EQ(run.list.size(), 2u);
  reg.cards.erase(reg.cards.begin());  // deleted on another station meanwhile
  RegistrationResult r = reg.register_(run.list);
  EXPECT_EQ(r.booked, 1);
  EXPECT_EQ(r.missing_cards, 1);
  ASSERT_EQ(reg.odpisy.size(), 1u);
  EXPECT_EQ(reg.odpisy[0].pozycja, 2);
  EXPECT_EQ(registered_message(0), "Naliczenia zostały zarejestrowane...");
  EXPECT_EQ(registered_message(1),
            "Naliczenia zostały zarejestrowane...\n"
            "Pominięto pozycje listy, których karty usunięto w międzyczasie: 1");
}

// Registering December books 1 100 + 100 = 1 200.00, moves to January 2025 and clears mm_rok_rej.
// compute then gives nothing until close_year sets the flag again and carries the 1 200.00 into
// umorz_bo.
TEST(Registration, DecemberLeadsToTheYearClosing) {
  Register reg;
  reg.s = started_at(2024, 12, true);
  reg.cards.push_back(depreciable_card(1, "12000.00"));
  reg.cards[0].umorz = zl("1100.00");
  Register::Run december = reg.compute();
  reg.register_(december.list);
  EXPECT_EQ(reg.s.mm_miesiac, 1);
  EXPECT_EQ(reg.s.mm_rok, 2025);
  EXPECT_FALSE(reg.s.mm_rok_rej);
  EXPECT_EQ(year_closing_question_title(reg.s), "Procedura zakończenia roku 2024");

  restart(reg.s);
  Register::Run blocked = reg.compute();
  EXPECT_FALSE(blocked.totals.has_value()) << "no computation before the closing";
  EXPECT_TRUE(blocked.list.empty());
  ASSERT_TRUE(close_year(reg.cards, reg.s));
  EXPECT_TRUE(reg.s.mm_rok_rej);
  EXPECT_EQ(reg.card(1).umorz_bo, zl("1200.00"));
  Register::Run january = reg.compute();
  ASSERT_TRUE(january.totals.has_value());
  ASSERT_EQ(january.list.size(), 1u);
  EXPECT_EQ(january.list[0].umorzenie, zl("100.00"));
}

TEST(Registration, AllowedOnlyOnceTheMonthHasEnded) {
  struct WhenCase {
    int year, month;
    const char* today;
    bool allowed;
  };
  // The year has to weigh more than the month: 2025.01 on 2024.12.31 is refused though 1 is less
  // than 12, and 2024.11 on 2025.01.05 is allowed though 11 is more than 1.
  const WhenCase cases[] = {
      {2024, 3, "2024.04.01", true},  {2024, 3, "2024.03.31", false},  // the working month is the calendar month
      {2024, 3, "2024.02.10", false},                                  // a month still ahead
      {2023, 12, "2024.01.02", true}, {2023, 12, "2023.12.31", false},
      {2025, 1, "2024.12.31", false},  // a year still ahead
      {2024, 11, "2025.01.05", true}, {2024, 1, "2024.12.31", true},
  };
  for (const WhenCase& wc : cases) {
    EXPECT_EQ(registering_allowed(started_at(wc.year, wc.month, true), day(wc.today)), wc.allowed)
        << wc.year << "." << wc.month << " on " << wc.today;
  }
  EXPECT_STREQ(kMsgRegisterTooEarly, "Poczekaj z rejestracją aż skończy się bieżący miesiąc !");
}

TEST(Registration, TextsOfTheScreen) {
  ProgramState s = started_at(2024, 3, true);
  EXPECT_EQ(irv_licz_caption("MARZEC", 2024), "Naliczenia miesięczne: MARZEC  2024");
  EXPECT_EQ(register_question_title(2024, "MARZEC"), "Rok: 2024  miesiąc: MARZEC");
  // The month is padded to two digits, so the names of one year sort in calendar order.
  EXPECT_EQ(export_file_stem(s), "nal_2024_03");
  s.mm_miesiac = 11;
  EXPECT_EQ(export_file_stem(s), "nal_2024_11");
}

TEST(Registration, EachStepWritesOnlyTheFieldsItDeclares) {
  const ProgramState s = started_at(2024, 6, true);
  // The amounts start out non-zero, so a field that a step merely clears also shows up as changed.
  const Card before = testing::card_with_every_amount_set(1);
  DkRow row;
  row.pozycja = 1;
  row.umorzenie = zl("1.00");
  row.umorzenie2 = zl("0.50");

  Card booked = before;
  (void)book_row(booked, row, s);
  EXPECT_EQ(testing::changed_money_fields(before, booked), (std::set<std::string>{"umorz", "umorz_nk"}));

  Card prepared = before;
  // With no documents passed in, the pending and correction fields end up cleared, after the
  // pending amounts went into the z_wartosc group. umorz must stay out of the set below, since
  // booking write-offs belongs to book_row.
  prepare_card_for_month(prepared, {}, 2024, 7);
  const std::set<std::string> prepare_writes = {
      "z_wartosc", "z_wart_pd", "z_wart_pnk", "z_umorz",    "z_umorz_nk", "z_w",      "z_w_pd",     "z_w_pnk",
      "z_u",       "z_u_nk",    "wartosc_bk", "wart_pd_bk", "wart_nk_bk", "umorz_bk", "umorz_bkpo", "umorz_bknk"};
  EXPECT_EQ(testing::changed_money_fields(before, prepared), prepare_writes);

  Card computed = before;
  MonthlyComputation run(s, nullptr);
  (void)run.add(computed);
  EXPECT_EQ(computed, before);
}

}  // namespace
}  // namespace irv
