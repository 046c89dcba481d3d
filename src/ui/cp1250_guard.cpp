/*
 * Filters the key presses and input-method commits sent to a text field: text with a character
 * outside Windows-1250 is stopped before the field sees it, and a message names the characters.
 * Other events go on to QObject's own filter.
 */
#include "ui/cp1250_guard.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "common/codepage.h"
#include "ui/text.h"

namespace irv::ui {

namespace {

bool is_text_field(QObject* o) {
  return qobject_cast<QLineEdit*>(o) || qobject_cast<QPlainTextEdit*>(o) || qobject_cast<QTextEdit*>(o) ||
         qobject_cast<QAbstractSpinBox*>(o) || qobject_cast<QComboBox*>(o);
}

}  // namespace

std::string Cp1250Guard::refusal_text(const std::string& chars) {
  return "Znaku „" + chars + "” nie da się zapisać w bazie danych (strona kodowa Windows-1250) - wpisz inny znak.";
}

bool Cp1250Guard::eventFilter(QObject* watched, QEvent* event) {
  QString typed;
  if (event->type() == QEvent::KeyPress)
    typed = static_cast<QKeyEvent*>(event)->text();
  else if (event->type() == QEvent::InputMethod)
    typed = static_cast<QInputMethodEvent*>(event)->commitString();
  // Events that bring no text leave typed empty and pass here before the widget casts are tried.
  if (typed.isEmpty() || !is_text_field(watched)) return QObject::eventFilter(watched, event);
  const std::string outside = chars_outside_cp1250(qstring_to_utf8(typed));
  if (outside.empty()) return QObject::eventFilter(watched, event);
  // One bad character refuses the whole event, so a commit of several characters enters none of
  // them.
  prompts_.message(refusal_text(outside), kTitleRefusal, kAutoCloseMs, Icon::exclamation);
  return true;
}

}  // namespace irv::ui
