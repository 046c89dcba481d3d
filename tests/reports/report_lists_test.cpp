// The reports' working lists on small tables: the inventory book's filter, the state of the
// register's limit year, the month's list and its refusal, the realised write-offs, the plan of
// the year against the registered write-offs and the monthly computation.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "reports/rap_service.h"
#include "reports/report_lists.h"
#include "reports_fixture.h"
#include "valuation/depreciation_run.h"

namespace irv {
namespace {

using testing::accepted_card;
using testing::ReportsFixture;

Money zl(const char* v) { return Money::parse(v).value(); }
Date day(const char* v) { return Date::parse(v).value(); }

TEST(TestUkl, Patterns) {
  struct Case {
    const char* code;
    const char* pattern;
    bool match;
  };
  const Case cases[] = {
      {"491-0012-30", "491-\?\?\?\?-\?\?", true},
      {"491-0012-30", "\?\?\?-\?\?\?\?-\?\?", true},
      {"491-0012-30", "491-0012-30", true},
      {"492-0012-30", "491-\?\?\?\?-\?\?", false},
      {"ADM ", "\?\?\?\?", true},
      {"ADM ", "ADM ", true},
      {"ADMX", "ADM ", false},  // a blank typed matches only a blank
      {"ADM ", "ADM?", true},
      {"491-0012-30", "491-0012-3-", true},  // "-" in the pattern takes any character
      // Malformed: lengths that differ never match.
      {"491-0012-30", "491", false},
      {"491-0012-30", "491-\?\?\?\?-\?\?\?", false},
      {"", "\?\?\?\?", false},
  };
  for (const Case& c : cases) EXPECT_EQ(test_ukl(c.code, c.pattern), c.match) << c.code << " / " << c.pattern;
}

// The register of the book's and the state's cases, working month March 2024.
class ListsTest : public ::testing::Test, public ReportsFixture {
 protected:
  void SetUp() override {
    add_klasa("491-0000-00", "ZESPOLY KOMPUTEROWE", "30");
    add_klasa("741-0000-00", "SAMOCHODY OSOBOWE", "20");
    add_dzial("ADM", "Administracja", "biuro zarządu");
    add_dzial("PROD", "Produkcja", "");
    // 1: being written off.
    Card c1 = accepted_card(1, "2023.05.10", "1200.00");
    c1.numer = "B-1";
    c1.wartosc_bo = c1.wart_pd_bo = zl("1200.00");
    c1.umorz_bo = zl("210.00");
    c1.umorz = zl("60.00");
    c1.stawka = Decimal(3000, 2);
    c1.podstawa1 = "FV 12/2023";
    add_card(c1);
    // 2: fully written off.
    Card c2 = accepted_card(2, "2022.01.15", "5000.00", "741-0000-00");
    c2.numer = "A-2";
    c2.dzial = "PROD";
    c2.wartosc_bo = c2.wart_pd_bo = c2.umorz_bo = zl("5000.00");
    add_card(c2);
    // 3: withdrawn in January of the working year.
    Card c3 = accepted_card(3, "2021.03.01", "800.00");
    c3.numer = "C-3";
    c3.dzial = "PROD";
    c3.wartosc_bo = c3.wart_pd_bo = zl("800.00");
    c3.umorz_bo = zl("100.00");
    c3.do_dnia = day("2024.01.20");
    add_card(c3);
    // 4: accepted in February, in the register from the working month.
    Card c4 = accepted_card(4, "2024.02.20", "300.00");
    c4.numer = "D-4";
    add_card(c4);
    // 5: withdrawn long ago, in a department of four letters.
    Card c5 = accepted_card(5, "2019.01.10", "700.00");
    c5.numer = "E-5";
    c5.dzial = "ADMX";
    c5.do_dnia = day("2022.06.30");
    add_card(c5);
    // 6: withdrawn in the year before.
    Card c6 = accepted_card(6, "2020.01.10", "900.00", "741-0000-00");
    c6.numer = "F-6";
    c6.do_dnia = day("2023.07.01");
    add_card(c6);
    s = started_at(2024, 3, true);
  }

