// The user list window driven under offscreen: the general-password gate, the list model, showing
// a user, BLOKADA and "Usuń hasło" at once, adding beside a longer login, the refusal of an
// existing one, switching users by typing in mode "K", the help window, the printout and the
// refusals of sys_kody.
#include "users/ui/get_users.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QBrush>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTest>

#include <cstdio>
#include <filesystem>

#include "general_password_state.h"
#include "kody_fixture.h"
#include "support/qt/keyboard_checks.h"
#include "users/ui/dr_kody.h"
#include "users/ui/kody_model.h"
#include "users/ui/krx_help.h"

namespace irv {
namespace {

namespace fs = std::filesystem;
using test::field;
using test::read_user;

// The text is inserted at the cursor, so a test that wants to replace a value clears the entry
// before calling this.
void type_text(QWidget* w, const QString& text) {
  for (const QChar ch : text) {
    QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
  }
}

// Returns only what the command writes to standard output. The exit status is dropped and a failed
// popen gives an empty string, so a missing tool shows up in the caller as text that was not
// found.
std::string run(const std::string& cmd) {
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// Each test opens the window, still locked, over four records: a blank one, ABCD with a password,
// JAN without one and STOP, who is blocked. Tests that need the list or the buttons call unlock()
// first. Members are destroyed in reverse order, so the window goes before its station and the
// station before its folder.
class GetUsersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(data::create_database(dir.str()).ok());
    test::add_user(dir.str(), "", "", "", "");  // left blank by an interrupted addition
    test::add_user(dir.str(), "ABCD", "Anna", "Nowak", "A,D", "tajne1");
    test::add_user(dir.str(), "JAN", "Jan", "Kowalski", "S");
    test::add_user(dir.str(), "STOP", "Ewa", "Zła", "BLOKADA");
    station = std::make_unique<test::KodyStation>(dir.str());
    // Only the hash is copied from the shared state, so its cost is paid once for the run and not
    // once per test. It is set before the window is built, as the gate is checked against it.
    station->st.line_haslo = test::state_with_general_password().line_haslo;
    window = std::make_unique<GetUsers>(station->st, station->access, station->prompts, "");
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  // The password is typed in lower case on purpose: "żak1" must open a gate set to "Żak1". A
  // failed ASSERT here leaves only this helper, and the calling test would carry on with a locked
  // window.
  void unlock() {
    type_text(window->gate_entry(), QString::fromUtf8(test::kGeneralPassword).toLower());
    QTest::keyClick(window->gate_entry(), Qt::Key_Return);
    ASSERT_TRUE(window->unlocked());
  }
  // Finds the row by its login with padding blanks removed, then clicks the middle of the next
  // column. The click goes to the viewport because visualRect() is in its coordinates and item
  // views take their mouse events there. An unknown login fails the test without stopping it.
  void click_row(const QString& kod) {
    for (int r = 0; r < window->model()->rowCount(); ++r) {
      if (window->model()->index(r, 0).data().toString().trimmed() == kod) {
        const QRect rect = window->view()->visualRect(window->model()->index(r, 1));
        QTest::mouseClick(window->view()->viewport(), Qt::LeftButton, {}, rect.center());
        return;
      }
    }
    ADD_FAILURE() << kod.toStdString();
  }
  test::TempDir dir;
  std::unique_ptr<test::KodyStation> station;
  std::unique_ptr<GetUsers> window;
};

TEST_F(GetUsersTest, OnlyTheGeneralPasswordPromptUntilItMatches) {
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Definiowanie listy użytkowników systemu "));
  EXPECT_EQ(window->opis_sys(), "IRV");
  EXPECT_TRUE(window->gate_label()->isVisible());
  EXPECT_EQ(window->gate_label()->text(), QStringLiteral("Podaj hasło ogólne i wciśnij Enter"));
  EXPECT_FALSE(window->body()->isVisible());
  EXPECT_FALSE(window->print_button()->isVisible());
  QLineEdit* g = window->gate_entry();
  EXPECT_EQ(g->echoMode(), QLineEdit::Password);
  EXPECT_EQ(g->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, g), '#');
  // The limit counts characters: "Żak1" takes five bytes in UTF-8 but four places in the entry.
  EXPECT_EQ(g->maxLength(), 4);
  unlock();
  EXPECT_TRUE(window->gate_entry()->isReadOnly());
  EXPECT_FALSE(window->gate_label()->isVisible());
  EXPECT_TRUE(window->body()->isVisible());
  EXPECT_TRUE(window->print_button()->isVisible());
  // The blank first record went on opening; the list holds the three users in login order.
  ASSERT_EQ(window->model()->rowCount(), 3);
  // Rows follow the login order ABCD, JAN, STOP, so the blocked user is in row 2. Later tests rely
  // on these positions.
  EXPECT_EQ(window->model()->index(0, 0).data().toString(), QStringLiteral("ABCD"));
  EXPECT_EQ(window->model()->index(2, 2).data().toString(), QStringLiteral("Zła  -  blokada"));
  // Nobody shown yet.
  EXPECT_TRUE(window->kod_entry()->isReadOnly());
  // With nobody shown the field holds "0"; a new user starts from "1", as the adding test checks.
  EXPECT_EQ(window->kasa_entry()->text(), QStringLiteral("0"));
  EXPECT_EQ(window->folder_entry()->text(), QString::fromStdString(default_has_folder()));
  EXPECT_TRUE(window->add_button()->isEnabled());
  for (QPushButton* b : {window->edit_button(), window->save_button(), window->erase_button(), window->block_button()})
    EXPECT_FALSE(b->isEnabled());
}

// Letter case is forgiven by the gate, but a plain "z" is not "ż". One wrong try closes the
// window, and leaving the entry with Tab triggers the check just as Enter does.
TEST_F(GetUsersTest, WrongGeneralPasswordClosesTheWindow) {
  type_text(window->gate_entry(), QStringLiteral("zak1"));
  QTest::keyClick(window->gate_entry(), Qt::Key_Tab);
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(window->unlocked());
}

TEST_F(GetUsersTest, ModelPassesTheTesterAndGreysBlockedRows) {
  KodyModel m;
  // The tester is attached before the first rows arrive, so it watches both the filling and the
  // emptying. In Fatal mode a broken model rule aborts the whole test program, not only this test.
  QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
  // The window is still locked here: its service has already read the rows, and the gate only
  // keeps them from view.
  m.set_rows(window->service().rows());
  ASSERT_EQ(m.rowCount(), 3);
  EXPECT_EQ(m.columnCount(), 5);
  const char* headers[] = {"Login", "Imię", "Nazwisko", "Uprawnienia", "Folder bazowy"};
  for (int c = 0; c < 5; ++c) EXPECT_EQ(m.headerData(c, Qt::Horizontal).toString(), QString::fromUtf8(headers[c]));
  EXPECT_FALSE(m.index(0, 0).data(Qt::ForegroundRole).isValid());
  EXPECT_EQ(m.index(2, 0).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::gray));
  // A row past the end gives record number 0 instead of reading outside the rows.
  EXPECT_EQ(m.recno_at(7), 0u);
  m.set_rows({});
  EXPECT_EQ(m.rowCount(), 0);
}

