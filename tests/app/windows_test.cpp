// The shell's Qt windows under the offscreen platform: the menu, the folder window, the
// installation window, the information window and the splash.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "app/get_sys_dir.h"
#include "app/info_prg.h"
#include "app/installation_window.h"
#include "app/main_frame.h"
#include "app/starter.h"
#include "support/qt/keyboard_checks.h"
#include "support/scripted_prompts.h"

namespace irv::test {
namespace {

// The action is a pointer to a member of MenuActions, so a row names an entry without needing a
// frame; the test applies it to the menu of its own frame.
struct EntryCase {
  QAction* MenuActions::*action;
  const char* prompt;
  const char* shortcut;
  const char* message;  // empty: none
  bool enabled;
};

// The clock is declared before the frame because the frame is built from it and goes on reading
// it: the status bar test sets a new time later and expects the label to follow.
class MainFrameTest : public ::testing::Test {
 protected:
  ManualClock clock{DateTime::from_parts(2025, 1, 2, 8, 5, 9).value()};
  MainFrame frame{clock};
};

// Several shortcuts occur twice, such as Alt+K for both the start entry and the access codes. They
// can therefore not be valid for the whole window; a later test checks that they act inside an
// open popup.
TEST_F(MainFrameTest, EveryEntryHasItsPromptShortcutAndMessage) {
  const EntryCase cases[] = {
      {&MenuActions::start, "1 - START - IRV", "Alt+K",
       "Uruchomienie programu Kelmor-IRV v.1.20f (ewidencja środków trwałych)", true},
      {&MenuActions::quit_now, "Zakończenie pracy", "Alt+Z",
       "Wyjście z programu  Kelmor-IRV v.1.20f - powrót do Windows", true},
      {&MenuActions::info, "Informacje o programie", "Alt+I", "", true},
      {&MenuActions::served_company, "Adres firmy obsługiwanej", "Alt+A", "", true},
      {&MenuActions::user_codes, "Kody dostępu", "Alt+K", "Wprowadzanie indywidualnych haseł dostępu do programu",
       true},
      {&MenuActions::reindex, "Pliki indeksowe", "Alt+P", "", true},
      {&MenuActions::structure, "Struktura baz danych", "Alt+S", "", true},
      {&MenuActions::after_failure, "Porządkowanie po awarii", "Alt+A", "", true},
      {&MenuActions::dos_import, "Import danych z  systemu IRV (DOS)", "Alt+I", "", true},
      {&MenuActions::command_line, "Wiersz  polecenia", "Alt+C", "", true},
      {&MenuActions::biorhythms, "Biorytmy", "Alt+B", "", true},
      {&MenuActions::affinities, "Powinowactwa", "Alt+P", "", true},
      {&MenuActions::end_of_work, "Zakończenie pracy programu", "Alt+Z", "", true},
  };
  const MenuActions& m = frame.menu();
  for (const auto& c : cases) {
    QAction* a = m.*(c.action);
    ASSERT_NE(a, nullptr) << c.prompt;
    EXPECT_EQ(entry_prompt(a), QString::fromUtf8(c.prompt));
    EXPECT_EQ(entry_shortcut(a), QString::fromUtf8(c.shortcut)) << c.prompt;
    EXPECT_EQ(a->statusTip(), QString::fromUtf8(c.message)) << c.prompt;
    // Every entry has its window: none is disabled.
    EXPECT_EQ(a->isEnabled(), c.enabled) << c.prompt;
  }
  // Access letters.
  EXPECT_TRUE(m.start->text().startsWith(QStringLiteral("1 - START - &IRV")));
  EXPECT_TRUE(m.after_failure->text().startsWith(QStringLiteral("Porządkowanie po &awarii")));
  EXPECT_TRUE(m.command_line->text().startsWith(QStringLiteral("Wiersz  pole&cenia")));
}

// Pads and entries are found by position here, so inserting or moving one breaks these checks even
// when its text is unchanged.
TEST_F(MainFrameTest, PadsCarryTheirPromptsAndMessages) {
  const MenuActions& m = frame.menu();
  const QList<QAction*> pads = frame.menuBar()->actions();
  ASSERT_EQ(pads.size(), 3);
  EXPECT_EQ(pads[0]->text(), QStringLiteral("&System Kelmor-IRV "));
  EXPECT_EQ(pads[1]->text(), QStringLiteral("&Narzędzia pomocnicze"));
  EXPECT_EQ(pads[2]->text(), QStringLiteral("&Koniec"));
  EXPECT_EQ(m.pad_system->menuAction()->statusTip(),
            QStringLiteral("Rozpoczęcie pracy z programem Kelmor-IRV v.1.20f"));
  EXPECT_EQ(m.pad_tools->menuAction()->statusTip(),
            QStringLiteral("Opcje pomocnicze możliwe do wykonania bez uruchomienia systemu"));
  EXPECT_EQ(m.pad_end->menuAction()->statusTip(), QStringLiteral("Koniec pracy - powrót do systemu operacyjnego"));
  // The maintenance popup hangs from pad 2 with its message, the diversions from it.
  QAction* w = m.pad_tools->actions().at(2);
  EXPECT_EQ(w->menu(), m.maintenance);
  EXPECT_EQ(w->statusTip(), QStringLiteral("Sprawdzenie wewnętrznej struktury przechowywanych informacji"));
  EXPECT_EQ(m.maintenance->actions().last()->menu(), m.diversions);
  EXPECT_TRUE(m.pad_system->actions().at(1)->isSeparator());
}

// Signal spies count what was triggered, which also shows that nothing else fired: user_codes has
// the same Alt+K and has to stay silent when the start entry runs.
TEST_F(MainFrameTest, AnAltShortcutActsOnlyInsideItsOpenPopup) {
  frame.show_status_bar();
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  const MenuActions& m = frame.menu();
  QSignalSpy start(m.start, &QAction::triggered);
  QSignalSpy codes(m.user_codes, &QAction::triggered);
  QSignalSpy quit(m.quit_now, &QAction::triggered);

  // Without a popup, Alt+K is not the start entry.
  QTest::keyClick(&frame, Qt::Key_K, Qt::AltModifier);
  EXPECT_EQ(start.count(), 0);
  // Alt+K is also the menu bar's access key for "&Koniec", so the key press above may have opened
  // that popup. Whatever is open is closed first, one popup at a time, so that the next step
  // starts with none.
  for (QWidget* p = QApplication::activePopupWidget(); p; p = QApplication::activePopupWidget()) p->close();

  // popup() returns at once, whereas exec() would wait here for a choice and the key could never
  // be sent.
  m.pad_system->popup(frame.mapToGlobal(QPoint(0, 20)));
  ASSERT_TRUE(m.pad_system->isVisible());
  QTest::keyClick(m.pad_system, Qt::Key_K, Qt::AltModifier);
  EXPECT_EQ(start.count(), 1);
  EXPECT_EQ(quit.count(), 0);
  EXPECT_EQ(codes.count(), 0);
  EXPECT_FALSE(m.pad_system->isVisible());
}

TEST_F(MainFrameTest, StatusBarShowsTheClockInTwentyFourHours) {
  frame.show_status_bar();
  EXPECT_EQ(frame.clock_label()->text(), QStringLiteral("08:05:09"));
  clock.set(DateTime::from_parts(2025, 1, 2, 21, 0, 1).value());
  // The label is refreshed in real time although the time it shows comes from the manual clock.
  // The wait runs the event loop for a little over one second, enough for a refresh each second.
  QTest::qWait(1100);
  EXPECT_EQ(frame.clock_label()->text(), QStringLiteral("21:00:01"));
}

TEST_F(MainFrameTest, FrameGeometryRoundTripsThroughShape) {
  // The values stand in the order top, left, height, width, so 700 is the width and 60 the height.
  frame.shape(FrameGeometry{120, 40, 60, 700});
  const FrameGeometry g = frame.geometry();
  EXPECT_EQ(g.top, 120);
  EXPECT_EQ(g.left, 40);
  EXPECT_EQ(g.width, 700);
  EXPECT_FALSE(frame.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(frame.minimumWidth(), 450);
}

TEST(GetSysDirWindow, ShowsItsTextsAndTakesTheFolderFromThePicker) {
  GetSysDir w(QStringLiteral("/srv/start/dane"));
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Parametry początkowe"));
  QStringList texts;
  for (const QLabel* l : w.findChildren<QLabel*>()) texts << l->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("Określ folder roboczy systemu Kelmor-IRV")));
  EXPECT_TRUE(texts.contains(QStringLiteral("Określ położenie foldera roboczego programu WIN_IRV")));
  EXPECT_TRUE(texts.contains(QStringLiteral(
      "Podane informacje możesz później zmienić w opcji \"narzędzia pomocnicze\", \"informacje o programie\"")));
  EXPECT_EQ(w.text(), QStringLiteral("/srv/start/dane"));
  QString asked_at;
  // This hook stands in for the system's folder dialog, which would block the test. It receives
  // the text of the field as the place to open at, and an empty result means cancelled.
  w.pick_folder = [&](QWidget*, const QString& start) {
    asked_at = start;
    return QStringLiteral("/mnt/firma/irv");
  };
  QTest::mouseClick(w.browse_button(), Qt::LeftButton);
  EXPECT_EQ(asked_at, QStringLiteral("/srv/start/dane"));
  // The picked folder in the system's own separators.
  const QString picked = QDir::toNativeSeparators(QStringLiteral("/mnt/firma/irv"));
  EXPECT_EQ(w.text(), picked);
  // A cancelled picker leaves the field.
  w.pick_folder = [](QWidget*, const QString&) { return QString(); };
  QTest::mouseClick(w.browse_button(), Qt::LeftButton);
  EXPECT_EQ(w.text(), picked);
  w.show();
  QTest::mouseClick(w.done_button(), Qt::LeftButton);
  EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST(GetSysDirWindow, EnterTakesTheFolderAndEscLeaves) {
  GetSysDir w(QStringLiteral("/srv/start/dane"));
  w.show();
  EXPECT_TRUE(tab_order_follows_reading_order(&w));
  EXPECT_TRUE(enter_clicks(w.field(), w.done_button()));
  EXPECT_EQ(w.result(), QDialog::Accepted);
  // Accepting has hidden the dialog, so it is shown again. Its result is still Accepted at this
  // point, which makes the Rejected below proof that Esc set it.
  w.show();
  EXPECT_TRUE(escape_closes(&w, w.field()));
  EXPECT_EQ(w.result(), QDialog::Rejected);
}

// An empty text from installation_problem() means the input is accepted. The general password
// needs exactly four characters, counted as letters and not bytes: "ŻÓŁW" passes although it takes
// seven bytes in UTF-8. The special one has to be non-empty and match its repeat. Blanks alone are
// no company name, while the second and third address lines may stay empty.
TEST(InstallationInputCheck, RefusesIncompleteOrMismatchedPasswords) {
  struct Case {
    const char* name;
    const char* adr1;
    const char* g1;
    const char* g2;
    const char* s1;
    const char* s2;
    bool ok;
  };
  const Case cases[] = {
      {"complete", "Firma", "ABCD", "ABCD", "tajne", "tajne", true},
      {"Polish letters", "Firma", "ŻÓŁW", "ŻÓŁW", "źdźbło", "źdźbło", true},
      {"no company", "  ", "ABCD", "ABCD", "tajne", "tajne", false},
      {"general empty", "Firma", "", "", "tajne", "tajne", false},
      {"general too short", "Firma", "ABC", "ABC", "tajne", "tajne", false},
      {"general too long", "Firma", "ABCDE", "ABCDE", "tajne", "tajne", false},
      {"general differs", "Firma", "ABCD", "ABCE", "tajne", "tajne", false},
      {"special empty", "Firma", "ABCD", "ABCD", "", "", false},
      {"special differs", "Firma", "ABCD", "ABCD", "tajne", "tajna", false},
  };
  for (const auto& c : cases) {
    InstallationInput in;
    in.adr1 = c.adr1;
    in.general_password = c.g1;
    in.special_password = c.s1;
    EXPECT_EQ(installation_problem(in, c.g2, c.s2).empty(), c.ok) << c.name;
  }
}

// Index 0 is the password and index 1 its repeat. The first save fails on ABCD against ABCX and
// leaves the window open with its fields, so correcting the one repeat is enough for the second.
TEST(InstallationWindowTest, SavesOnlyCompleteInputAndHidesThePasswords) {
  ScriptedPrompts prompts;
  InstallationWindow w(prompts);
  w.show();
  EXPECT_EQ(w.general(0)->echoMode(), QLineEdit::Password);
  EXPECT_EQ(w.special(1)->echoMode(), QLineEdit::Password);
  QTest::keyClicks(w.adr(0), "Firma");
  QTest::keyClicks(w.general(0), "ABCD");
  QTest::keyClicks(w.general(1), "ABCX");
  QTest::keyClicks(w.special(0), "spec");
  QTest::keyClicks(w.special(1), "spec");
  QTest::mouseClick(w.save_button(), Qt::LeftButton);
  EXPECT_NE(w.result(), QDialog::Accepted);
  ASSERT_EQ(prompts.messages().size(), 1u);
  EXPECT_EQ(prompts.last_message().title, "Nic z tego...");
  // The refusal must not show any part of what was typed as a password.
  EXPECT_EQ(prompts.last_message().text.find("ABC"), std::string::npos);

  w.general(1)->clear();
  QTest::keyClicks(w.general(1), "ABCD");
  w.biuro()->setChecked(true);
  QTest::mouseClick(w.save_button(), Qt::LeftButton);
  EXPECT_EQ(w.result(), QDialog::Accepted);
  auto in = w.take_input();
  ASSERT_TRUE(in.has_value());
  EXPECT_EQ(in->adr1, "Firma");
  EXPECT_TRUE(in->biuro);
  EXPECT_EQ(in->general_password, "ABCD");
  EXPECT_EQ(in->special_password, "spec");
  // The window keeps no copy of the passwords once they are taken.
  EXPECT_TRUE(w.general(0)->text().isEmpty());
  // The input can be taken once; a second call gives nothing.
  EXPECT_FALSE(w.take_input().has_value());
}

// Enter in a field moves on (an installation is not saved half typed), Enter on "Zapisz" saves.
TEST(InstallationWindowTest, Keyboard) {
  ScriptedPrompts prompts;
  InstallationWindow w(prompts);
  w.show();
  EXPECT_TRUE(tab_order_follows_reading_order(&w));
  // press_key_in() is compared with the widget expected to have the focus after the key. Enter in
  // the last password field goes to the save button without pressing it, hence no message yet.
  EXPECT_EQ(press_key_in(w.adr(0), Qt::Key_Return), w.adr(1));
  EXPECT_EQ(press_key_in(w.special(1), Qt::Key_Return), w.save_button());
  EXPECT_TRUE(prompts.messages().empty());
  EXPECT_TRUE(enter_clicks(w.save_button(), w.save_button()));
  EXPECT_EQ(prompts.messages().size(), 1u);  // nothing typed: refused
  EXPECT_TRUE(escape_closes(&w, w.adr(0)));
}

// The window deletes itself after closing, so it is made with new and watched through a QPointer,
// which turns null when the object dies. No event loop runs here, so the deferred deletion has to
// be delivered by hand.
TEST(InfoPrgWindow, EnterAndEscClose) {
  ProgramState st;
  for (bool esc : {false, true}) {
    auto* w = new InfoPrg(QStringLiteral("X"), st);
    QPointer<InfoPrg> alive(w);
    w->show();
    EXPECT_TRUE(tab_order_follows_reading_order(w));
    if (esc) {
      EXPECT_TRUE(escape_closes(w));
    } else {
      EXPECT_EQ(w->focusWidget(), w->close_button());
      EXPECT_TRUE(enter_clicks(w->close_button(), w->close_button()));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull()) << esc;
    // Deleting null does nothing; this frees the window only if the check above failed.
    delete alive.data();
  }
}

TEST(InfoPrgWindow, ShowsTheFolderInLowerCaseAndTheCompanyLines) {
  ProgramState st;
  st.sys_dir = "/SRV/Dane";
  st.line_adr1 = " Firma ";
  st.line_adr2 = "ul. Długa 1";
  st.line_adr3 = "Gdańsk";
  // This window is never closed in the test, so it can live on the stack. Address lines come out
  // trimmed, " Firma " as "Firma", and the timer is checked only after show().
  InfoPrg w(QStringLiteral("EWIDENCJA ŚRODKÓW TRWAŁYCH"), st);
  const QStringList l = w.lines();
  for (const char* t : {"EWIDENCJA ŚRODKÓW TRWAŁYCH", "Kelmor-IRV", "v.1.20f   2024.03.14", "Położenie foldera danych",
                        "/srv/dane", "Dane adresowe użytkownika", "Firma", "ul. Długa 1", "Gdańsk"}) {
    EXPECT_TRUE(l.contains(QString::fromUtf8(t))) << t;
  }
  EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
  w.show();
  EXPECT_TRUE(w.timer().isActive());
  EXPECT_EQ(w.timer().interval(), 10000);
}

TEST(InfoPrgWindow, ZmienAsksForTheChangeAndCloses) {
  ProgramState st;
  auto* w = new InfoPrg(QStringLiteral("X"), st);
  w->show();
  QSignalSpy change(w, &InfoPrg::change_requested);
  QPointer<InfoPrg> alive(w);
  QTest::mouseClick(w->change_button(), Qt::LeftButton);
  EXPECT_EQ(change.count(), 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
}

// An ordinary close() is refused and returns false, so a user cannot dismiss the splash early; the
// timer's signal is what closes and deletes it.
TEST(StarterWindow, ClosesOnlyByItsSevenSecondTimer) {
  auto* s = new Starter(QStringLiteral("IRV"), QStringLiteral("Ewidencja środków trwałych"), QStringLiteral("v.1.20f"),
                        QStringLiteral("2024.03.14"));
  QPointer<Starter> alive(s);
  s->show();
  EXPECT_TRUE(s->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(s->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(s->timer().interval(), 7000);
  EXPECT_FALSE(s->close());
  EXPECT_TRUE(s->isVisible());
  // Emitting timeout by name saves the seven-second wait. The cast is needed because timer() gives
  // only const access.
  QMetaObject::invokeMethod(const_cast<QTimer*>(&s->timer()), "timeout");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
}

}  // namespace
}  // namespace irv::test
