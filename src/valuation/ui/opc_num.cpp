/*
 * Edits one stored counter in a small modal dialog. The constructor loads the counter into the
 * shared state, shows it and starts a one-shot timer; from then on either a successful save
 * accepts the dialog or the timer rejects it. A refused save leaves it open with the timer
 * untouched.
 */
#include "valuation/ui/opc_num.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

#include "documents/numbering.h"
#include "valuation/ui/run_messages.h"

namespace irv {

OpcNum::OpcNum(std::string folder, ProgramState& st, Prompts& prompts, QWidget* parent, int close_after_ms)
    : QDialog(parent), folder_(std::move(folder)), st_(st), prompts_(prompts) {
  setModal(true);
  setWindowTitle(QStringLiteral("Numeracja dokumentów"));
  // Reads through the member, because the parameter has been moved from. A missing file is no
  // failure: the field then shows what the state holds.
  Status loaded = load_numbering(folder_, st_);
  if (!loaded.ok() && loaded.cond() != Cond::not_found) show_failure(prompts_, loaded);

  number_ = new QLineEdit(QString::number(st_.enum_ot), this);
  number_->setMaxLength(6);
  number_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), number_));
  save_ = new QPushButton(QStringLiteral("Zapisz"), this);
  save_->setAutoDefault(false);
  save_->setDefault(true);  // Enter in the field saves
  connect(save_, &QPushButton::clicked, this, [this] { save(); });

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Ostatni numer dokumentu OT"), number_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(save_);
  auto* main = new QVBoxLayout(this);
  main->addLayout(form);
  main->addLayout(buttons);

  // Counted from the opening; closing this way saves nothing.
  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  timer_->setInterval(close_after_ms);
  connect(timer_, &QTimer::timeout, this, [this] { reject(); });
  // Typing does not restart the countdown.
  timer_->start();
}

void OpcNum::save() {
  bool ok = false;
  const int n = number_->text().toInt(&ok);
  // With at most six digits the conversion fails only on an empty field. That is passed as -1, not
  // as 0, so it cannot be taken for a typed zero.
  Status s = save_ot_counter(folder_, st_, ok ? n : -1);
  if (!s.ok()) {
    if (s.cond() == Cond::invalid_argument)
      prompts_.message(kMsgBadOtNumber, kTitleRefusal, kAutoCloseMs, Icon::exclamation);
    else
      show_failure(prompts_, s);
    return;
  }
  accept();
}

// True only after a successful save; closing by Esc or by the timer gives false.
bool opc_num(const std::string& folder, ProgramState& st, Prompts& prompts, QWidget* parent) {
  OpcNum window(folder, st, prompts, parent);
  return window.exec() == QDialog::Accepted;
}

}  // namespace irv