// Both buttons write to the table at once, with no use of the save button. The table is read back
// through a separate station, so a change kept only in the form would not pass.
TEST_F(GetUsersTest, ShowingAUserThenBlockadaAndUsunHasloAtOnce) {
  unlock();
  click_row("ABCD");
  EXPECT_EQ(window->name_label()->text(), QStringLiteral("Anna Nowak"));
  EXPECT_EQ(window->last_login_label()->text(), QStringLiteral("brak danych"));
  EXPECT_EQ(window->kod_entry()->text(), QStringLiteral("ABCD"));
  EXPECT_EQ(window->acc_mod_entry()->text(), QStringLiteral("A,D"));
  EXPECT_EQ(window->password_label()->text(), QStringLiteral("ma swoje hasło"));
  EXPECT_TRUE(window->erase_button()->isEnabled());
  EXPECT_TRUE(window->block_button()->isEnabled());
  EXPECT_FALSE(window->save_button()->isEnabled());

  QTest::mouseClick(window->erase_button(), Qt::LeftButton);
  EXPECT_EQ(window->password_label()->text(), QStringLiteral("nie ma hasła"));
  EXPECT_FALSE(window->erase_button()->isEnabled());
  // An empty string shows that the record was found and its password cleared; field() would give
  // "<brak>" if the login were missing.
  EXPECT_EQ(field(read_user(dir.str(), "ABCD"), "pasword"), "");

  QTest::mouseClick(window->block_button(), Qt::LeftButton);
  EXPECT_EQ(window->acc_mod_entry()->text(), QStringLiteral("BLOKADA"));
  EXPECT_EQ(field(read_user(dir.str(), "ABCD"), "acc_mod"), "BLOKADA");
  EXPECT_EQ(window->model()->index(0, 2).data().toString(), QStringLiteral("Nowak  -  blokada"));
  EXPECT_TRUE(station->prompts.messages().empty());
}