  std::vector<int> ksiega(const KsiegaFilter& f) {
    std::vector<KiRow> rows;
    Status st = build_ksiega(rt(), s, f, rows);
    EXPECT_TRUE(st.ok()) << st.to_string();
    std::vector<int> out;
    for (const KiRow& k : rows) out.push_back(k.pozycja);
    return out;
  }

  ProgramState s;
};

TEST_F(ListsTest, InventoryBookFilter) {
  KsiegaFilter f;  // the defaults: not withdrawn, both value boxes
  // Inventory-number order; the card of the working month is left out.
  EXPECT_EQ(ksiega(f), (std::vector<int>{2, 1}));

  KsiegaFilter none = f;
  none.nu = none.um = none.wc = none.nw = false;
  EXPECT_TRUE(ksiega(none).empty());

  KsiegaFilter withdrawn = f;
  withdrawn.wc = true;
  withdrawn.nw = false;
  EXPECT_EQ(ksiega(withdrawn), (std::vector<int>{3, 5, 6}));
  withdrawn.um = false;  // card 5 and 6 are withdrawn long ago: nothing left to write off
  EXPECT_EQ(ksiega(withdrawn), (std::vector<int>{3}));

  KsiegaFilter all = f;
  all.wc = true;
  all.kr = "491-\?\?\?\?-\?\?";
  EXPECT_EQ(ksiega(all), (std::vector<int>{1, 3, 5}));
  all.kr = "\?\?\?-\?\?\?\?-\?\?";
  all.dz = "ADM ";  // the blank matches only a blank: not ADMX
  EXPECT_EQ(ksiega(all), (std::vector<int>{1, 6}));
  all.dz = "ADM?";
  EXPECT_EQ(ksiega(all), (std::vector<int>{1, 5, 6}));
  all.dz = "AD";  // shorter than the mask: matches nothing, and the window refuses it first
  EXPECT_TRUE(ksiega(all).empty());
  EXPECT_FALSE(filter_problem(all).empty());
  EXPECT_TRUE(filter_problem(f).empty());
}

TEST_F(ListsTest, InventoryBookRowAndGrouping) {
  KsiegaFilter f;
  f.wc = true;
  std::vector<KiRow> rows;
  ASSERT_TRUE(build_ksiega(rt(), s, f, rows).ok());
  ASSERT_EQ(rows.size(), 5u);
  const KiRow& k = *std::find_if(rows.begin(), rows.end(), [](const KiRow& r) { return r.pozycja == 1; });
  EXPECT_EQ(k.wart_poz, zl("930.00"));  // 1200 - 210 - 60
  EXPECT_EQ(k.wart_ewid, zl("1200.00"));
  EXPECT_EQ(k.stawka, Decimal(300, 1));
  EXPECT_EQ(k.stawka.scale(), 1);
  // Card 2 has no rate of its own: the book shows its class's, the rate it is depreciated at.
  const KiRow& k2 = *std::find_if(rows.begin(), rows.end(), [](const KiRow& r) { return r.pozycja == 2; });
  EXPECT_EQ(k2.stawka, Decimal(200, 1));
  EXPECT_EQ(k.krst_opis, "ZESPOLY KOMPUTEROWE");
  EXPECT_EQ(k.dzial_opis, "Administracja biuro zarządu");
  EXPECT_EQ(k.podstawa1, "FV 12/2023");
  sort_ksiega(rows, Grouping::by_dzial);
  std::vector<int> order;
  for (const KiRow& r : rows) order.push_back(r.pozycja);
  // ADM (inventory order B-1, F-6), ADMX, PROD (A-2, C-3).
  EXPECT_EQ(order, (std::vector<int>{1, 6, 5, 2, 3}));
  sort_ksiega(rows, Grouping::by_krst);
  order.clear();
  for (const KiRow& r : rows) order.push_back(r.pozycja);
  EXPECT_EQ(order, (std::vector<int>{1, 5, 3, 6, 2}));
}

TEST_F(ListsTest, StateOfRegisterLimitYear) {
  std::vector<Card> rows;
  ASSERT_TRUE(build_stan(rt(), s, rows).ok());
  std::vector<int> poz;
  for (const Card& c : rows) poz.push_back(c.pozycja);
  EXPECT_EQ(poz, (std::vector<int>{1, 2, 3, 4}));  // 5 and 6 withdrawn before 2024
  EXPECT_EQ(rows[0].umorz, zl("60.00"));
  EXPECT_TRUE(rows[0].podstawa1.empty()) << "fields the state does not carry stay empty";

  // January of a year not opened: the previous year's withdrawals stay.
  ProgramState jan = started_at(2024, 1, false);
  ASSERT_TRUE(build_stan(rt(), jan, rows).ok());
  poz.clear();
  for (const Card& c : rows) poz.push_back(c.pozycja);
  EXPECT_EQ(poz, (std::vector<int>{1, 2, 3, 4, 6}));
  sort_stan(rows, Grouping::by_dzial);
  poz.clear();
  for (const Card& c : rows) poz.push_back(c.pozycja);
  // ADM: 491 B-1, 491 D-4, 741 F-6; PROD: 491 C-3, 741 A-2.
  EXPECT_EQ(poz, (std::vector<int>{1, 4, 6, 3, 2}));
}

TEST_F(ListsTest, MonthListRefusalAndRows) {
  add_odpis(2, 2024, 2, "0.00", "0.00", "741-0000-00", "PROD", "20");
  add_odpis(1, 2024, 2, "30.00", "5.00", "999-0000-00", "OLD", "30");  // class and department of then
  add_odpis(99, 2024, 2, "12.00");                                     // the card was deleted since
  add_odpis(1, 2024, 1, "30.00");
  std::vector<NalRow> rows;
  Status st = build_month(rt(), s, 3, 2024, rows);
  EXPECT_FALSE(st.ok());
  EXPECT_EQ(st.context(), kMsgMonthNotComputed);
  EXPECT_EQ(st.refusal(), Refusal::month_not_computed);
  EXPECT_FALSE(build_month(rt(), s, 1, 2025, rows).ok());
  EXPECT_EQ(build_month(rt(), s, 13, 2023, rows).context(), kMsgBadMonth);
  EXPECT_EQ(build_month(rt(), s, 13, 2023, rows).refusal(), Refusal::bad_month);
  ASSERT_TRUE(build_month(rt(), s, 2, 2024, rows).ok());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].pozycja, 1);
  EXPECT_EQ(rows[0].krst, "999-0000-00");
  EXPECT_EQ(rows[0].dzial, "OLD");
  EXPECT_EQ(rows[0].umorzenie, zl("30.00"));
  EXPECT_EQ(rows[0].umorzenie2, zl("5.00"));
  EXPECT_EQ(rows[0].stawka, Decimal(3000, 2));
  EXPECT_EQ(rows[0].wskaznik, Decimal(30000, 3));
  EXPECT_EQ(rows[0].nazwa, "Środek nr 1");
  EXPECT_EQ(rows[0].umorz, zl("60.00"));
  EXPECT_EQ(rows[0].kat_1, "K1");
  EXPECT_EQ(rows[1].pozycja, 2);
  EXPECT_EQ(rows[2].pozycja, 99);
  EXPECT_FALSE(rows[2].card_found);
  EXPECT_TRUE(rows[2].nazwa.empty());
  EXPECT_EQ(rows[2].umorzenie, zl("12.00"));
  // The previous year is open to it as well.
  ASSERT_TRUE(build_month(rt(), s, 12, 2023, rows).ok());
  EXPECT_TRUE(rows.empty());
}

