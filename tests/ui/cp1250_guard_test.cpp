// A character the tables' code page cannot hold is refused in the field as it is typed, with a
// message; Polish letters and the rest of Windows-1250 go in.
#include "ui/cp1250_guard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "common/codepage.h"
#include "support/scripted_prompts.h"

namespace irv::ui {
namespace {

void type_char(QWidget* w, const QString& ch) {
  QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, ch, Qt::NoModifier);
  QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, ch, Qt::NoModifier);
}

TEST(Cp1250Guard, RefusesWhatTheTablesCannotHoldAndTellsWhy) {
  test::ScriptedPrompts prompts;
  Cp1250Guard guard(prompts);
  qApp->installEventFilter(&guard);
  QLineEdit field;
  for (const char* ch : {"Ż", "ó", "ł", "€", "ß", "a"}) type_char(&field, QString::fromUtf8(ch));
  EXPECT_EQ(field.text(), QString::fromUtf8("Żół€ßa"));
  EXPECT_TRUE(prompts.shown.empty());
  for (const char* ch : {"ñ", "Ж", "😀"}) type_char(&field, QString::fromUtf8(ch));
  EXPECT_EQ(field.text(), QString::fromUtf8("Żół€ßa"));
  ASSERT_EQ(prompts.messages().size(), 3u);
  EXPECT_EQ(prompts.messages()[0].text, Cp1250Guard::refusal_text("ñ"));
  EXPECT_EQ(prompts.messages()[0].title, "Nic z tego...");
  qApp->removeEventFilter(&guard);

  EXPECT_EQ(chars_outside_cp1250("Zażółć gęślą jaźń"), "");
  EXPECT_EQ(chars_outside_cp1250("añoñЖ"), "ñЖ");
}

}  // namespace
}  // namespace irv::ui