// Covers two outcomes of adding. "AB" is a new user although ABCD begins with the same letters,
// because logins are compared as four-character keys, while "JAN" is an exact match and is
// refused.
TEST_F(GetUsersTest, AddingATwoLetterLoginBesideAFourLetterOneAndRefusingAnExactOne) {
  unlock();
  QTest::mouseClick(window->add_button(), Qt::LeftButton);
  EXPECT_EQ(window->service().stat_kor(), "N");
  EXPECT_TRUE(window->kod_entry()->hasFocus());
  EXPECT_EQ(window->kasa_entry()->text(), QStringLiteral("1"));
  EXPECT_TRUE(window->folder_prt_entry()->isReadOnly());
  // A new entry starts with an empty login, so that what the user types is the login.
  EXPECT_EQ(window->kod_entry()->text(), QString());
  type_text(window->kod_entry(), QStringLiteral("ab"));
  EXPECT_EQ(window->kod_entry()->text(), QStringLiteral("AB"));
  type_text(window->imie_entry(), QStringLiteral("łucja"));
  // The first letter of a name is capitalised as it is typed, Polish letters included.
  EXPECT_EQ(window->imie_entry()->text(), QStringLiteral("Łucja"));
  window->folder_entry()->setText(QStringLiteral("c:\\moje dane"));
  QTest::mouseClick(window->save_button(), Qt::LeftButton);
  EXPECT_EQ(window->model()->rowCount(), 4);
  // The key must be padded to four characters by hand here, since read_user passes it to the seek
  // as given.
  const data::Record r = read_user(dir.str(), "AB  ");
  EXPECT_EQ(field(r, "imie"), "Łucja");
  // The folder is stored as typed, the blank inside it kept, as the form still shows it.
  EXPECT_EQ(field(r, "folder"), "c:\\moje dane");
  EXPECT_EQ(window->folder_entry()->text(), QStringLiteral("c:\\moje dane"));
  EXPECT_TRUE(window->kod_entry()->isReadOnly());

  // Typing an existing login while adding shows that user; saving refuses it.
  QTest::mouseClick(window->add_button(), Qt::LeftButton);
  // The lookup runs while typing: "J" and "JA" match nobody, and the third letter brings up
  // Kowalski's details.
  type_text(window->kod_entry(), QStringLiteral("jan"));
  EXPECT_EQ(window->nazwisko_entry()->text(), QStringLiteral("Kowalski"));
  QTest::mouseClick(window->save_button(), Qt::LeftButton);
  EXPECT_EQ(station->prompts.last_message().title, "Podałeś istniejący identyfikator...");
  // After the refusal the form stays on the existing user, no row is added, and adding is possible
  // again.
  EXPECT_EQ(window->kod_entry()->text(), QStringLiteral("JAN"));
  EXPECT_EQ(window->model()->rowCount(), 4);
  EXPECT_TRUE(window->add_button()->isEnabled());
}