TEST_F(ListsTest, EmptyWriteOffs) {
  int m = -1, y = -1;
  ASSERT_TRUE(latest_write_off(rt(), m, y).ok());
  EXPECT_EQ(m, 0);
  EXPECT_EQ(y, 0);
  std::vector<NalRow> rows;
  ASSERT_TRUE(build_month(rt(), s, 0, 0, rows).ok());
  EXPECT_TRUE(rows.empty());
  std::vector<RealisedRow> realised;
  ASSERT_TRUE(build_realised(rt(), 2023, realised).ok());
  EXPECT_TRUE(realised.empty());

  add_odpis(1, 2023, 12, "30.00");
  add_odpis(1, 2024, 2, "30.00");
  add_odpis(2, 2024, 1, "30.00");
  odpisy->set_order(1).ignore();
  ASSERT_TRUE(latest_write_off(rt(), m, y).ok());
  EXPECT_EQ(m, 2);
  EXPECT_EQ(y, 2024);
  EXPECT_EQ(odpisy->order(), 1) << "ODPISY's order is put back";
}

TEST_F(ListsTest, LatestWriteOffLeavesODPISYWhereItStood) {
  add_odpis(1, 2024, 2, "30.00");
  add_odpis(2, 2024, 1, "30.00");
  int m = 0, y = 0;
  // On a record, and past the end: both come back.
  ASSERT_TRUE(odpisy->set_order(1).ok());
  ASSERT_TRUE(odpisy->go(2).ok());
  ASSERT_TRUE(latest_write_off(rt(), m, y).ok());
  EXPECT_EQ(odpisy->recno(), 2u);
  ASSERT_TRUE(odpisy->go_bottom().ok());
  ASSERT_TRUE(odpisy->skip(1).ok());
  ASSERT_TRUE(odpisy->eof());
  ASSERT_TRUE(latest_write_off(rt(), m, y).ok());
  EXPECT_EQ(m, 2);
  EXPECT_TRUE(odpisy->eof()) << "a table standing past its end stays there";
  EXPECT_EQ(odpisy->order(), 1);
}

