// Typing into a line edit as the keyboard does: the field emptied, then one key event per
// character (Polish letters included), so that masks, validators and textEdited handlers run.
#pragma once

#include <QLineEdit>
#include <QString>
#include <QTest>

namespace irv::test {

inline void type_text(QLineEdit* e, const QString& text) {
  if (e == nullptr) {
    ADD_FAILURE() << "no such field";
    return;
  }
  e->setFocus();
  e->selectAll();
  e->del();
  e->setCursorPosition(0);
  for (QChar ch : text) {
    QTest::sendKeyEvent(QTest::Press, e, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, e, Qt::Key_unknown, QString(ch), Qt::NoModifier);
  }
}

}  // namespace irv::test
