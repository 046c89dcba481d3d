// The operation records of each kind, written to a real OBROTY table and read back by card.
#include "documents/history.h"

#include <gtest/gtest.h>

#include "valuation/register_fixture.h"
#include "valuation/valuation_scenario.h"

namespace irv::testing {
namespace {

// The operation date varies from test to test, while the day of registration is fixed in January
// 2025, so a record that took its year or month from the wrong date would show at once.
OperationStamp stamp(const char* data, const char* dok) { return {day(data), day("2025.01.02"), "ANNA", dok}; }

TEST(History, EachKindWritesItsFieldsAndTheHistoryReadsThemBackInOrder) {
  RegisterFixture reg;
  Card c = accepted_card(4, "2024.02.10", "1200.00");
  c.podstawa1 = "Faktura 4/2024";
  c.stawka = rate("20.00");
  c.kat_1 = "K1";
  const Period p{day("2024.01.01"), day("2024.05.31")};

  // Year and month come from the operation date, 2024.02.10, not from the registration in 2025;
  // the opening value and the basis are copied from the card.
  const OperationRecord ot = ot_record(c, kRodzajPW, stamp("2024.02.10", "1 / 2025"));
  EXPECT_EQ(ot.rok, 2024);
  EXPECT_EQ(ot.miesiac, 2);
  EXPECT_EQ(ot.wart_pocz, zl("1200.00"));
  EXPECT_EQ(ot.podstawa1, "Faktura 4/2024");
  EXPECT_EQ(ot.z_dnia, c.z_dnia);
  EXPECT_EQ(ot.data_rej, day("2025.01.02"));

  // The amounts passed are the new totals, and the record keeps the differences from the card:
  // gross 1500 - 1200 = 300, depreciable 1400 - 1200 = 200, write-off 50 - 0 = 50.
  const OperationRecord zw = zw_record(c, p, {zl("1500.00"), zl("1400.00"), Money(), zl("50.00"), Money()},
                                       "Modernizacja", stamp("2024.06.03", "1 / 2025"));
  EXPECT_EQ(zw.wart_pocz, zl("1200.00"));  // before the change
  EXPECT_EQ(zw.z_w, zl("300.00"));
  EXPECT_EQ(zw.z_w_pd, zl("200.00"));
  EXPECT_EQ(zw.z_u, zl("50.00"));
  EXPECT_EQ(zw.z_dnia, day("2024.06.03"));
  // The card's own basis, "Faktura 4/2024", must not leak into a change of value.
  EXPECT_EQ(zw.podstawa1, "");

  // The period ends in May, yet the withdrawal is dated by its own day in December.
  const OperationRecord wz = wz_record(c, p, "Likwidacja", stamp("2024.12.30", "1 / 2025"));
  EXPECT_EQ(wz.rok, 2024);
  EXPECT_EQ(wz.miesiac, 12);
  EXPECT_EQ(wz.do_dnia, day("2024.12.30"));
  EXPECT_EQ(wz.wart_pdum, zl("1200.00"));
  EXPECT_EQ(wz.wart_pdnk, Money());

  Card open = c;
  open.wartosc_bo = zl("1000.00");
  open.wartosc_bk = zl("100.00");
  open.umorz_bo = zl("300.00");
  open.umorz_bonk = zl("20.00");
  // Corrections are measured against the opening balance with its earlier correction: 1150 - (1000
  // + 100) = 50. The write-off splits the same way: 310 - 300 = 10 in all, 25 - 20 = 5 of it in
  // the nk part, which leaves 10 - 5 = 5 for the po part.
  const OperationRecord bo = bo_record(open, {zl("1150.00"), Money(), Money(), zl("310.00"), zl("25.00")}, "Korekta",
                                       stamp("2024.01.15", "1 / 2025"));
  EXPECT_EQ(bo.wartosc_bo, zl("1100.00"));
  EXPECT_EQ(bo.wartosc_bk, zl("50.00"));
  EXPECT_EQ(bo.umorz_bopo, zl("280.00"));
  EXPECT_EQ(bo.umorz_bk, zl("10.00"));
  EXPECT_EQ(bo.umorz_bknk, zl("5.00"));
  EXPECT_EQ(bo.umorz_bkpo, zl("5.00"));

  // A record of card 3 goes in first, so the history of card 4 has to be picked out by card number
  // and starts at record 2.
  Card other = accepted_card(3, "2024.01.01", "10.00");
  ASSERT_TRUE(append_operation(*reg.obroty, ot_record(other, kRodzajPZ, stamp("2024.01.01", "9 / 2025"))).ok());
  for (const OperationRecord* op : {&ot, &zw, &wz, &bo}) ASSERT_TRUE(append_operation(*reg.obroty, *op).ok());

  std::vector<OperationRecord> h;
  ASSERT_TRUE(read_history(*reg.obroty, 4, h).ok());
  ASSERT_EQ(h.size(), 4u);
  EXPECT_EQ(h[0], ot);
  EXPECT_EQ(h[1], zw);
  EXPECT_EQ(h[2], wz);
  EXPECT_EQ(h[3], bo);
  // The vector still holds four records here: a card without operations is a success that empties
  // it, not an error.
  ASSERT_TRUE(read_history(*reg.obroty, 77, h).ok());
  EXPECT_TRUE(h.empty());

  // The fields no operation writes stay empty in the table.
  data::Record r;
  // Record 2 is the acceptance of card 4. Its raw bytes are looked at because a written zero would
  // leave a digit where blanks are expected.
  ASSERT_TRUE(reg.obroty->read(2, r).ok());
  for (const char* f : {"wskaznik", "dnia", "z_wartosc", "z_umorz", "z_umorz_nk"})
    EXPECT_EQ(r.raw(r.layout().find(f)).find_first_not_of(' '), std::string_view::npos) << f;
}

TEST(History, KindTexts) {
  struct Case {
    const char* code;
    const char* text;
    bool acceptance;
  };
  // An empty or unknown code gives an empty text and does not count as an acceptance.
  const Case cases[] = {{"PZ", "zakup", true},
                        {"PW", "przyjęcie wewnętrzne", true},
                        {"M+", "przesunięcie z oddziału", true},
                        {"ZW", "zmiana wartości środka", false},
                        {"WZ", "wycofanie środka", false},
                        {"BO", "Korekta bilansu otwarcia", false},
                        {"", "", false},
                        {"XX", "", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(kind_text(c.code), c.text) << c.code;
    EXPECT_EQ(is_acceptance(c.code), c.acceptance) << c.code;
  }
}

}  // namespace
}  // namespace irv::testing