TEST_F(ListsTest, RealisedWriteOffs) {
  add_odpis(1, 2024, 1, "30.00", "1.00", "999-0000-00", "OLD", "30");
  add_odpis(1, 2024, 2, "30.00", "1.00", "999-0000-00", "OLD", "30");
  add_odpis(1, 2024, 2, "5.00", "0.00", "999-0000-00", "OLD", "25");  // the last of the month wins
  add_odpis(3, 2024, 1, "10.00");
  add_odpis(77, 2024, 1, "10.00");  // no card: not part of the walk over the cards
  add_odpis(1, 2023, 12, "30.00");
  std::vector<RealisedRow> rows;
  ASSERT_TRUE(build_realised(rt(), 2024, rows).ok());
  ASSERT_EQ(rows.size(), 2u);
  const RealisedRow& r = rows[0];
  EXPECT_EQ(r.pozycja, 1);
  EXPECT_EQ(r.krst, "491-0000-00");  // the card's present class and department
  EXPECT_EQ(r.dzial, "ADM");
  EXPECT_EQ(r.krst_opis, "ZESPOLY KOMPUTEROWE");
  EXPECT_EQ(r.dzial_opis, "Administracja biuro zarządu");
  EXPECT_EQ(r.kwota[0], zl("30.00"));
  EXPECT_EQ(r.kwota[1], zl("35.00"));
  EXPECT_EQ(r.kwotank[1], zl("1.00"));
  EXPECT_EQ(r.stawka[1], Decimal(2500, 2));
  EXPECT_TRUE(r.kwota[2].is_zero());
  EXPECT_EQ(r.razem, zl("65.00"));
  EXPECT_EQ(r.razemnk, zl("2.00"));
  EXPECT_EQ(rows[1].pozycja, 3);
  sort_realised(rows, Grouping::by_dzial);
  EXPECT_EQ(rows[0].pozycja, 1);
  EXPECT_EQ(rows[1].pozycja, 3);
}

