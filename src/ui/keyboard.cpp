#include "ui/keyboard.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <initializer_list>
#include <vector>

namespace irv::ui {
namespace {

// Installed on the window: a key its focused field leaves unused (a line edit does not use Enter)
// reaches the window's filters before the window itself, where a dialog would press its default.
class EnterMovesOn : public QObject {
 public:
  EnterMovesOn(QWidget* window, std::initializer_list<QWidget*> except) : QObject(window), window_(window) {
    for (QWidget* w : except) except_.emplace_back(w);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_ || event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    QWidget* f = QApplication::focusWidget();
    if (f == nullptr || f->window() != window_ || excepted(f)) return false;
    if (auto* b = qobject_cast<QPushButton*>(f)) {
      if (b->isEnabled()) b->click();
      return true;
    }
    if (!moves_on(f)) return false;
    // The next widget Tab would reach; a date field's own Tab walks its day, month and year.
    for (QWidget* n = f->nextInFocusChain(); n != nullptr && n != f; n = n->nextInFocusChain()) {
      if (n->window() == window_ && (n->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && n->focusProxy() == nullptr &&
          n->isVisibleTo(window_) && n->isEnabled()) {
        n->setFocus(Qt::TabFocusReason);
        break;
      }
    }
    return true;
  }

 private:
  bool excepted(const QWidget* f) const {
    for (const QPointer<QWidget>& w : except_)
      if (w && (w == f || w->isAncestorOf(f))) return true;
    return false;
  }
  static bool moves_on(QWidget* f) {
    // The line of an editable list takes its own Enter.
    if (auto* c = qobject_cast<QComboBox*>(f->parentWidget()); c != nullptr && c->isEditable()) return false;
    if (qobject_cast<QLineEdit*>(f) != nullptr) return true;
    if (qobject_cast<QAbstractSpinBox*>(f) != nullptr) return true;
    if (qobject_cast<QCheckBox*>(f) != nullptr || qobject_cast<QRadioButton*>(f) != nullptr) return true;
    if (auto* c = qobject_cast<QComboBox*>(f)) return !c->isEditable();
    return false;
  }

  QWidget* window_;
  std::vector<QPointer<QWidget>> except_;
};

}  // namespace

void enter_moves_on(QWidget* window, std::initializer_list<QWidget*> except) {
  window->installEventFilter(new EnterMovesOn(window, except));
}

void set_tab_chain(std::initializer_list<QWidget*> widgets) {
  QWidget* previous = nullptr;
  for (QWidget* w : widgets) {
    if (previous != nullptr) QWidget::setTabOrder(previous, w);
    previous = w;
  }
}

}  // namespace irv::ui
