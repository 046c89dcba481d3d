// The special-password prompt and the command window, driven without a display: what confirms
// the prompt and what leaves it open, and the window's commands, history, log, long commands
// in steps and Esc.
#include "console/ui/com_line.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "common/installation.h"
#include "console/ui/tak_nie.h"
#include "data/database.h"
#include "data/err_handle.h"
#include "data/schema.h"
#include "support/qt/keyboard_checks.h"
#include "support/qt/modal.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"

namespace irv {
namespace {

// One hash for the whole suite: hashing takes a noticeable fraction of a second.
const Installation& installation() {
  // A function-local static is built on the first call and shared by later ones, so the hashing
  // runs once. The last two arguments matter to the prompt tests: "Tajne" is the text that
  // confirms, "OGOLNE" is one that must not.
  static const Installation inst = make_installation("Firma", "", "", "", "OGOLNE", "Tajne");
  return inst;
}

class TakNieTest : public ::testing::Test {
 protected:
  void SetUp() override { apply_installation(installation(), st); }
  // Types the text and presses "Gotowe"; answers whether the prompt is still open.
  bool still_open_after(TakNie& p, const QString& text) {
    // setText replaces the whole field, so a text left over from the previous loop case cannot mix
    // into this one. The click is handled before mouseClick returns, which is why visibility can
    // be read straight away without waiting.
    p.entry()->setText(text);
    QTest::mouseClick(p.done_button(), Qt::LeftButton);
    return p.isVisible();
  }
  ProgramState st;
  test::ScriptedPrompts prompts;
};

TEST_F(TakNieTest, ConfirmsTheSpecialPasswordInAnyCaseAndFollowedByMore) {
  // The password was set as "Tajne". The last case is longer than the password, so the comparison
  // has to stop where the password ends.
  for (const char* typed : {"TAJNE", "tajne", "TaJnE", "tajne i coś jeszcze"}) {
    SCOPED_TRACE(typed);
    TakNie p(QStringLiteral("Obsługa wiersza polecenia"), st);
    p.show();
    EXPECT_FALSE(still_open_after(p, QString::fromUtf8(typed)));
    EXPECT_TRUE(p.confirmed());
    EXPECT_EQ(p.result(), QDialog::Accepted);
  }
}

TEST_F(TakNieTest, AWrongTextKeepsThePromptOpenAndRezygnacjaClosesUnconfirmed) {
  TakNie p(QStringLiteral("Obsługa wiersza polecenia"), st);
  p.show();
  EXPECT_EQ(p.windowTitle(), QStringLiteral("Obsługa wiersza polecenia"));
  EXPECT_TRUE(p.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(p.entry()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(p.findChild<QLabel*>()->text(), QString::fromUtf8(kTakNieLabel));
  // These fix the other side of the prefix rule: "TAJN" is one letter short, "xTAJNE" and " TAJNE"
  // do not begin with the password, and "OGOLNE" is the other password of the installation. One
  // prompt serves all five, so a refusal must leave it usable.
  for (const char* typed : {"", "TAJN", "xTAJNE", " TAJNE", "OGOLNE"}) {
    SCOPED_TRACE(typed);
    EXPECT_TRUE(still_open_after(p, QString::fromUtf8(typed)));
    EXPECT_FALSE(p.confirmed());
  }
  QTest::mouseClick(p.cancel_button(), Qt::LeftButton);
  EXPECT_FALSE(p.isVisible());
  EXPECT_FALSE(p.confirmed());
  EXPECT_EQ(p.result(), QDialog::Rejected);
}

TEST_F(TakNieTest, EnterConfirmsEscLeavesUnconfirmed) {
  {
    TakNie p(QStringLiteral("Obsługa wiersza polecenia"), st);
    p.show();
    EXPECT_TRUE(test::tab_order_follows_reading_order(&p));
    p.entry()->setText(QStringLiteral("tajne"));
    // The right password is already in the field, so this shows that typing it is not enough: Esc
    // still leaves the prompt unconfirmed.
    EXPECT_TRUE(test::escape_closes(&p, p.entry()));
    EXPECT_FALSE(p.confirmed());
  }
  TakNie p(QStringLiteral("Obsługa wiersza polecenia"), st);
  p.show();
  p.entry()->setText(QStringLiteral("tajne"));
  EXPECT_TRUE(test::enter_clicks(p.entry(), p.done_button()));
  EXPECT_TRUE(p.confirmed());
  EXPECT_FALSE(p.isVisible());
}

TEST_F(TakNieTest, WithoutASpecialPasswordTheWindowIsRefused) {
  ProgramState none;
  // A default ProgramState has not been through apply_installation and holds no special password.
  // The call has to return by way of a message, because nothing in this test would answer an open
  // dialog.
  EXPECT_FALSE(tak_nie(QStringLiteral("Obsługa wiersza polecenia"), none, prompts));
  ASSERT_EQ(prompts.messages().size(), 1u);
  EXPECT_EQ(prompts.last_message().title, kTitleRefusal);
}

class ComLineTest : public ::testing::Test {
 protected:
  // Leaves three departments on disk and no table open, so a test that finds the alias in use
  // knows that the window opened it.
  void SetUp() override {
    ASSERT_TRUE(data::create_database(dir.str()).ok());
    ASSERT_TRUE(access.open_dbc(data::kContainerName, data::dzialy::kName, data::kShared, data::dzialy::kAlias));
    for (auto kod : {"ADM", "KSI", "MAG"}) ASSERT_TRUE(access.append({{"kod", std::string(kod)}}));
    access.close_all();
  }
  // The first hook counts its calls and closes the tables, the second answers the password
  // question without a prompt. The first captures the fixture, so a window must not outlive it.
  ComLine::Hooks hooks(bool give_password) {
    return {[this] {
              ++closed;
              access.close_all();
            },
            [give_password] { return give_password; }};
  }
  void type_and_run(ComLine& w, const QString& text) {
    w.command_field()->setEditText(text);
    QTest::mouseClick(w.run_button(), Qt::LeftButton);
  }

  // Members are built in the order of declaration: handler takes st, prompts, end and clock, and
  // access takes handler and dir, so those must stay above them.
  test::TempDir dir;
  ProgramState st;
  test::ScriptedPrompts prompts;
  RecordingProgramEnd end;
  ManualClock clock{*DateTime::from_parts(2024, 3, 14, 12, 0, 0)};
  data::ErrHandle handler{data::ErrEnv{st, prompts, end, clock, {}, {}, {}}};
  data::TableAccess access{st, handler, prompts, dir.str()};
  int closed = 0;
};

TEST_F(ComLineTest, CommandsGoToTheLogAndTheFieldsList) {
  ComLine w(access, st, clock, prompts, hooks(true));
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Wiersz poleceń"));
  w.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.confirmed(); }));
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(test::tab_order_follows_reading_order(&w));
  type_and_run(w, QStringLiteral("USE DZ"));
  type_and_run(w, QStringLiteral("LIST kod"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w.running(); }));
  // Enter in the field runs the command too.
  QTest::keyClicks(w.command_field()->lineEdit(), QStringLiteral("COUNT"));
  QTest::keyClick(w.command_field()->lineEdit(), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w.running(); }));
  const QString log = w.log()->toPlainText();
  EXPECT_TRUE(log.startsWith(QStringLiteral("USE DZ\nOtwarto DZIALY jako DZ"))) << log.toStdString();
  EXPECT_TRUE(log.contains(
      QStringLiteral("LIST kod\nRekord KOD\n     1 ADM \n     2 KSI \n     3 MAG \nPokazano rekordów: 3.")))
      << log.toStdString();
  EXPECT_TRUE(log.endsWith(QStringLiteral("COUNT\nRekordów: 3."))) << log.toStdString();
  EXPECT_EQ(w.history(), (QStringList{"USE DZ", "LIST kod", "COUNT"}));
  ASSERT_EQ(w.command_field()->count(), 3);
  EXPECT_EQ(w.command_field()->itemText(1), QStringLiteral("LIST kod"));
  EXPECT_TRUE(w.command_field()->currentText().isEmpty());
  // An error is answered in the log, and the window goes on.
  type_and_run(w, QStringLiteral("FOO"));
  EXPECT_TRUE(w.log()->toPlainText().endsWith(
      QStringLiteral("FOO\nBłąd (znak 1): nieznane polecenie FOO; polecenie HELP pokazuje listę poleceń")));
  QTest::mouseClick(w.end_button(), Qt::LeftButton);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(closed, 2);
  EXPECT_FALSE(access.used(data::dzialy::kAlias));
}

