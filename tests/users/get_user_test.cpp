// The login window driven as a user would: its texts and flags, the upper-cased login echoed as
// "*", entries that take no more than they may, Backspace and Esc, leaving the login entry, and
// the first password set through the hidden repeat entry.
#include "users/ui/get_user.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include <filesystem>

#include "kody_fixture.h"
#include "support/qt/keyboard_checks.h"

namespace irv {
namespace {

namespace fs = std::filesystem;

// Each character goes straight to the given widget as event text with an unknown key code, so
// Polish letters need no keyboard mapping and the widget need not hold the focus. Nothing is
// cleared first: text lands at the cursor beside what the entry already holds.
void type_text(QWidget* w, const QString& text) {
  for (const QChar ch : text) {
    QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
  }
}

// Every test gets its own database with two users: AB, who has no password yet, and BLOK, who has
// one but is blocked. The window works on the station's state and prompts, so the tests read the
// outcome of a login from there.
class GetUserTest : public ::testing::Test {
 protected:
  // Users are written before the station is made, through short-lived stations of their own. The
  // window has to be active before a test starts, because hasFocus() is false in an inactive
  // window and the focus checks would fail.
  void SetUp() override {
    ASSERT_TRUE(data::create_database(dir.str()).ok());
    test::add_user(dir.str(), "AB", "Jan", "Kowalski", "A");
    test::add_user(dir.str(), "BLOK", "Ewa", "Zła", "BLOKADA", "stare");
    station = std::make_unique<test::KodyStation>(dir.str());
    window = std::make_unique<GetUser>(LoginEnv{station->st,
                                                station->access,
                                                station->prompts,
                                                station->clock,
                                                {(dir / "logs").string(), (dir / "key" / "day.key").string()}});
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  // Members are destroyed in reverse order: the window first, then the station it was built on,
  // then the folder holding the tables. Moving them would let the window outlive what it uses.
  test::TempDir dir;
  std::unique_ptr<test::KodyStation> station;
  std::unique_ptr<GetUser> window;
};

TEST_F(GetUserTest, ShowsItsTextsFlagsAndEntries) {
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Logowanie użytkownika systemu IRV"));
  const Qt::WindowFlags f = window->windowFlags();
  EXPECT_FALSE(f & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(f & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(f & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(window->name_label()->text(), QStringLiteral(".................."));
  EXPECT_EQ(window->confirm_button()->text(), QStringLiteral("Zatwierdź..."));
  EXPECT_EQ(window->cancel_button()->text(), QStringLiteral("Rezygnacja"));
  EXPECT_FALSE(window->repeat_entry()->isVisible());
  EXPECT_FALSE(window->repeat_label()->isVisible());
  EXPECT_EQ(window->repeat_label()->text(), QStringLiteral("Powtórz hasło"));
  // The style is asked with the entry itself as the widget, so the answer is the echo character
  // for that entry and not the application's default.
  for (QLineEdit* e : {window->login_entry(), window->password_entry(), window->repeat_entry()}) {
    EXPECT_EQ(e->echoMode(), QLineEdit::Password);
    EXPECT_EQ(e->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, e), '*');
  }
  ASSERT_TRUE(window->login_entry()->hasFocus());
  // The login is upper-cased and limited to four characters, counted as letters and not as UTF-8
  // bytes: of "żabcd" the "d" is dropped. The password keeps its case and stops at twelve, so the
  // last four of the sixteen typed characters are lost.
  type_text(window->login_entry(), QStringLiteral("żabcd"));
  EXPECT_EQ(window->login_entry()->text(), QStringLiteral("ŻABC"));
  type_text(window->password_entry(), QStringLiteral("1234567890abcdef"));
  EXPECT_EQ(window->password_entry()->text(), QStringLiteral("1234567890ab"));
}

// The name is looked up when the entry is left, not at each letter. An unknown login only changes
// the label; the window stays open for another try.
TEST_F(GetUserTest, LeavingTheLoginEntryNamesTheUserOrNobody) {
  type_text(window->login_entry(), QStringLiteral("ab"));
  QTest::keyClick(window->login_entry(), Qt::Key_Tab);
  EXPECT_EQ(window->name_label()->text(), QStringLiteral("Jan Kowalski"));
  EXPECT_TRUE(window->password_entry()->hasFocus());
  window->login_entry()->setFocus();
  // The entry still holds "AB" from the first half. Whether the "x" is added to it or replaces it,
  // neither "ABX" nor "X" is a user.
  type_text(window->login_entry(), QStringLiteral("x"));
  QTest::keyClick(window->login_entry(), Qt::Key_Return);  // Enter moves on as Tab does
  EXPECT_EQ(window->name_label()->text(), QStringLiteral("nieznany użytkownik..."));
  EXPECT_TRUE(window->isVisible());
}

// Backspace has two meanings, chosen by the content before the key. In the empty login entry it
// moves the focus on; with "a" in the password entry it deletes and stays; the next press finds
// that entry empty and leaves it.
TEST_F(GetUserTest, BackspaceInAnEmptyEntryMovesOn) {
  QTest::keyClick(window->login_entry(), Qt::Key_Backspace);
  EXPECT_TRUE(window->password_entry()->hasFocus());
  type_text(window->password_entry(), QStringLiteral("a"));
  QTest::keyClick(window->password_entry(), Qt::Key_Backspace);  // deletes the "a"
  EXPECT_TRUE(window->password_entry()->hasFocus());
  QTest::keyClick(window->password_entry(), Qt::Key_Backspace);
  EXPECT_FALSE(window->password_entry()->hasFocus());
}

// Besides the rejected result, both name fields of the state must be empty, since callers can tell
// from them that nobody is logged in.
TEST_F(GetUserTest, EscIsRezygnacjaAndLeavesNoUser) {
  QTest::keyClick(window->login_entry(), Qt::Key_Escape);
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(window->accepted_user());
  EXPECT_EQ(window->result(), QDialog::Rejected);
  EXPECT_TRUE(station->st.has_imie.empty());
  EXPECT_TRUE(station->st.has_nazwisko.empty());
}

// The block takes effect as soon as the login is left, before any password is typed. Lower-case
// "blok" still finds BLOK because of the upper-casing.
TEST_F(GetUserTest, BlockedLoginClosesTheWindowWhenTheEntryIsLeft) {
  type_text(window->login_entry(), QStringLiteral("blok"));
  QTest::keyClick(window->login_entry(), Qt::Key_Tab);
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(window->accepted_user());
  EXPECT_EQ(station->prompts.last_message().text, "Twój identyfikator został zablokowany przez administratora...");
}

// Three confirmations are needed here. The first finds no stored password and reveals the repeat
// entry, the second is turned down for a differing repeat, and the third is accepted.
TEST_F(GetUserTest, FirstPasswordThroughTheRepeatEntry) {
  type_text(window->login_entry(), QStringLiteral("ab"));
  QTest::keyClick(window->login_entry(), Qt::Key_Tab);
  type_text(window->password_entry(), QStringLiteral("Nowe9"));
  QTest::mouseClick(window->confirm_button(), Qt::LeftButton);
  ASSERT_TRUE(window->isVisible());
  EXPECT_TRUE(window->repeat_entry()->isVisible());
  EXPECT_TRUE(window->repeat_label()->isVisible());
  EXPECT_TRUE(window->repeat_entry()->hasFocus());
  type_text(window->repeat_entry(), QStringLiteral("nowe9"));  // another case differs
  QTest::mouseClick(window->confirm_button(), Qt::LeftButton);
  ASSERT_TRUE(window->isVisible());
  // The refused repeat must be wiped, or the next typing would make "nowe9Nowe9" and never match.
  EXPECT_TRUE(window->repeat_entry()->text().isEmpty());
  type_text(window->repeat_entry(), QStringLiteral("Nowe9"));
  QTest::mouseClick(window->confirm_button(), Qt::LeftButton);
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(window->accepted_user());
  EXPECT_EQ(window->result(), QDialog::Accepted);
  // The state holds the login without the blanks that pad it to four characters in the table.
  EXPECT_EQ(station->st.has_user, "AB");
  EXPECT_EQ(station->st.has_imie, "Jan");
  // A missing or differing repeat is handled inside the window, with no message put to the user.
  EXPECT_TRUE(station->prompts.messages().empty());
}

// Tab follows the form; Enter confirms the login and moves on, and in the last entry shown it
// confirms the whole, as "Zatwierdź..." does, so a user types the login, the password and Enter.
TEST_F(GetUserTest, KeyboardFollowsTheForm) {
  // The order is checked here and again once the repeat entry is shown, because that entry then
  // joins the Tab chain and also becomes the one whose Enter confirms.
  EXPECT_TRUE(test::tab_order_follows_reading_order(window.get()));
  type_text(window->login_entry(), QStringLiteral("ab"));
  EXPECT_EQ(test::press_key_in(window->login_entry(), Qt::Key_Return), window->password_entry());
  EXPECT_EQ(window->name_label()->text(), QStringLiteral("Jan Kowalski"));
  type_text(window->password_entry(), QStringLiteral("Nowe9"));
  EXPECT_TRUE(test::enter_clicks(window->password_entry(), window->confirm_button()));
  ASSERT_TRUE(window->repeat_entry()->isVisible());  // a first password: repeat it
  EXPECT_TRUE(window->repeat_entry()->hasFocus());
  EXPECT_TRUE(test::tab_order_follows_reading_order(window.get()));
  type_text(window->repeat_entry(), QStringLiteral("Nowe9"));
  EXPECT_TRUE(test::enter_clicks(window->repeat_entry(), window->confirm_button()));
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(window->accepted_user());
}

// Esc is pressed in the password entry here; the login entry has its own test above.
TEST_F(GetUserTest, EscClosesFromEveryEntry) {
  EXPECT_TRUE(test::escape_closes(window.get(), window->password_entry()));
  EXPECT_FALSE(window->accepted_user());
}

// A register without users: the window says where they are defined and stays; Esc leaves it
// with nobody logged in (the program then ends, as after any login without a user).
TEST(GetUserWithoutUsers, SaysWhereUsersAreDefinedAndEscLeaves) {
  test::TempDir dir;
  ASSERT_TRUE(data::create_database(dir.str()).ok());
  test::KodyStation s(dir.str());
  // Built directly and not through the fixture, which would add users. The one expected message
  // comes from the constructor, before show(), and closed_at_opening() stays false because an
  // empty table, unlike a missing one, leaves the window usable.
  GetUser w(
      LoginEnv{s.st, s.access, s.prompts, s.clock, {(dir / "logs").string(), (dir / "key" / "day.key").string()}});
  ASSERT_EQ(s.prompts.messages().size(), 1u);
  EXPECT_EQ(s.prompts.last_message().title, kNoUsersTitle);
  EXPECT_NE(s.prompts.last_message().text.find("Kody dostępu"), std::string::npos);
  EXPECT_FALSE(w.closed_at_opening());
  w.show();
  EXPECT_TRUE(test::escape_closes(&w, w.login_entry()));
  EXPECT_FALSE(w.accepted_user());
  EXPECT_TRUE(s.st.has_imie.empty());
  EXPECT_EQ(s.prompts.messages().size(), 1u);
}

// The database is not created here, so there is no table to open. No key is sent either: if
// get_user opened its dialog and waited, the test would hang instead of failing.
TEST(GetUserFunction, WithoutAUserTableReturnsAtOnceWithNoUser) {
  test::TempDir empty;
  test::KodyStation s(empty.str());
  EXPECT_FALSE(get_user(s.st, s.access, s.prompts, s.clock, "IRV", nullptr, {(empty / "logs").string(), ""}));
  EXPECT_TRUE(s.st.has_imie.empty());
  EXPECT_TRUE(s.st.has_nazwisko.empty());
  EXPECT_EQ(s.prompts.last_message().title, "Spróbuj ponownie...");
}

}  // namespace
}  // namespace irv
