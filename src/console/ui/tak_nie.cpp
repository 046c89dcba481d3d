/*
 * Holds the user in a modal prompt until the special password is accepted or the prompt is given
 * up. tak_nie() first refuses if no password is set, then runs a TakNie on its own stack and reads
 * confirmed() after exec() returns. try_confirm() is the one place that sets confirmed_, so every
 * other way of closing leaves the answer false.
 */
#include "console/ui/tak_nie.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "common/installation.h"
#include "ui/text.h"
#include "users/password.h"

namespace irv {

TakNie::TakNie(const QString& caption, const ProgramState& st, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint), st_(st) {
  setWindowTitle(caption);
  setModal(true);
  auto* label = new QLabel(QString::fromUtf8(kTakNieLabel), this);
  label->setWordWrap(true);
  entry_ = new QLineEdit(this);
  entry_->setObjectName(QStringLiteral("entry"));
  entry_->setEchoMode(QLineEdit::Password);
  entry_->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
  label->setBuddy(entry_);
  done_ = new QPushButton(QStringLiteral("Gotowe"), this);
  cancel_ = new QPushButton(QStringLiteral("Rezygnacja"), this);
  // Enter in the entry presses "Gotowe", once.
  done_->setDefault(true);
  cancel_->setAutoDefault(false);
  connect(done_, &QPushButton::clicked, this, &TakNie::try_confirm);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(done_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(entry_);
  layout->addLayout(buttons);
  // Needs the finished layout, whose size hint it takes, widened to at least 380; the centring
  // below then relies on this final size.
  setFixedSize(sizeHint().expandedTo(QSize(380, 0)));
  if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  entry_->setFocus();
}

void TakNie::try_confirm() {
  SecretText typed(utf8_of(entry_));
  if (!check_special_password(st_, typed.str())) {
    // Nothing happens: the prompt stays, with the text as typed, for another try.
    entry_->setFocus();
    return;
  }
  confirmed_ = true;
  // Only an accepted text is cleared; after a wrong one the user can correct what is there.
  entry_->clear();
  accept();
}

bool tak_nie(const QString& caption, const ProgramState& st, Prompts& prompts, QWidget* parent) {
  // Either condition alone means no password is set: an empty text, or a length of zero or less.
  // The caller gets the same false as for a cancelled prompt.
  if (st.line_spec_haslo.empty() || st.line_spec_len <= 0) {
    prompts.message("Ta instalacja nie ma ustawionego specjalnego hasła, więc wiersz poleceń jest niedostępny.",
                    kTitleRefusal, kAutoCloseMs, Icon::exclamation);
    return false;
  }
  TakNie prompt(caption, st, parent);
  prompt.exec();
  return prompt.confirmed();
}

}  // namespace irv
