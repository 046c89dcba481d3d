// The card window under offscreen: the card shown in full, the January unlock by right-click for
// a user with "O" (and nothing without it or in February), "Korekta BO" refused or opened with
// BAZA's order kept, several windows on a moving BAZA, the lending button, Esc and the timer, and
// an unlocked value written however the window closes.
#include "register/ui/old_srt.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "card_window_fixture.h"
#include "data/schema.h"
#include "documents/operations.h"
#include "support/qt/keyboard_checks.h"

namespace irv {
namespace {

using reg::Unlockable;
using reg::ValueCol;
using reg::ValueRow;
using test::CardWindowFixture;
namespace b = data::baza;

// What a field shows, with the non-breaking blanks of amounts read as blanks.
std::string text(const QLineEdit* e) { return e->text().replace(QChar(0xA0), ' ').toStdString(); }

// Sends the context-menu event straight to the field. sendEvent delivers it before returning, so
// the caller can check the lock on the very next line, and the event can live on the stack because
// Qt does not take ownership of it.
void right_click(QLineEdit* e) {
  QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(5, 5), e->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(e, &ev);
}
// Delivers the loss of focus by hand, so a test can have a field left in a window that was never
// shown and never held the real focus.
void leave(QLineEdit* e) {
  QFocusEvent ev(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(e, &ev);
}
// Plays the user switching to a window. The windows of the test that calls this are never shown,
// so no activation would reach them on its own.
void activate(QWidget* w) {
  QEvent ev(QEvent::WindowActivate);
  QApplication::sendEvent(w, &ev);
}

// Each window is built on the fixture's own table access, state, prompts and clock, so a test
// steers the window through them and reads back what it did. Declare the fixture before the
// window: locals are destroyed in reverse order, and the window must go first.
struct OldSrtFixture : CardWindowFixture {
  std::unique_ptr<OldSrt> open(std::uint32_t recno, OldSrtLinks links = {}, int lifetime_ms = OldSrt::kLifetimeMs) {
    return std::make_unique<OldSrt>(access, st, prompts, clock, recno, std::move(links), nullptr, lifetime_ms);
  }
};

TEST(OldSrt, ShowsTheCardInFull) {
  OldSrtFixture f;
  // Only the fields this test needs are given. The name, class, department, start date and amounts
  // expected below come from what the fixture puts on a card by itself.
  const std::uint32_t recno = f.card(7, {{"opis_1", std::string("Dell R740")},
                                         {"podstawa1", std::string("FV 12/2023")},
                                         {"data_wyd", Date::ymd(2024, 11, 4)},
                                         {"pracownik", 12}});
  (void)f.add("OBR", {{"pozycja", 7}, {"rodzaj", std::string("PZ")}, {"data", Date::ymd(2023, 5, 10)}});
  OldSrtLinks links;
  // Any code other than 12 gives an empty name, so seeing "Jan Kowalski" proves that the window
  // passed on the card's own pracownik.
  links.employee_name = [](int kod) { return kod == 12 ? std::string("Jan Kowalski") : std::string(); };
  auto w = f.open(recno, links);
  ASSERT_TRUE(w->opened());
  EXPECT_EQ(w->findChild<QLabel*>("pozycja")->text().toStdString(), "7");
  EXPECT_EQ(text(w->field(OldSrt::Field::nazwa)), "Serwer plików");
  EXPECT_EQ(text(w->field(OldSrt::Field::opis_1)), "Dell R740");
  EXPECT_EQ(text(w->field(OldSrt::Field::krst_opis)), "Komputery");
  EXPECT_EQ(text(w->field(OldSrt::Field::dzial_opis)), "Dział administracji");
  EXPECT_EQ(text(w->field(OldSrt::Field::podstawa1)), "FV 12/2023");
  EXPECT_EQ(text(w->field(OldSrt::Field::start_um)), "2023.06.01");
  EXPECT_EQ(text(w->field(OldSrt::Field::data_wyd)), "2024.11.04");
  EXPECT_EQ(text(w->field(OldSrt::Field::pracownik_opis)), "Jan Kowalski");
  // The operation's date and kind are not on the card. They come from the OBR record added above
  // for position 7, and the label adds the description to its bare "PZ".
  EXPECT_EQ(text(w->field(OldSrt::Field::data_operacji)), "2023.05.10");
  EXPECT_EQ(w->kind_label()->text().toStdString(), "PZ - zakup");
  EXPECT_EQ(text(w->value_cell(ValueRow::value, ValueCol::opening)), "6 150,40 zł");
  EXPECT_EQ(text(w->value_cell(ValueRow::write_off, ValueCol::changes)), "0,00 zł");
  // Not every row has a cell in every column, so code that asks for a cell must be ready for null.
  EXPECT_EQ(w->value_cell(ValueRow::value, ValueCol::year_write_offs), nullptr);
  EXPECT_EQ(text(w->remaining()), "3 985,40 zł");
  // A lent card offers the return; without the lending window the button says what it will be.
  EXPECT_EQ(w->lending_button()->text().toStdString(), "zwrot");
  EXPECT_FALSE(w->lending_button()->isEnabled());
  EXPECT_FALSE(w->lending_button()->toolTip().isEmpty());
  EXPECT_TRUE(w->windowTitle().contains("Serwer plików"));
}

TEST(OldSrt, AmountsOfElevenDigitsAndNegativeOnesShowWhole) {
  OldSrtFixture f;
  // 9999999999999 grosze is 99 999 999 999,99 zł, eleven digits before the comma. wart_pocz
  // appears in the source column and z_wartosc in the changes column.
  auto w =
      f.open(f.card(7, {{"wart_pocz", Money::from_grosze(9999999999999)}, {"z_wartosc", Money::from_zl(-1234567)}}));
  EXPECT_EQ(text(w->value_cell(ValueRow::value, ValueCol::source)), "99 999 999 999,99 zł");
  EXPECT_EQ(text(w->value_cell(ValueRow::value, ValueCol::changes)), "-1 234 567,00 zł");
}

// The test sets neither the month nor the user's rights, so it relies on the fixture's state
// already allowing the unlock.
TEST(OldSrt, JanuaryUnlockWritesTheOpeningValueOnLeavingTheField) {
  OldSrtFixture f;
  // A non-zero wartosc_bk makes its reset visible: the check for zero further down would prove
  // nothing if the card started with zero there.
  const std::uint32_t recno = f.card(7, {{"wartosc_bk", Money::from_zl(-40)}});
  auto w = f.open(recno);
  QLineEdit* e = w->unlockable(Unlockable::wartosc_bo);
  ASSERT_NE(e, nullptr);
  ASSERT_TRUE(e->isReadOnly());
  right_click(e);
  ASSERT_FALSE(e->isReadOnly());
  e->clear();
  // A comma and a single decimal are accepted: "1500,5" is stored as 150050 grosze and shown again
  // as "1 500,50 zł".
  QTest::keyClicks(e, "1500,5");
  leave(e);
  EXPECT_TRUE(e->isReadOnly());
  // Reads the record from the table, not the window, so the checks see what was really written.
  const Card c = f.stored(recno);
  EXPECT_EQ(c.wartosc_bo, Money::from_grosze(150050));
  EXPECT_EQ(c.wartosc_bk, Money());
  EXPECT_EQ(text(e), "1 500,50 zł");
  // Left unchanged, the value is written all the same, and nothing else moves.
  right_click(w->unlockable(Unlockable::wart_umpo));
  leave(w->unlockable(Unlockable::wart_umpo));
  EXPECT_EQ(f.stored(recno).wart_umpo, Money::from_zl(100));
  EXPECT_TRUE(f.prompts.shown.empty());
}

// A value unlocked and typed is written however the window closes before the field is left:
// Esc, "Rezygnacja", the close box or its time running out.
TEST(OldSrt, UnlockedValueIsWrittenWhenTheWindowClosesBeforeTheFieldIsLeft) {
  struct Closer {
    const char* name;
    std::function<void(OldSrt&)> close;
  };
  // None of the four ways sends the field a focus-out by hand, so the write has to follow from the
  // closing itself. Esc goes to the field being edited, not to the window, as it would for a user
  // in the middle of typing.
  const Closer closers[] = {
      {"Esc", [](OldSrt& w) { QTest::keyClick(w.unlockable(Unlockable::wart_pd_bo), Qt::Key_Escape); }},
      {"Rezygnacja", [](OldSrt& w) { w.close_button()->click(); }},
      {"close box", [](OldSrt& w) { w.close(); }},
      {"timer",
       [](OldSrt& w) {
         // Restarting with 1 ms replaces the usual ten-minute interval, so the window's own
         // timeout path runs without the wait.
         w.timer()->start(1);
         // qWait runs the event loop, without which the timer could not fire. The loop ends as
         // soon as the window hides and gives up after 100 waits of 10 ms, about a second.
         for (int i = 0; i < 100 && w.isVisible(); ++i) QTest::qWait(10);
       }},
  };
  for (const Closer& c : closers) {
    SCOPED_TRACE(c.name);
    // A fresh database for each way of closing, so a value written in one round cannot satisfy the
    // checks of the next.
    OldSrtFixture f;
    const std::uint32_t recno = f.card(7, {{"wart_pd_bk", Money::from_zl(5)}});
    auto w = f.open(recno);
    w->show();
    QLineEdit* e = w->unlockable(Unlockable::wart_pd_bo);
    right_click(e);
    ASSERT_FALSE(e->isReadOnly());
    e->selectAll();
    QTest::keyClicks(e, "4321,5");
    c.close(*w);
    EXPECT_FALSE(w->isVisible());
    // The card is read while the window object still exists, so the write must have happened on
    // closing and not in the destructor.
    const Card stored = f.stored(recno);
    EXPECT_EQ(stored.wart_pd_bo, Money::from_grosze(432150));
    EXPECT_EQ(stored.wart_pd_bk, Money());
    EXPECT_TRUE(f.prompts.shown.empty());
  }
}

TEST(OldSrt, RightClickDoesNothingWithoutTheRightOrOutsideJanuary) {
  struct Case {
    const char* rights;
    int month;
  };
  // Each case breaks just one condition: "AD" in January lacks the right, "AO" in February has it
  // in the wrong month. Breaking both at once would hide a missing check.
  for (const Case& k : {Case{"AD", 1}, Case{"AO", 2}}) {
    OldSrtFixture f;
    f.st.has_status = k.rights;
    f.st.mm_miesiac = k.month;
    const std::uint32_t recno = f.card(7);
    auto w = f.open(recno);
    for (Unlockable u : {Unlockable::wartosc_bo, Unlockable::wart_umpnk}) {
      right_click(w->unlockable(u));
      EXPECT_TRUE(w->unlockable(u)->isReadOnly()) << k.rights << k.month;
      // Leaving is what saves an unlocked field, so it is repeated here to show that a field still
      // locked saves nothing. The empty time_upd below is the sign of that.
      leave(w->unlockable(u));
    }
    EXPECT_EQ(f.stored(recno).time_upd, DateTime());
    EXPECT_TRUE(f.prompts.shown.empty());
  }
}

TEST(OldSrt, KorektaBoRefusedWhileValueRemainsAndOpenedOtherwise) {
  OldSrtFixture f;
  // Remaining 150.00: refused, nothing opened.
  const std::uint32_t remains = f.card(7, {{"umorz_bo", Money::from_grosze(615040 - 16500 - 15000)}});
  // Remaining 0.00 and below: opened on this card, BAZA's order kept.
  const std::uint32_t done = f.card(8, {{"umorz_bo", Money::from_grosze(615040 - 16500)}});
  // 9000 is more than the card's whole value, so the remainder is negative. Together with the
  // exact zero of the card before, it fixes the rule: only a remainder above zero refuses.
  const std::uint32_t beyond = f.card(9, {{"umorz_bo", Money::from_zl(9000)}});
  std::vector<std::uint32_t> opened;
  OldSrtLinks links;
  // The callback stands in for the correction window. It notes the record it was given and changes
  // BAZA's order, so the window has something to put back.
  links.dok_kbo = [&](std::uint32_t r, QWidget*) {
    opened.push_back(r);
    (void)f.access.set_order(b::kByNazwa, b::kAlias);  // the correction moves BAZA about
  };
  auto w = f.open(remains, links);
  EXPECT_EQ(text(w->remaining()), "150,00 zł");
  w->bo_button()->click();
  EXPECT_TRUE(opened.empty());
  ASSERT_EQ(f.prompts.messages().size(), 1u);
  EXPECT_EQ(f.prompts.last_message().text, kMsgBoOnlyWrittenOff);
  EXPECT_EQ(f.prompts.last_message().title, "Nic z tego...");
  EXPECT_EQ(f.prompts.last_message().timeout_ms, 4000);
  for (std::uint32_t r : {done, beyond}) {
    auto x = f.open(r, links);
    // The order set before the click differs from the one the callback leaves, so finding
    // kByPozycja afterwards proves that it was restored.
    ASSERT_TRUE(f.access.set_order(b::kByPozycja, b::kAlias));
    x->bo_button()->click();
    EXPECT_EQ(opened.back(), r);
    EXPECT_EQ(f.access.order(b::kAlias), b::kByPozycja);
    EXPECT_EQ(f.access.recno(b::kAlias), r);
  }
  // One opening for each of the two allowed cards; the refused one added none.
  EXPECT_EQ(opened.size(), 2u);
}

TEST(OldSrt, SeveralWindowsEachWorkOnTheirOwnCardWhileTheMainWindowMoves) {
  OldSrtFixture f;
  // Both cards are written off beyond their value, because otherwise "Korekta BO" would refuse and
  // the link would never be called.
  const std::uint32_t a = f.card(7, {{"umorz_bo", Money::from_zl(9000)}});
  const std::uint32_t c = f.card(8, {{"umorz_bo", Money::from_zl(9000)}, {"wart_pocz", Money::from_zl(77)}});
  std::vector<std::uint32_t> opened;
  OldSrtLinks links;
  links.dok_kbo = [&](std::uint32_t r, QWidget*) { opened.push_back(r); };
  ASSERT_TRUE(f.access.go(a, b::kAlias));
  auto wa = f.open(a, links);
  ASSERT_TRUE(f.access.go(c, b::kAlias));
  auto wc = f.open(c, links);
  // The main window moves to another card; each window's activation puts BAZA on its own.
  ASSERT_TRUE(f.access.go(c, b::kAlias));
  activate(wa.get());
  EXPECT_EQ(f.access.recno(b::kAlias), a);
  // BAZA stands on the other window's card at this click, and no activation comes first. The
  // button must therefore use the record its window was opened with, not BAZA's current one.
  wc->bo_button()->click();
  wa->bo_button()->click();
  EXPECT_EQ(opened, (std::vector<std::uint32_t>{c, a}));
  EXPECT_EQ(text(wc->value_cell(ValueRow::value, ValueCol::source)), "77,00 zł");
}

TEST(OldSrt, LendingButtonOpensIssueOrReturn) {
  OldSrtFixture f;
  const std::uint32_t recno = f.card(7);
  std::vector<std::string> calls;
  OldSrtLinks links;
  // Plays the lending window by issuing the card while the button's handler waits. replace changes
  // the current record, so BAZA is first moved to this card.
  links.dok_wyp = [&](int poz, const std::string& mode) {
    calls.push_back(std::to_string(poz) + mode);
    ASSERT_TRUE(f.access.go(recno, b::kAlias));
    ASSERT_TRUE(f.access.replace({{"data_wyd", Date::ymd(2025, 1, 9)}, {"pracownik", 3}}, b::kAlias));
  };
  auto w = f.open(recno, links);
  EXPECT_EQ(w->lending_button()->text().toStdString(), "wydanie");
  ASSERT_TRUE(w->lending_button()->isEnabled());
  w->lending_button()->click();
  // "7W" is position 7 followed by the mode "W", the one passed for an issue.
  EXPECT_EQ(calls, (std::vector<std::string>{"7W"}));
  // Nothing reopens the window, so the new caption and date show that it reads the card again once
  // the link returns.
  EXPECT_EQ(w->lending_button()->text().toStdString(), "zwrot");
  EXPECT_EQ(text(w->field(OldSrt::Field::data_wyd)), "2025.01.09");
}

// Tab reads the card as it stands: the description, the source document, the withdrawal and
// lending boxes, the values, then the buttons; Enter moves on through the fields and presses
// "Rezygnacja" when it has the focus; Esc closes the window from a field.
TEST(OldSrt, TabFollowsTheReadingOrderEnterMovesOnAndPressesTheButton) {
  OldSrtFixture f;
  auto w = f.open(f.card(7));
  w->show();
  EXPECT_TRUE(test::tab_order_follows_reading_order(w.get()));
  const std::vector<QWidget*> tab = test::tab_order(w.get());
  QWidget* name = w->field(OldSrt::Field::nazwa);
  // Enter's target is compared with the widget after the name in the real Tab chain, so the test
  // holds when fields are added or moved.
  const auto at = std::find(tab.begin(), tab.end(), name);
  ASSERT_NE(at, tab.end());
  EXPECT_EQ(test::press_key_in(name, Qt::Key_Return), *(at + 1));
  EXPECT_TRUE(test::enter_clicks(w->close_button(), w->close_button()));
  EXPECT_FALSE(w->isVisible());
  auto again = f.open(f.card(8));
  again->show();
  EXPECT_TRUE(test::escape_closes(again.get(), again->field(OldSrt::Field::nazwa)));
}

TEST(OldSrt, EscapeAndTheTimerCloseTheWindow) {
  OldSrtFixture f;
  const std::uint32_t recno = f.card(7);
  auto w = f.open(recno);
  // 600000 ms is ten minutes, and the timer fires once.
  EXPECT_EQ(w->timer()->interval(), 600000);
  EXPECT_TRUE(w->timer()->isSingleShot());
  w->show();
  // Here Esc goes to the window itself and not to one of its fields.
  QTest::keyClick(w.get(), Qt::Key_Escape);
  EXPECT_FALSE(w->isVisible());
  // A lifetime of 30 ms against a wait of 150 ms leaves a wide margin on a slow machine.
  auto quick = f.open(recno, {}, 30);
  quick->show();
  QTest::qWait(150);
  EXPECT_FALSE(quick->isVisible());
  auto cancel = f.open(recno);
  cancel->show();
  cancel->close_button()->click();
  EXPECT_FALSE(cancel->isVisible());
}

}  // namespace
}  // namespace irv
