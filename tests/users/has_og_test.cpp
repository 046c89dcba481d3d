/*
 * Drives a password dialog with synthetic key and mouse events and checks how each way of leaving
 * it ends. The fixture shows a fresh dialog over a state that has a general password, a test types
 * into its entry, and the outcome is read from visibility and is_ok(): "X" for a pass, an empty
 * string otherwise. The last two tests go through has_og() itself, once with the modal window and
 * once without a password set.
 */
#include "users/ui/has_og.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include "general_password_state.h"
#include "support/qt/keyboard_checks.h"
#include "support/scripted_prompts.h"

namespace irv {
namespace {

// Types text character by character; QTest::keyClicks cannot send Polish letters.
void type_text(QWidget* w, const QString& text) {
  for (const QChar ch : text) {
    // The character travels as the event's text, which is what a line edit inserts, so the key
    // code need not name it.
    QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
  }
}

class HasOgTest : public ::testing::Test {
 protected:
  HasOgTest() : dialog_(test::state_with_general_password()) {
    dialog_.show();
    dialog_.activateWindow();
    // Focus events need an active window; the Rezygnacja test relies on the entry really losing
    // the focus.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog_));
    EXPECT_TRUE(dialog_.entry()->hasFocus());
  }
  HasOg dialog_;
};

TEST_F(HasOgTest, ShowsItsTextsAndUpperCasesAsTyped) {
  EXPECT_EQ(dialog_.windowTitle(), QStringLiteral("Logowanie"));
  EXPECT_FALSE(dialog_.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(dialog_.windowFlags() & Qt::WindowSystemMenuHint);
  EXPECT_EQ(dialog_.confirm_button()->text(), QStringLiteral("Zatwierdź"));
  EXPECT_EQ(dialog_.cancel_button()->text(), QStringLiteral("Rezygnacja"));
  bool label_found = false;
  for (const QLabel* l : dialog_.findChildren<QLabel*>())
    label_found |= l->text() == QStringLiteral("Identyfikator administratora");
  EXPECT_TRUE(label_found);
  EXPECT_TRUE(test::tab_order_follows_reading_order(&dialog_));

  QLineEdit* e = dialog_.entry();
  EXPECT_EQ(e->echoMode(), QLineEdit::Password);
  EXPECT_EQ(e->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, e), '*');
  // Seven characters go in and four stay. Filling the entry does not confirm it, so the dialog is
  // still open.
  type_text(e, QStringLiteral("żak1xyz"));
  EXPECT_EQ(e->text(), QStringLiteral("ŻAK1"));  // four characters, upper case
  EXPECT_TRUE(dialog_.isVisible());
}

TEST_F(HasOgTest, EnterEvaluatesAndClosesAtOnce) {
  type_text(dialog_.entry(), QStringLiteral("żak1"));
  QTest::keyClick(dialog_.entry(), Qt::Key_Return);
  EXPECT_FALSE(dialog_.isVisible());
  EXPECT_EQ(dialog_.is_ok(), "X");
  EXPECT_EQ(dialog_.result(), QDialog::Accepted);
}

TEST_F(HasOgTest, TabWithWrongEntryClosesWithoutPass) {
  // The entry turns this into ZAK1, which differs from the accepted ŻAK1 by one mark.
  type_text(dialog_.entry(), QStringLiteral("zak1"));
  QTest::keyClick(dialog_.entry(), Qt::Key_Tab);
  EXPECT_FALSE(dialog_.isVisible());
  EXPECT_EQ(dialog_.is_ok(), "");
}

TEST_F(HasOgTest, RezygnacjaStillEvaluatesTheEntryItTookTheFocusFrom) {
  type_text(dialog_.entry(), QStringLiteral("ŻAK1"));
  // The click first moves the focus off the entry, and the evaluation made then stands although
  // the button cancels.
  QTest::mouseClick(dialog_.cancel_button(), Qt::LeftButton);
  EXPECT_FALSE(dialog_.isVisible());
  EXPECT_EQ(dialog_.is_ok(), "X");
}

TEST_F(HasOgTest, EmptyEntryIsRefusedOnConfirm) {
  QTest::mouseClick(dialog_.confirm_button(), Qt::LeftButton);
  EXPECT_FALSE(dialog_.isVisible());
  EXPECT_EQ(dialog_.is_ok(), "");
}

TEST_F(HasOgTest, EscLeavesIsOkEmptyEvenWithTheRightPassword) {
  type_text(dialog_.entry(), QStringLiteral("ŻAK1"));
  QTest::keyClick(dialog_.entry(), Qt::Key_Escape);
  EXPECT_FALSE(dialog_.isVisible());
  EXPECT_EQ(dialog_.is_ok(), "");
}

TEST(HasOgEntry, ModalPromptReportsIsOk) {
  test::ScriptedPrompts prompts;
  // has_og() blocks in its modal loop, so the typing is queued beforehand and runs once that loop
  // handles events.
  QTimer::singleShot(0, [] {
    auto* d = qobject_cast<HasOg*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    type_text(d->entry(), QStringLiteral("żak1"));
    QTest::keyClick(d->entry(), Qt::Key_Return);
  });
  EXPECT_EQ(has_og(test::state_with_general_password(), prompts), "X");
  EXPECT_TRUE(prompts.shown.empty());
}

TEST(HasOgEntry, NoPromptWhileNoGeneralPasswordIsSet) {
  ProgramState none;
  test::ScriptedPrompts prompts;
  EXPECT_EQ(has_og(none, prompts), "");
  EXPECT_EQ(prompts.last_message().text, kNoGeneralPasswordText);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace irv
