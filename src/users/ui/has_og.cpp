/*
 * Asks for the general password in a four-character entry and hands what was typed to the prompt
 * logic, whose flag goes back to the caller. Enter, a click on either button and a real loss of
 * focus all meet in `leave_entry`, while Esc takes `reject`. Several of these events can follow
 * one another for a single user action, so the logic's closed state decides whether the entry is
 * still to be evaluated.
 */
#include "users/ui/has_og.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/text.h"
#include "users/password.h"

namespace irv {

HasOg::HasOg(const ProgramState& st, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), logic_(st) {
  setWindowTitle(QStringLiteral("Logowanie"));
  setModal(true);

  auto* label = new QLabel(QStringLiteral("Identyfikator administratora"), this);
  entry_ = new QLineEdit(this);
  entry_->setObjectName(QStringLiteral("entry"));
  entry_->setMaxLength(4);
  entry_->setEchoMode(QLineEdit::Password);
  entry_->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
  label->setBuddy(entry_);
  entry_->installEventFilter(this);
  // Upper case as typed.
  connect(entry_, &QLineEdit::textEdited, this, [this](const QString& text) {
    const QString up = text.toUpper();
    if (up == text) return;
    const int pos = entry_->cursorPosition();
    // `setText` moves the cursor to the end, hence the saved position; it does not emit
    // `textEdited`, so this slot does not call itself.
    entry_->setText(up);
    entry_->setCursorPosition(pos);
  });
  connect(entry_, &QLineEdit::returnPressed, this, &HasOg::leave_entry);

  confirm_ = new QPushButton(QStringLiteral("Zatwierdź"), this);
  cancel_ = new QPushButton(QStringLiteral("Rezygnacja"), this);
  for (QPushButton* b : {confirm_, cancel_}) {
    // Enter belongs to the entry: it evaluates, no default button answers it.
    b->setAutoDefault(false);
    b->setDefault(false);
    // Both close after the evaluation that the entry's loss of focus has made.
    connect(b, &QPushButton::clicked, this, &HasOg::leave_entry);
  }

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(confirm_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(entry_);
  layout->addLayout(buttons);
  // Taken after the layout is filled, since the hint depends on it; the width is at least 300, so
  // a hint of 240 x 110 gives 300 x 110.
  setFixedSize(sizeHint().expandedTo(QSize(300, 0)));

  if (!parent) {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      move(screen->availableGeometry().center() - rect().center());
  }
  entry_->setFocus();
}

bool HasOg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == entry_ && event->type() == QEvent::FocusOut) {
    // Switching to another program or opening a popup is not leaving the entry.
    const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
    if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason && isVisible()) leave_entry();
  }
  // The event is passed on even after an evaluation, so that the entry still does its own handling
  // of the focus change.
  return QDialog::eventFilter(watched, event);
}

void HasOg::leave_entry() {
  // When a clicked button takes the focus, the focus loss gets here before the `clicked` signal
  // does; the second call must not evaluate the entry that has been cleared meanwhile.
  if (logic_.closed()) return;
  SecretText typed(utf8_of(entry_));
  logic_.leave_entry(typed.str());
  entry_->clear();
  done(logic_.is_ok() == "X" ? QDialog::Accepted : QDialog::Rejected);
}

void HasOg::reject() {
  if (!logic_.closed()) logic_.escape();
  entry_->clear();
  QDialog::reject();
}

std::string has_og(const ProgramState& st, Prompts& prompts, QWidget* parent) {
  if (refuse_without_general_password(st, prompts)) return {};
  HasOg dialog(st, parent);
  dialog.exec();
  // `is_ok` refers into the dialog, so the returned string is copied before the dialog is
  // destroyed.
  return dialog.is_ok();
}

}  // namespace irv
