// The card binding on a real BAZA table: every field through the table and back, writes of only
// the changed fields under the record lock, and the write-off and operation records.
#include "valuation/card_table.h"

#include <gtest/gtest.h>

#include "valuation/register_fixture.h"
#include "valuation/valuation_scenario.h"

namespace irv::testing {
namespace {

// Fills the fields around the amounts with non-default values, so that one forgotten by the
// binding comes back empty and breaks the equality checks. A field added to Card needs a value
// here too; otherwise the round trip compares two defaults and proves nothing about it.
Card every_field_set(int pozycja) {
  Card c = card_with_every_amount_set(pozycja);
  c.nazwa = "Żuraw łańcuchowy ĄĘŚĆ";
  c.krst = "491-0000-00";
  c.producent = "Fabryka Łódź";
  c.rok_prod = 2019;
  c.opis_1 = "opis pierwszy";
  c.opis_2 = "opis drugi";
  c.numer = "INW/000017";
  c.konto = "011-0001-000001";
  c.dzial = "PROD";
  c.test_1 = "T";
  c.status = "A";
  c.z_dnia = day("2023.05.14");
  c.podstawa1 = "Faktura VAT 17/2023";
  c.podstawa2 = "Protokół 3";
  c.dnia = day("2023.06.01");
  c.do_dnia = day("2024.07.31");
  c.podstawa3 = "Likwidacja";
  c.wskaznik = Decimal(1250, 3);
  c.stawka = rate("14.00");
  c.start_ew = day("2023.06.01");
  c.start_um = day("2023.06.01");
  c.data_rej = day("2023.05.15");
  c.time_rej = *DateTime::from_parts(2023, 5, 15, 9, 30, 0);
  c.user_rej = "ANNA";
  c.user_upd = "PIOT";
  c.konto_k = "400-0001-000001";
  c.kat_1 = "KAT1";
  c.kat_2 = "KAT2";
  c.pracownik = 42;
  c.uwagi_1 = "uwagi ze znakami ó i ź";
  c.plik_zakup = "C:\\faktury\\17.pdf";
  return c;
}

TEST(CardTable, EveryFieldGoesThroughTheTableAndBack) {
  RegisterFixture reg;
  const Card c = every_field_set(17);
  reg.add_card(c);
  EXPECT_EQ(reg.card(17), c);

  // The cheap load reads every value the run needs and no text beyond the four it copies.
  CardBinding b(reg.baza->layout());
  data::Record r;
  ASSERT_TRUE(reg.baza->read(1, r).ok());
  Card v;
  b.load_values(r, v);
  // An empty result means that no amount differs between the cheap load and the card that was
  // written. The name, by contrast, has to stay empty below although the table holds one.
  EXPECT_TRUE(changed_money_fields(v, c).empty());
  EXPECT_EQ(v.krst, c.krst);
  EXPECT_EQ(v.kat_2, c.kat_2);
  EXPECT_EQ(v.stawka, c.stawka);
  EXPECT_EQ(v.do_dnia, c.do_dnia);
  EXPECT_TRUE(v.nazwa.empty());
}

// The reader the register's screens use gives the same card as the binding, every field included
// (a card compared with itself as read again must be equal), for records of two tables in turn.
TEST(CardTable, TheCardReaderReadsEveryFieldAndFollowsTheLayout) {
  // One reader is given records of BAZA, then DOKUMENT, then BAZA again. Anything it remembers
  // about field positions has to follow the layout of the record in hand, or the second and third
  // results would be read from the wrong fields.
  RegisterFixture reg;
  const Card c = every_field_set(17);
  reg.add_card(c);
  data::Record r;
  ASSERT_TRUE(reg.baza->read(1, r).ok());
  CardReader reader;
  EXPECT_EQ(reader.card(r), c);

  std::unique_ptr<data::DbfTable> dok;
  reg.open(dok, "DOKUMENT");
  CardBinding b(dok->layout());
  // The record is built in memory from the table's layout and is not appended, so the reader is
  // shown to need just a record and not its table.
  data::Record d(dok->layout_ptr());
  Card other = every_field_set(18);
  other.nazwa = "Inna karta";
  for (const data::FieldChange& f : b.all_fields(other)) ASSERT_TRUE(d.set(f.field, f.value).ok()) << f.field;
  EXPECT_EQ(reader.card(d), other);
  EXPECT_EQ(reader.card(r), c);
  // A record of another table is no card.
  data::Record o(reg.odpisy->layout_ptr());
  // The mismatch is answered with a default Card and not with an error, so a caller gets no other
  // signal from this call.
  EXPECT_EQ(reader.card(o), Card{});
}

// Constructing the binding over the wrong table still yields an object. The refusal shows in ok(),
// and a load through such a binding fails as well.
TEST(CardTable, BindingRefusesATableWithoutTheCardFields) {
  RegisterFixture reg;
  CardBinding b(reg.odpisy->layout());
  EXPECT_EQ(b.ok().cond(), Cond::invalid_argument);
  Card out;
  EXPECT_FALSE(load_card(*reg.odpisy, b, 1, out).ok());
}

TEST(CardTable, ChangesNameOnlyTheFieldsThatDiffer) {
  RegisterFixture reg;
  CardBinding b(reg.baza->layout());
  Card a = every_field_set(1);
  Card z = a;
  z.umorz = zl("99.99");
  z.nazwa = "Inna nazwa";
  // Clearing a date counts as a change like any other; if empty values were skipped, a withdrawal
  // date could not be removed from the table.
  z.do_dnia = Date();
  // A set makes the check independent of the order in which the changes are listed.
  std::set<std::string> names;
  for (const auto& f : b.changes(a, z)) names.insert(f.field);
  EXPECT_EQ(names, (std::set<std::string>{"umorz", "nazwa", "do_dnia"}));
  // Equal cards give an empty list, so there is nothing to write for them.
  EXPECT_TRUE(b.changes(a, a).empty());
}

TEST(CardTable, UpdateRereadsTheRecordSoAnotherStationsChangeSurvives) {
  RegisterFixture reg;
  const std::uint32_t recno = reg.add_card(accepted_card(5, "2024.01.10", "1000.00"));
  CardBinding b(reg.baza->layout());
  // Station 2 renames the card after station 1 read it.
  Card stale;
  // This copy is read before the rename and is not passed to update_card. It stands for what the
  // first station still has in memory.
  ASSERT_TRUE(load_card(*reg.baza, b, recno, stale).ok());
  std::unique_ptr<data::DbfTable> other;
  reg.open(other, "BAZA");
  ASSERT_TRUE(other->replace(recno, {{"nazwa", std::string("Nazwa z drugiego stanowiska")}}).ok());

  Card written;
  // The function is applied to the card as reread, so it must compute from its argument and not
  // from an earlier copy. Here 8.33 is added to a zero amount, and the new name written by the
  // other station stays because only differing fields are stored.
  ASSERT_TRUE(update_card(
                  *reg.baza, b, recno, [](Card& c) { c.umorz += zl("8.33"); }, {}, &written)
                  .ok());
  const Card now = reg.card(5);
  EXPECT_EQ(now.nazwa, "Nazwa z drugiego stanowiska");
  EXPECT_EQ(now.umorz, zl("8.33"));
  // The output card is the state after the update, with the other station's name included, so the
  // caller need not read the record again.
  EXPECT_EQ(written, now);
  EXPECT_FALSE(reg.baza->holds_record(recno));  // released after the write
}

TEST(CardTable, UpdateOfARecordHeldElsewhereWritesNothing) {
  RegisterFixture reg;
  const std::uint32_t recno = reg.add_card(accepted_card(5, "2024.01.10", "1000.00"));
  std::unique_ptr<data::DbfTable> other;
  reg.open(other, "BAZA");
  // A second opening of the same table within one process is enough to stand for another station:
  // its lock shuts out the first opening.
  ASSERT_TRUE(other->lock_record(recno).ok());
  CardBinding b(reg.baza->layout());
  Status s = update_card(*reg.baza, b, recno, [](Card& c) { c.umorz = zl("1.00"); }, {2, 5});
  EXPECT_EQ(s.cond(), Cond::locked);
  EXPECT_EQ(reg.card(5).umorz, Money());
  other->unlock_record(recno);
  // The same call succeeds once the lock is gone, so the failed attempt left nothing behind that
  // blocks a retry.
  EXPECT_TRUE(update_card(*reg.baza, b, recno, [](Card& c) { c.umorz = zl("1.00"); }, {2, 5}).ok());
  EXPECT_EQ(reg.card(5).umorz, zl("1.00"));
  // A record that is not there.
  EXPECT_EQ(update_card(*reg.baza, b, 99, [](Card&) {}).cond(), Cond::not_found);
}

TEST(CardTable, WriteOffRecordsByMonthAndByCard) {
  RegisterFixture reg;
  struct Case {
    int poz, rok, mies;
    const char* kwota;
  };
  // Card 1 is written for March 2024, April 2024 and then March 2023. This tells a filter on month
  // alone from one on month and year, and the order of writing from the order by date.
  const Case cases[] = {
      {1, 2024, 3, "8.33"}, {2, 2024, 3, "10.00"}, {1, 2024, 4, "8.34"}, {1, 2023, 3, "1.00"}, {3, 2024, 12, "2.00"}};
  for (const Case& c : cases) {
    OdpisRecord o;
    o.pozycja = c.poz;
    o.rok = c.rok;
    o.miesiac = c.mies;
    o.kwota = zl(c.kwota);
    o.kwota_nk = zl("0.50");
    o.stawka = rate("10.00");
    o.krst = "491-0000-00";
    o.dzial = "ADM";
    o.kat_1 = "K1";
    ASSERT_TRUE(append_odpis(*reg.odpisy, o).ok());
  }
  std::vector<std::pair<std::uint32_t, OdpisRecord>> month;
  ASSERT_TRUE(read_month_odpisy(*reg.odpisy, 2024, 3, month).ok());
  ASSERT_EQ(month.size(), 2u);
  EXPECT_EQ(month[0].second.pozycja, 1);
  EXPECT_EQ(month[1].second.kwota, zl("10.00"));
  EXPECT_EQ(month[0].second.kat_1, "K1");
  // The vector still holds the two March records here, so an empty result shows that the reader
  // replaces the old contents and does not append to them.
  ASSERT_TRUE(read_month_odpisy(*reg.odpisy, 2024, 5, month).ok());
  EXPECT_TRUE(month.empty());

  std::vector<OdpisRecord> card;
  // The three records come back as March 2023, March 2024 and April 2024, which puts the one
  // written last in first place.
  ASSERT_TRUE(read_card_odpisy(*reg.odpisy, 1, card).ok());
  ASSERT_EQ(card.size(), 3u);
  EXPECT_EQ(card[0].rok, 2023);  // the tag orders the card's records by year and month
  EXPECT_EQ(card[2].kwota, zl("8.34"));
  ASSERT_TRUE(read_card_odpisy(*reg.odpisy, 7, card).ok());
  EXPECT_TRUE(card.empty());
}

// Seven documents are written and five belong to card 1. Four fall in April 2024, and without the
// WZ three remain: two for card 1 and one for card 2.
TEST(CardTable, OperationRecordsByCardAndByMonth) {
  RegisterFixture reg;
  append_document(*reg.obroty, 2, "PZ", 2024, 1, "0");
  append_document(*reg.obroty, 1, "PZ", 2024, 1, "0");
  append_document(*reg.obroty, 1, "ZW", 2024, 4, "100.00");
  append_document(*reg.obroty, 2, "ZW", 2024, 4, "5.00");
  // The first amount goes to z_w and the second to umorz_bk, so this document carries 7.00 in
  // umorz_bk alone.
  append_document(*reg.obroty, 1, "BO", 2024, 4, "0", "7.00");
  append_document(*reg.obroty, 1, "WZ", 2024, 4, "0");
  append_document(*reg.obroty, 1, "ZW", 2024, 5, "200.00");

  std::vector<ObrotRecord> h;
  ASSERT_TRUE(read_card_obroty(*reg.obroty, 1, h).ok());
  ASSERT_EQ(h.size(), 5u);
  EXPECT_EQ(h[0].rodzaj, "PZ");  // in the order written
  EXPECT_EQ(h[1].z_w, zl("100.00"));
  EXPECT_EQ(h[4].miesiac, 5);

  std::map<int, std::vector<ObrotRecord>> m;
  ASSERT_TRUE(read_month_obroty(*reg.obroty, 2024, 4, m).ok());
  // The size is asserted before the map is indexed, because operator[] adds an empty entry for a
  // missing key and would alter the count.
  ASSERT_EQ(m.size(), 2u);
  ASSERT_EQ(m[1].size(), 2u);  // ZW and BO; the WZ and other months are passed over
  EXPECT_EQ(m[1][1].umorz_bk, zl("7.00"));
  EXPECT_EQ(m[2][0].z_w, zl("5.00"));
}

}  // namespace
}  // namespace irv::testing