// In correction mode the login entry chooses the record, so saving must go to the user shown last
// and not to the one the correction began with.
TEST_F(GetUsersTest, TypingAnotherLoginInCorrectionSwitchesToThatUser) {
  unlock();
  click_row("JAN");
  QTest::mouseClick(window->edit_button(), Qt::LeftButton);
  EXPECT_EQ(window->service().stat_kor(), "K");
  EXPECT_TRUE(window->imie_entry()->hasFocus());
  window->kod_entry()->clear();
  type_text(window->kod_entry(), QStringLiteral("q"));  // nobody: the details reset
  // An unknown login must empty the details; otherwise Jan's data would stay in the form under
  // another login.
  EXPECT_EQ(window->imie_entry()->text(), QString());
  EXPECT_EQ(window->kasa_entry()->text(), QStringLiteral("1"));
  // Without this the letters would join the "Q" left in the entry and ABCD would not be found.
  window->kod_entry()->clear();
  type_text(window->kod_entry(), QStringLiteral("abcd"));
  EXPECT_EQ(window->imie_entry()->text(), QStringLiteral("Anna"));
  window->nazwisko_entry()->setText(QStringLiteral("Nowak-Lis"));
  QTest::mouseClick(window->save_button(), Qt::LeftButton);
  EXPECT_EQ(field(read_user(dir.str(), "ABCD"), "nazwisko"), "Nowak-Lis");
  // JAN is checked too, because a save to the record first opened for correction would put the new
  // surname there.
  EXPECT_EQ(field(read_user(dir.str(), "JAN "), "nazwisko"), "Kowalski");
}

TEST_F(GetUsersTest, HelpWindowForTheTopicHasla) {
  unlock();
  QTest::mouseClick(window->help_button(), Qt::LeftButton);
  KrxHelp* h = window->help_window();
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(h->isVisible());
  EXPECT_EQ(h->windowTitle(), QStringLiteral("Informacje pomocnicze"));
  EXPECT_EQ(h->heading()->text(), QStringLiteral("Definiowanie indentyfikatorów i uprawnień"));
  EXPECT_TRUE(h->text()->toPlainText().contains(QStringLiteral("KL - zarządzanie klientami")));
  EXPECT_EQ(h->end_button()->text(), QStringLiteral("Koniec"));
  EXPECT_TRUE(test::tab_order_follows_reading_order(h));
  // "?" again replaces the open window.
  QTest::mouseClick(window->help_button(), Qt::LeftButton);
  // Events queued by the replacement run before the window is looked up again. From here on "h" is
  // not used, as it points to the window that was replaced.
  QApplication::processEvents();
  EXPECT_NE(window->help_window(), nullptr);
  QTest::keyClick(window->help_window(), Qt::Key_Escape);
  // A closed help window may be either gone or merely hidden, and both count as closed.
  EXPECT_FALSE(window->help_window() && window->help_window()->isVisible());

  // An unknown topic still gives a window, with a text saying there is no information.
  KrxHelp other("NIEZNANY");
  EXPECT_EQ(other.text()->toPlainText(), QStringLiteral("Brak informacji na podany temat..."));
}

// Closing the window does not close the table: KODY is still in use in the access layer
// afterwards.
TEST_F(GetUsersTest, EscClosesTheWindowAndKodyStaysOpen) {
  unlock();
  QTest::keyClick(window.get(), Qt::Key_Escape);
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(station->access.used("KODY"));
}

// Tab follows the window, Enter confirms a field and moves on (never saving half a user), Enter
// on "Zapisz do bazy" saves; the fields open wide enough for their values, a folder path whole.
TEST_F(GetUsersTest, KeyboardAndFieldWidths) {
  // The order can be checked only after unlocking, since the fields stay hidden behind the gate
  // until then.
  unlock();
  EXPECT_TRUE(test::tab_order_follows_reading_order(window.get()));
  QTest::mouseClick(window->add_button(), Qt::LeftButton);
  ASSERT_TRUE(window->kod_entry()->hasFocus());
  type_text(window->kod_entry(), QStringLiteral("NOWY"));
  EXPECT_EQ(test::press_key_in(window->kod_entry(), Qt::Key_Return), window->imie_entry());
  QLineEdit* folder = window->folder_entry();
  folder->setText(QStringLiteral("/srv/ksiegowosc/kelmor/dane-firmy-2024/eksport"));
  // Compares the entry's width with the width of the whole path in its own font, so the check
  // holds whatever font the machine has.
  EXPECT_GE(folder->width(), folder->fontMetrics().horizontalAdvance(folder->text()));
  // Enter in the last field only moves the focus to the save button. The save itself happens
  // below, when Enter is pressed on that button.
  EXPECT_EQ(test::press_key_in(window->folder_prt_entry(), Qt::Key_Return), window->save_button());
  EXPECT_TRUE(station->prompts.messages().empty());
  EXPECT_TRUE(test::enter_clicks(window->save_button(), window->save_button()));
  EXPECT_EQ(field(read_user(dir.str(), "NOWY"), "folder"), "/srv/ksiegowosc/kelmor/dane-firmy-2024/eksport");
  EXPECT_TRUE(test::escape_closes(window.get()));
}

