// The card window's service over a small register: the texts read once, the value block and the
// kind of the first history record read at every activation (BAZA put back on the card first),
// the January unlock for a user with "O", and the gate of "Korekta BO".
#include "register/card_window.h"

#include <gtest/gtest.h>

#include "card_window_fixture.h"
#include "common/settings_files.h"
#include "data/schema.h"
#include "valuation/period.h"

namespace irv::reg {
namespace {

using test::CardWindowFixture;

// Both windows are opened but never activated here, so the texts have to come from open() alone.
// The first card uses the class and department the fixture appended, the second uses codes that
// neither dictionary holds.
TEST(CardWindow, TextsBesideTheCodesAndEmptyWhenNotFound) {
  CardWindowFixture f;
  const std::uint32_t known = f.card(7, {{"data_wyd", Date::ymd(2024, 11, 4)}, {"pracownik", 12}});
  const std::uint32_t unknown = f.card(8, {{"krst", std::string("999-9999-99")}, {"dzial", std::string("XYZ")}});
  // Counts the calls of the employee look-up. It has to stand at 1 although texts() is asked
  // several times below, which proves that the name is fetched once and kept.
  int asked = 0;
  CardWindow w(f.access, f.st, known, [&](int kod) {
    ++asked;
    return kod == 12 ? std::string("Jan Kowalski") : std::string();
  });
  ASSERT_TRUE(w.open());
  EXPECT_EQ(w.texts().pozycja, "7");
  EXPECT_EQ(w.texts().krst_opis, "Komputery");
  // The fixture stores the name in two parts, " Dział " and "administracji ", so the expected text
  // also checks that the parts are trimmed and joined with a single space.
  EXPECT_EQ(w.texts().dzial_opis, "Dział administracji");
  EXPECT_TRUE(w.texts().lent);
  EXPECT_EQ(w.texts().data_wyd, "2024.11.04");
  EXPECT_EQ(w.texts().pracownik_opis, "Jan Kowalski");
  EXPECT_EQ(asked, 1);

  // No employee look-up (the employee table closed), codes not in the dictionaries.
  CardWindow other(f.access, f.st, unknown);
  ASSERT_TRUE(other.open());
  EXPECT_EQ(other.texts().krst_opis, "");
  EXPECT_EQ(other.texts().dzial_opis, "");
  EXPECT_EQ(other.texts().pracownik_opis, "");
  // Card 8 sets neither data_wyd nor pracownik, unlike card 7 with both, and so it is not shown as
  // lent.
  EXPECT_FALSE(other.texts().lent);
}

// The expected amounts are worked out by hand from the fields of CardWindowFixture::card();
// changing an amount there changes the sums here and in the "Korekta BO" test.
TEST(CardWindow, ValueBlockOfTheFiveColumns) {
  CardWindowFixture f;
  CardWindow w(f.access, f.st, f.card(7));
  ASSERT_TRUE(w.open());
  ASSERT_TRUE(w.activate());
  const ValueBlock& b = w.values();
  auto at = [&](ValueRow r, ValueCol c) { return b.at(r, c); };
  EXPECT_EQ(at(ValueRow::value, ValueCol::source), Money::from_zl(6000));
  EXPECT_EQ(at(ValueRow::write_off, ValueCol::source), Money::from_zl(100));
  EXPECT_EQ(at(ValueRow::value, ValueCol::opening), Money::from_grosze(615040));
  // The opening write-off's cost part with its correction, above the non-cost part.
  EXPECT_EQ(at(ValueRow::write_off, ValueCol::opening), Money::from_zl(1850));
  // umorz_bonk alone: the fixture's correction of 50 is in umorz_bkpo and has gone to the cost
  // part, 1 800 + 50 = 1 850. Together the two rows give 2 050, the same as umorz_bo 2 000 +
  // umorz_bk 50.
  EXPECT_EQ(at(ValueRow::write_off_nk, ValueCol::opening), Money::from_zl(200));
  // This cell is empty, not zero, hence has_value() and no comparison with Money().
  EXPECT_FALSE(at(ValueRow::value, ValueCol::year_write_offs).has_value());
  EXPECT_EQ(at(ValueRow::write_off, ValueCol::year_write_offs), Money::from_zl(125));
  EXPECT_EQ(at(ValueRow::value, ValueCol::current), Money::from_grosze(615040));
  // um_ak: 2 000 + 50 correction - 10 pending + 125 registered.
  EXPECT_EQ(at(ValueRow::write_off, ValueCol::current), Money::from_zl(2165));
  // 6 150.40 - 2 165.00 = 3 985.40 is left, and a remainder above zero keeps the opening
  // correction closed in the next check.
  EXPECT_EQ(b.pozostala, Money::from_grosze(615040) - Money::from_zl(2165));
  EXPECT_FALSE(w.bo_allowed());
}

TEST(CardWindow, KindAndDateOfTheFirstHistoryRecordOrNothing) {
  CardWindowFixture f;
  const std::uint32_t with_history = f.card(7);
  const std::uint32_t imported = f.card(8);
  (void)f.add("OBR", {{"pozycja", 7}, {"rodzaj", std::string("M+")}, {"data", Date::ymd(2023, 5, 10)}});
  (void)f.add("OBR", {{"pozycja", 7}, {"rodzaj", std::string("ZW")}, {"data", Date::ymd(2024, 2, 1)}});
  CardWindow w(f.access, f.st, with_history);
  ASSERT_TRUE(w.open());
  ASSERT_TRUE(w.activate());
  EXPECT_EQ(w.kind(), "MM - przyjęcie z oddziału");
  EXPECT_EQ(w.operation_date(), "2023.05.10");
  CardWindow none(f.access, f.st, imported);
  ASSERT_TRUE(none.open());
  ASSERT_TRUE(none.activate());
  EXPECT_EQ(none.kind(), "");
  EXPECT_EQ(none.operation_date(), "");
  for (const auto& [code, label] : std::vector<std::pair<std::string, std::string>>{{"PZ", "PZ - zakup"},
                                                                                    {"PW", "PW - przyjęcie wewnętrzne"},
                                                                                    {"MM", "MM - przyjęcie z oddziału"},
                                                                                    {"ZW", ""},
                                                                                    {"", ""}}) {
    EXPECT_EQ(kind_label(code), label) << code;
  }
}

TEST(CardWindow, ActivationPutsBazaBackOnItsCardWhereverTheMainWindowMovedIt) {
  CardWindowFixture f;
  const std::uint32_t first = f.card(7);
  // card() puts these changes after its defaults, so this 10 replaces the 6 000 written for
  // wart_pocz; the amount tells the two cards apart below.
  const std::uint32_t second = f.card(8, {{"wart_pocz", Money::from_zl(10)}});
  // Both windows share one TableAccess and therefore one current record of BAZA, so neither may
  // assume that it still stands on its own card.
  CardWindow a(f.access, f.st, first), b(f.access, f.st, second);
  ASSERT_TRUE(a.open());
  ASSERT_TRUE(b.open());
  // Plays the part of the main window: another order and another current card. Activating `a` has
  // to reach its record under the name order as well.
  ASSERT_TRUE(f.access.set_order(data::baza::kByNazwa, data::baza::kAlias));
  ASSERT_TRUE(f.access.go(second, data::baza::kAlias));
  ASSERT_TRUE(a.activate());
  EXPECT_EQ(f.access.recno(data::baza::kAlias), first);
  EXPECT_EQ(a.card().pozycja, 7);
  ASSERT_TRUE(b.activate());
  EXPECT_EQ(f.access.recno(data::baza::kAlias), second);
  EXPECT_EQ(b.values().at(ValueRow::value, ValueCol::source), Money::from_zl(10));
  // A card deleted meanwhile is gone for its window.
  ASSERT_TRUE(f.access.delete_current(data::baza::kAlias));
  // b.activate() had left BAZA on the second card, so delete_current() removed that one, and the
  // failed activation is how its window learns of it.
  EXPECT_FALSE(b.activate());
}

TEST(CardWindow, UnlockOnlyWithTheRightInJanuary) {
  CardWindowFixture f;
  CardWindow w(f.access, f.st, f.card(7));
  struct Case {
    const char* rights;
    int month;
    bool unlocks;
  };
  for (const Case& k :
       {Case{"AO", 1, true}, Case{"O", 1, true}, Case{"AD", 1, false}, Case{"AO", 2, false}, Case{"", 12, false}}) {
    f.st.has_status = k.rights;
    f.st.mm_miesiac = k.month;
    EXPECT_EQ(w.may_unlock(), k.unlocks) << k.rights << " " << k.month;
  }
}

TEST(CardWindow, UnlockedValueWritesExactlyItsFields) {
  CardWindowFixture f;
  const std::uint32_t recno = f.card(
      7, {{"wartosc_bk", Money::from_zl(-40)}, {"wart_pd_bk", Money::from_zl(5)}, {"wart_nk_bk", Money::from_zl(6)}});
  CardWindow w(f.access, f.st, recno);
  ASSERT_TRUE(w.open());
  const Card before = w.card();
  struct Case {
    Unlockable u;
    Money Card::*field;
    Money Card::*correction;
  };
  const Case cases[] = {{Unlockable::wartosc_bo, &Card::wartosc_bo, &Card::wartosc_bk},
                        {Unlockable::wart_pd_bo, &Card::wart_pd_bo, &Card::wart_pd_bk},
                        {Unlockable::wart_nk_bo, &Card::wart_nk_bo, &Card::wart_nk_bk},
                        {Unlockable::wart_umpo, &Card::wart_umpo, nullptr},
                        {Unlockable::wart_umpnk, &Card::wart_umpnk, nullptr}};
  Card expected = before;
  for (const Case& k : cases) {
    ASSERT_TRUE(w.write_unlocked(k.u, Money::from_zl(1500)));
    expected.*k.field = Money::from_zl(1500);
    if (k.correction) expected.*k.correction = Money();
    Card now = f.stored(recno);
    now.time_upd = expected.time_upd;  // the write stamps nothing else
    EXPECT_EQ(now, expected) << static_cast<int>(k.u);
  }
}

TEST(CardWindow, UnlockedValueOfACardHeldElsewhereIsNotWritten) {
  CardWindowFixture f;
  const std::uint32_t recno = f.card(7);
  // A second handle on the same file holds the record lock, as another station would.
  std::unique_ptr<data::DbfTable> other;
  ASSERT_TRUE(data::DbfTable::open(f.access.table(data::baza::kAlias)->path(), {}, other).ok());
  ASSERT_TRUE(other->lock_record(recno).ok());
  CardWindow w(f.access, f.st, recno);
  ASSERT_TRUE(w.open());
  EXPECT_FALSE(w.write_unlocked(Unlockable::wartosc_bo, Money::from_zl(1500)));
  // The lock goes before the card is read again, so the last check concerns what was stored and
  // nothing else.
  other->unlock_all();
  EXPECT_EQ(f.stored(recno).wartosc_bo, Money::from_grosze(615040));
}

// Another station registered January (MIESIAC.MEM now holds February) while this one still had
// January: an opening value typed in the unlocked field is not written, the refusal names
// February, and the station follows it, so the field no longer unlocks.
TEST(CardWindow, UnlockedValueAfterAnotherStationMovedTheMonthIsNotWritten) {
  CardWindowFixture f;
  const std::uint32_t recno = f.card(7);
  CardWindow w(f.access, f.st, recno);
  ASSERT_TRUE(w.open());
  ASSERT_TRUE(w.may_unlock());
  int told = 0;
  const MonthListeners::Subscription header = MonthListeners::listen(f.st.month_listeners, [&] { ++told; });
  ProgramState other = f.st;
  other.mm_miesiac = 2;
  ASSERT_TRUE(save_mem(MemFile::miesiac, f.dir.str(), other).ok());

  EXPECT_FALSE(w.write_unlocked(Unlockable::wartosc_bo, Money::from_zl(1500)));
  EXPECT_NE(w.unlocked_refusal().find("na LUTY 2025 - wartość nie została zapisana"), std::string::npos)
      << w.unlocked_refusal();
  EXPECT_EQ(f.stored(recno).wartosc_bo, Money::from_grosze(615040));
  EXPECT_EQ(f.st.mm_miesiac, 2);
  EXPECT_EQ(told, 1);
  EXPECT_FALSE(w.may_unlock());
}

TEST(CardWindow, KorektaBoOnlyWithoutRemainingValue) {
  struct Case {
    std::int64_t written_off_grosze;
    bool allowed;
  };
  for (const Case& k : {Case{615040, true}, Case{700000, true}, Case{615039, false}, Case{600000, false}}) {
    CardWindowFixture f;
    // um_ak = umorz_bo + 50 correction - 10 pending + 125 registered.
    CardWindow w(f.access, f.st, f.card(7, {{"umorz_bo", Money::from_grosze(k.written_off_grosze - 16500)}}));
    ASSERT_TRUE(w.open());
    ASSERT_TRUE(w.activate());
    EXPECT_EQ(w.bo_allowed(), k.allowed) << k.written_off_grosze;
  }
}

}  // namespace
}  // namespace irv::reg