TEST_F(ComLineTest, EscStopsALongCommandAndThenClosesTheWindow) {
  {
    ASSERT_TRUE(access.open_dbc(data::kContainerName, data::dzialy::kName, data::kExclusive, data::dzialy::kAlias));
    std::vector<data::Record> recs(5000, data::Record(access.table()->layout_ptr()));
    ASSERT_TRUE(access.table()->append_many(recs).ok());
    access.close_all();
  }
  ComLine w(access, st, clock, prompts, hooks(true));
  w.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.confirmed(); }));
  type_and_run(w, QStringLiteral("USE DZ"));
  type_and_run(w, QStringLiteral("LIST kod"));
  EXPECT_TRUE(w.running());
  EXPECT_FALSE(w.run_button()->isEnabled());
  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_FALSE(w.running());
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(w.log()->toPlainText().contains(QStringLiteral("Przerwano na życzenie.")));
  EXPECT_TRUE(w.run_button()->isEnabled());
  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_FALSE(w.isVisible());
}

// Enter runs the text as typed: a command run before that begins with it is not put in its
// place, and neither is one that differs from it only in letter case when "Wykonaj" is clicked.
TEST_F(ComLineTest, EnterRunsExactlyWhatIsTyped) {
  {
    ASSERT_TRUE(access.open_dbc(data::kContainerName, data::dzialy::kName, data::kExclusive, data::dzialy::kAlias));
    for (auto kod : {"BHP", "IT", "KAD", "MKT", "ZAR"}) ASSERT_TRUE(access.append({{"kod", std::string(kod)}}));
    access.close_all();
  }
  ComLine w(access, st, clock, prompts, hooks(true));
  w.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.confirmed(); }));
  QLineEdit* line = w.command_field()->lineEdit();
  const auto type_and_enter = [&](const QString& text) {
    QTest::keyClicks(line, text);
    QTest::keyClick(line, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.running(); }));
  };
  type_and_enter(QStringLiteral("USE DZ"));
  type_and_enter(QStringLiteral("DELETE NEXT 3"));
  type_and_enter(QStringLiteral("GO 5"));
  type_and_enter(QStringLiteral("DELETE"));
  EXPECT_EQ(w.history(), (QStringList{"USE DZ", "DELETE NEXT 3", "GO 5", "DELETE"}));
  const QString log = w.log()->toPlainText();
  EXPECT_TRUE(log.contains(QStringLiteral("DELETE NEXT 3\nUsunięte rekordy DZ (3): 1, 2, 3.\n"))) << log.toStdString();
  EXPECT_TRUE(log.endsWith(QStringLiteral("\nDELETE\nUsunięte rekordy DZ (1): 5."))) << log.toStdString();
  type_and_enter(QStringLiteral("COUNT"));
  EXPECT_TRUE(w.log()->toPlainText().endsWith(QStringLiteral("\nCOUNT\nRekordów: 4.")))
      << w.log()->toPlainText().toStdString();

  // A text that matches an earlier command but for its letters' case runs as typed.
  type_and_enter(QStringLiteral("? \"abc\""));
  QTest::keyClicks(line, QStringLiteral("? \"ABC\""));
  QTest::mouseClick(w.run_button(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w.running(); }));
  EXPECT_EQ(w.history().last(), QStringLiteral("? \"ABC\""));
  EXPECT_TRUE(w.log()->toPlainText().endsWith(QStringLiteral("? \"ABC\"\nABC")))
      << w.log()->toPlainText().toStdString();
}