TEST_F(ListsTest, PlanOfTheYear) {
  // Card 7: 4.00 left at 30 % of 100.00 (2.50 a month): the last remainder is 1.50.
  Card c7 = accepted_card(7, "2020.01.10", "100.00");
  c7.numer = "G-7";
  c7.wartosc_bo = c7.wart_pd_bo = zl("100.00");
  c7.umorz_bo = zl("96.00");
  add_card(c7);
  // The registered months: what ODPISY holds, whatever the card says.
  add_odpis(1, 2024, 1, "30.00");
  add_odpis(1, 2024, 2, "31.00");
  std::vector<PlanRow> plan;
  ASSERT_TRUE(build_plan(rt(), s, plan).ok());
  auto row = [&](int poz) {
    return *std::find_if(plan.begin(), plan.end(), [&](const PlanRow& p) { return p.pozycja == poz; });
  };
  const PlanRow p1 = row(1);
  EXPECT_EQ(p1.kwota[0], zl("30.00"));
  EXPECT_EQ(p1.kwota[1], zl("31.00"));
  EXPECT_TRUE(p1.registered[1]);
  EXPECT_FALSE(p1.registered[2]);
  for (int m = 2; m < 12; ++m) EXPECT_EQ(p1.kwota[static_cast<std::size_t>(m)], zl("30.00")) << m + 1;
  EXPECT_EQ(p1.razem, zl("361.00"));
  const PlanRow p7 = row(7);
  EXPECT_EQ(p7.kwota[2], zl("2.50"));
  EXPECT_EQ(p7.kwota[3], zl("1.50"));
  EXPECT_TRUE(p7.kwota[4].is_zero());
  EXPECT_EQ(p7.razem, zl("4.00"));
  EXPECT_TRUE(row(2).razem.is_zero());  // fully written off
  EXPECT_EQ(std::count_if(plan.begin(), plan.end(), [](const PlanRow& p) { return p.pozycja == 6; }), 0)
      << "withdrawn before the working year";

  // The working month equals the monthly computation, card by card.
  DkList list;
  RunTables rt_run = tables();
  ASSERT_TRUE(compute_on_tables(rt_run, s, list).ok());
  for (const PlanRow& p : plan) {
    const DkEntry* dk = list.find(p.pozycja);
    EXPECT_EQ(p.kwota[2], dk ? dk->umorzenie : Money()) << p.pozycja;
  }
  EXPECT_GT(list.size(), 1u);
}

TEST_F(ListsTest, PlanInJanuaryOfAYearNotOpened) {
  ProgramState jan = started_at(2024, 1, false);
  std::vector<PlanRow> plan;
  ASSERT_TRUE(build_plan(rt(), jan, plan).ok());
  auto p1 = *std::find_if(plan.begin(), plan.end(), [](const PlanRow& p) { return p.pozycja == 1; });
  // After the closing, 1200 - 270 is left at 30.00 a month: twelve months.
  EXPECT_EQ(p1.kwota[0], zl("30.00"));
  EXPECT_EQ(p1.razem, zl("360.00"));
}

TEST_F(ListsTest, AnotherStationRegistersMeanwhile) {
  std::unique_ptr<data::DbfTable> other;
  open(other, "ODPISY");
  // The write-off record of another station lands while the walk is half way.
  struct Registering : Progress {
    data::DbfTable* other = nullptr;
    bool appended = false;
    void update(std::uint64_t, std::uint64_t, std::string_view) override {
      if (appended) return;
      OdpisRecord o;
      o.pozycja = 1;
      o.rok = 2024;
      o.miesiac = 3;
      appended = append_odpis(*other, o).ok();
    }
  } registering;
  registering.other = other.get();
  std::vector<Card> rows;
  Status st = build_stan(rt(), s, rows, registering);
  const bool appended = registering.appended;
  ASSERT_TRUE(appended);
  EXPECT_EQ(st.cond(), Cond::in_use);
  EXPECT_EQ(st.context(), kMsgRepeatReport);
  EXPECT_EQ(st.refusal(), Refusal::repeat_report);
  EXPECT_TRUE(rows.empty());
  // The user stops a walk: nothing is built.
  struct Stopping : Progress {
    void update(std::uint64_t, std::uint64_t, std::string_view) override {}
    bool cancel_requested() const override { return true; }
  } stopping;
  std::vector<Card> many;
  for (int i = 100; i < 400; ++i) add_card(accepted_card(i, "2023.01.10", "10.00"));
  EXPECT_EQ(build_stan(rt(), s, many, stopping).cond(), Cond::cancelled);
  EXPECT_TRUE(many.empty());
  // Once it is over, the list is built.
  EXPECT_TRUE(build_stan(rt(), s, rows).ok());
  EXPECT_FALSE(rows.empty());
}

}  // namespace
}  // namespace irv