// Prints from an opened UserList with no window, then turns the PDF back into text with pdftotext,
// which must be installed for the test to pass.
TEST(DrKody, PrintsTheUsersAndTheSystemCodeWithoutPasswords) {
  test::TempDir dir;
  ASSERT_TRUE(data::create_database(dir.str()).ok());
  test::add_user(dir.str(), "ABCD", "Anna", "Nowak", "A,D", "tajne1");
  test::add_user(dir.str(), "AB", "Jan", "Kowalski", "BLOKADA");
  test::KodyStation s(dir.str());
  UserList list(s.access, s.prompts);
  ASSERT_TRUE(list.open());
  report::PrintOptions o;
  o.pdf_folder = (dir / "pdf").string();
  std::string pdf;
  // Printing must leave the working folder of the process unchanged, since relative paths
  // elsewhere depend on it.
  const fs::path before = fs::current_path();
  ASSERT_TRUE(print_dr_kody(list.rows(), "", "Firma Sp. z o.o.", nullptr, o, &pdf).ok());
  EXPECT_EQ(fs::current_path(), before);
  const std::string text = run("pdftotext -layout '" + pdf + "' - 2>/dev/null");
  EXPECT_NE(text.find("Lista użytkowników systemu IRV"), std::string::npos) << text;
  EXPECT_NE(text.find("ABCD"), std::string::npos);
  EXPECT_NE(text.find("blokada"), std::string::npos) << text;
  // This absence means something only because the checks above have shown that text was really
  // extracted; an empty extract would pass it as well.
  EXPECT_EQ(text.find("tajne1"), std::string::npos);
}

// Two separate refusals: first a folder where no database was built, then a proper database whose
// state has no general password. Neither may leave a window waiting, as nothing here would answer
// it.
TEST(SysKody, RefusesWithoutKodyDbfOrWithoutAGeneralPassword) {
  test::TempDir empty;
  test::KodyStation s(empty.str());
  sys_kody(s.st, s.access, s.prompts);
  ASSERT_EQ(s.prompts.messages().size(), 1u);
  EXPECT_EQ(s.prompts.last_message().text,
            "Skorzystaj z opcji 'weryfikacja struktur', baza danych nie została zbudowana...");
  EXPECT_EQ(s.prompts.last_message().title, "Folder roboczy: " + empty.str());
  EXPECT_EQ(s.prompts.last_message().timeout_ms, 5000);

  test::TempDir db;
  ASSERT_TRUE(data::create_database(db.str()).ok());
  test::KodyStation t(db.str());
  sys_kody(t.st, t.access, t.prompts);  // no general password set: refused, no window
  EXPECT_EQ(t.prompts.last_message().title, "Nic z tego...");
  // The refusal must not leave the user table open behind it.
  EXPECT_FALSE(t.access.used("KODY"));
}

TEST(GetUsersWithoutTable, ClosesShortlyAfterTheMessage) {
  test::TempDir empty;
  test::KodyStation s(empty.str());
  GetUsers w(s.st, s.access, s.prompts, "KADRY");
  // The system name is cut to its first three letters, "KADRY" to "KAD".
  EXPECT_EQ(w.opis_sys(), "KAD");
  w.show();
  EXPECT_EQ(s.prompts.last_message().text, "Nie udało się otworzyć pliku haseł w lokalizacji: " + empty.str());
  EXPECT_EQ(s.prompts.last_message().title, "Nic z tego...");
  // The window is still visible right after show(), so the closing is delayed and not done in the
  // constructor. The wait below runs the event loop until it happens; 2000 ms is the upper limit,
  // not the expected delay.
  EXPECT_TRUE(w.isVisible());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 2000));
}

}  // namespace
}  // namespace irv