// Ctrl+Space puts a command run before in the field (the newest that begins with the typed
// text, then older ones) without running it; Enter then runs what the field shows.
TEST_F(ComLineTest, CtrlSpaceCompletesWithACommandRunBefore) {
  ComLine w(access, st, clock, prompts, hooks(true));
  w.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.confirmed(); }));
  QLineEdit* line = w.command_field()->lineEdit();
  for (const char* c : {"USE DZ", "LIST kod", "LIST"}) {
    QTest::keyClicks(line, QString::fromUtf8(c));
    QTest::keyClick(line, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.running(); }));
  }
  const QString before = w.log()->toPlainText();
  QTest::keyClicks(line, QStringLiteral("li"));
  const auto complete = [&] { QTest::keyClick(line, Qt::Key_Space, Qt::ControlModifier); };
  complete();
  EXPECT_EQ(line->text(), QStringLiteral("LIST"));
  complete();
  EXPECT_EQ(line->text(), QStringLiteral("LIST kod"));
  complete();  // no older one: the field stays as it is
  EXPECT_EQ(line->text(), QStringLiteral("LIST kod"));
  EXPECT_EQ(w.log()->toPlainText(), before);
  // Typing starts a new completion from the text as it now stands.
  QTest::keyClick(line, Qt::Key_Backspace);
  QTest::keyClick(line, Qt::Key_Backspace);
  QTest::keyClick(line, Qt::Key_Backspace);
  QTest::keyClick(line, Qt::Key_Backspace);
  complete();
  EXPECT_EQ(line->text(), QStringLiteral("LIST kod"));
  QTest::keyClick(line, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w.running(); }));
  EXPECT_EQ(w.history().last(), QStringLiteral("LIST kod"));
  EXPECT_TRUE(w.log()->toPlainText().endsWith(QStringLiteral(
      "Pokazano rekordów: 3.\nLIST kod\nRekord KOD\n     1 ADM \n     2 KSI \n     3 MAG \nPokazano rekordów: 3.")))
      << w.log()->toPlainText().toStdString();
}

