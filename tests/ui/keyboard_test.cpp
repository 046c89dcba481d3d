// Enter in a form: it moves on from field to field without pressing the window's default button,
// presses the button that has the focus, and leaves alone a field that takes its own Enter.
#include "ui/keyboard.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include "support/qt/keyboard_checks.h"

namespace irv::ui {
namespace {

TEST(EnterMovesOn, FromFieldToFieldThenPressesTheFocusedButton) {
  QDialog w;
  auto* l = new QVBoxLayout(&w);
  auto* name = new QLineEdit(&w);
  auto* check = new QCheckBox(QStringLiteral("Znacznik"), &w);
  auto* date = new QDateEdit(&w);
  auto* own = new QLineEdit(&w);  // runs something on Enter
  auto* save = new QPushButton(QStringLiteral("Zapisz"), &w);
  auto* end = new QPushButton(QStringLiteral("Koniec"), &w);
  for (QWidget* x : std::initializer_list<QWidget*>{name, check, date, own, save, end}) l->addWidget(x);
  for (QPushButton* b : {save, end}) b->setAutoDefault(false);
  save->setDefault(true);
  enter_moves_on(&w, {own});
  QSignalSpy saved(save, &QPushButton::clicked);
  w.show();

  EXPECT_EQ(test::press_key_in(name, Qt::Key_Return), check);
  EXPECT_EQ(test::press_key_in(check, Qt::Key_Enter, Qt::KeypadModifier), date);
  EXPECT_EQ(test::press_key_in(date, Qt::Key_Return), own);
  EXPECT_EQ(saved.count(), 0);
  EXPECT_TRUE(test::enter_clicks(own, save));  // left to the dialog: its default button
  EXPECT_TRUE(test::enter_clicks(end, end));
  EXPECT_TRUE(test::enter_clicks(save, save));
  EXPECT_TRUE(w.isVisible());
}

}  // namespace
}  // namespace irv::ui