TEST_F(ComLineTest, WithoutThePasswordTheWindowClosesItselfAndRunsNothing) {
  ComLine w(access, st, clock, prompts, hooks(false));
  w.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }));
  EXPECT_FALSE(w.confirmed());
  EXPECT_EQ(w.result(), QDialog::Rejected);
  type_and_run(w, QStringLiteral("USE DZ"));
  EXPECT_TRUE(w.log()->toPlainText().isEmpty());
  EXPECT_FALSE(access.used(data::dzialy::kAlias));
}

// The real prompt, answered by typing into it. Under Windows the command window underneath is
// activated while the prompt is being hidden, before its exec() returns; the answer here does
// the same, so that the activation comes while the window still waits for the prompt's word.
TEST_F(ComLineTest, TheRealPromptDecidesWhetherTheWindowStaysOpen) {
  apply_installation(installation(), st);
  struct Case {
    const char* typed;
    bool cancel;
    bool stays_open;
  };
  for (const Case& c : {Case{"tajne", false, true}, Case{"TAJNE", true, false}}) {
    SCOPED_TRACE(c.typed);
    ComLine w(access, st, clock, prompts, ComLine::Hooks{[this] { access.close_all(); }, {}});
    bool activated_during_prompt = false;
    test::when_modal<TakNie>([&](TakNie& p) {
      EXPECT_EQ(p.windowTitle(), QStringLiteral("Obsługa wiersza polecenia"));
      QTest::keyClicks(p.entry(), QString::fromUtf8(c.typed));
      if (c.cancel)
        QTest::mouseClick(p.cancel_button(), Qt::LeftButton);
      else
        QTest::keyClick(p.entry(), Qt::Key_Return);
      // The platform of the tests activates a window only when it is shown: the activation the
      // window system would send is given directly.
      QT_WARNING_PUSH
      QT_WARNING_DISABLE_DEPRECATED
      QApplication::setActiveWindow(&w);
      QT_WARNING_POP
      activated_during_prompt = w.isActiveWindow();
    });
    w.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.confirmed() || !w.isVisible(); }));
    EXPECT_TRUE(activated_during_prompt);
    QTest::qWait(50);
    EXPECT_EQ(w.confirmed(), c.stays_open);
    EXPECT_EQ(w.isVisible(), c.stays_open);
    if (!c.stays_open) continue;
    type_and_run(w, QStringLiteral("USE DZ"));
    EXPECT_TRUE(w.log()->toPlainText().startsWith(QStringLiteral("USE DZ\nOtwarto DZIALY jako DZ")));
    QTest::mouseClick(w.end_button(), Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
  }
}

}  // namespace
}  // namespace irv
