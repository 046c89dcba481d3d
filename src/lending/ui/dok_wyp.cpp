/*
 * Runs the dialog in which one card is issued to an employee or taken back. The constructor gets a
 * filled form from open_lending, builds the widgets from it and enters the form's employee through
 * set_employee. The employee's code lives in pracownik_ and the read-only fields merely show it; a
 * new code arrives from the register through glob_ktr in the shared program state.
 * register_operation gathers form, code and date into one LendingInput, hands it to
 * register_lending and decides from the status whether the window closes. The caller learns the
 * result from registered_, not from the dialog's own result code.
 */
#include "lending/ui/dok_wyp.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/codepage.h"
#include "lending/employee_name.h"
#include "lending/ui/get_prac.h"
#include "lending/ui/lending_fields.h"
#include "ui/text.h"

namespace irv {

DokWyp::DokWyp(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock, int pozycja,
               const std::string& typ, QWidget* parent, std::function<void()> choose)
    : QDialog(parent), ta_(ta), st_(st), prompts_(prompts), open_register_(std::move(choose)) {
  form_ = lending::open_lending(ta_, clock, pozycja, typ);
  // The type is read back from the form, here and in the later checks, so the captions and the
  // registered operation cannot disagree.
  const bool issue = form_.typ == "W";
  setWindowTitle(QString::fromUtf8(issue ? lending::kCaptionIssue : lending::kCaptionReturn));
  setModal(true);
  // Without an opener from the caller the real register window is used. Either way the choice must
  // come back in st_.glob_ktr, which choose_employee reads.
  if (!open_register_) open_register_ = [this] { get_prac(1, ta_, st_, prompts_, this); };
  // The widgets are made in the window's reading order, which Tab follows.
  QLabel* asset = build_heading(issue);
  QLayout* form = build_fields();
  build_register_state();
  QLayout* buttons = build_buttons();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading_);
  layout->addWidget(asset);
  layout->addLayout(form);
  layout->addWidget(register_state_);
  layout->addStretch();
  layout->addLayout(buttons);
  connect_signals();

  // Needs employee_ and name_ from build_fields, and goes through the same path as a later choice
  // so that code and name match from the start.
  set_employee(form_.pracownik);
  date_->setFocus();
  date_->setCursorPosition(0);
}

QLabel* DokWyp::build_heading(bool issue) {
  heading_ = new QLabel(QString::fromUtf8(issue ? lending::kHeadingIssue : lending::kHeadingReturn), this);
  QFont big = heading_->font();
  big.setPointSizeF(big.pointSizeF() * 1.6);
  big.setBold(true);
  heading_->setFont(big);
  heading_->setAlignment(Qt::AlignCenter);
  // The number is filled in first and the name last, so a percent sign with a digit in the asset's
  // name is not taken for a place marker.
  return new QLabel(QStringLiteral("Środek nr %1: %2").arg(form_.pozycja).arg(utf8_to_qstring(form_.nazwa)), this);
}

QLayout* DokWyp::build_fields() {
  // Shows the time the form was opened with. The same form_.time is registered later, so a window
  // left open does not move the time forward.
  time_ = new QLineEdit(utf8_to_qstring(form_.time.to_text()), this);
  time_->setReadOnly(true);
  time_->setFocusPolicy(Qt::NoFocus);
  date_ = new QLineEdit(this);
  lending_ui::make_date_field(date_);
  lending_ui::set_date(date_, form_.data);
  employee_ = new QLineEdit(this);
  employee_->setReadOnly(true);
  employee_->setFocusPolicy(Qt::NoFocus);
  employee_->setAlignment(Qt::AlignRight);
  // Wide enough for seven digits plus 16 pixels for the frame and margins.
  employee_->setMaximumWidth(employee_->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 16);
  name_ = new QLineEdit(this);
  name_->setReadOnly(true);
  name_->setFocusPolicy(Qt::NoFocus);
  name_->setMinimumWidth(name_->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 24);
  choose_ = new QPushButton(QStringLiteral("?"), this);
  choose_->setEnabled(form_.employee_choice);
  choose_->setToolTip(QStringLiteral("Wybór pracownika z kartoteki pracowników"));
  auto* who = new QHBoxLayout;
  who->addWidget(employee_);
  who->addWidget(name_, 1);
  who->addWidget(choose_);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Czas operacji"), time_);
  form->addRow(QStringLiteral("Data operacji"), date_);
  form->addRow(QStringLiteral("Pracownik"), who);
  return form;
}

void DokWyp::build_register_state() {
  register_state_ = new QLabel(this);
  register_state_->setWordWrap(true);
  register_state_->setStyleSheet(QStringLiteral("color: #7a4b00"));
  // Asked once, while the window is being built; an empty answer means the register is available
  // and the label stays hidden.
  const std::string why = lending::employee_register_unavailable(ta_);
  register_state_->setText(why.empty() ? QString()
                                       : QStringLiteral("Kartoteka pracowników niedostępna: ") + utf8_to_qstring(why));
  register_state_->setVisible(!why.empty());
}

QLayout* DokWyp::build_buttons() {
  register_ = new QPushButton(QStringLiteral("Zarejestruj"), this);
  cancel_ = new QPushButton(QStringLiteral("Rezygnacja"), this);
  // A focused auto-default button in a QDialog takes over Enter. With that turned off, Enter stays
  // with register_, the default button. choose_ comes from build_fields, which therefore has to
  // run before this.
  for (QPushButton* b : {choose_, register_, cancel_}) b->setAutoDefault(false);
  register_->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(register_);
  buttons->addWidget(cancel_);
  return buttons;
}

void DokWyp::connect_signals() {
  connect(choose_, &QPushButton::clicked, this, &DokWyp::choose_employee);
  connect(register_, &QPushButton::clicked, this, &DokWyp::register_operation);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

// Keeps the number and the two fields in step; changing pracownik_ alone would register one
// employee under another's name. The code is not checked here: 0 is accepted and stopped in
// register_operation.
void DokWyp::set_employee(int kod) {
  pracownik_ = kod;
  employee_->setText(QString::number(kod));
  name_->setText(utf8_to_qstring(lending::employee_name(ta_, kod)));
}

void DokWyp::choose_employee() {
  if (form_.typ != "W") return;
  if (!lending::employee_register_open(ta_)) {
    prompts_.message(lending::kMsgNoEmployeeRegister, kTitleRefusal, kAutoCloseMs, Icon::exclamation);
    return;
  }
  // Cleared first because the register leaves glob_ktr alone when it is closed without a choice.
  // If 17 was left from an earlier choice, closing the register now gives 0 instead of 17, and
  // registration is refused until someone is chosen.
  st_.glob_ktr = 0;
  open_register_();
  set_employee(st_.glob_ktr);
}

// Checks what the window itself can judge, employee first and then date, and leaves the rest to
// the service. A refusal here keeps the window open with its values.
void DokWyp::register_operation() {
  if (pracownik_ == 0) {
    prompts_.message(lending::kMsgChooseEmployee, lending::kTitleTooLittle, kAutoCloseMs, Icon::exclamation);
    return;
  }
  if (!lending_ui::date_valid(date_) || lending_ui::date_of(date_).empty()) {
    prompts_.message(lending::kMsgNoDate, lending::kTitleTooLittle, kAutoCloseMs, Icon::exclamation);
    date_->setFocus();
    return;
  }
  lending::LendingInput in;
  in.typ = form_.typ;
  in.pozycja = form_.pozycja;
  in.pracownik = pracownik_;
  // The description is the name as shown, which set_employee looked up for this same code.
  in.prac_opis = qstring_to_utf8(name_->text());
  in.data = lending_ui::date_of(date_);
  in.time = form_.time;
  lending::LendingPlace place = lending::lending_place(ta_);
  lending::LendingOutcome out;
  const Status s = lending::register_lending(place, in, &out);
  if (s.ok()) {
    // A failure writing the tables to disk went to the error handler with its table already.
    registered_ = true;
    // registered_ is set before the window closes, since dok_wyp reads it as soon as exec returns.
    accept();
    return;
  }
  // Refusals the user can cure, wrong input or a locked card, leave the window open for another
  // try. The other conditions close it through reject, with registered_ still false.
  switch (s.cond()) {
    case Cond::invalid_argument:
      // Something missing is "too little data"; a date that cannot be is refused as such.
      if (s.refusal() == Refusal::choose_employee || s.refusal() == Refusal::no_date) {
        prompts_.message(s.detail(), lending::kTitleTooLittle, kAutoCloseMs, Icon::exclamation);
      } else {
        prompts_.message(s.detail(), kTitleRefusal, kAutoCloseMs, Icon::exclamation);
        date_->setFocus();
      }
      return;
    case Cond::locked:  // another station has the card now: the user may try again
      prompts_.message(s.detail(), kTitleRefusal, kAutoCloseMs, Icon::exclamation);
      return;
    case Cond::exists:
    case Cond::not_found:  // the card is no longer what the window was opened for
      prompts_.message(s.detail(), kTitleRefusal, kAutoCloseMs, Icon::exclamation);
      reject();
      return;
    default:
      // A table's failure went to the error handler with the table it concerns; anything else
      // is said here.
      show_failure(prompts_, s);
      reject();
      return;
  }
}

bool dok_wyp(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock, int pozycja,
             const std::string& typ, QWidget* parent) {
  DokWyp w(ta, st, prompts, clock, pozycja, typ, parent);
  w.exec();
  return w.registered();
}

bool dok_wyp_for_card(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock, const Card& card,
                      QWidget* parent) {
  return dok_wyp(ta, st, prompts, clock, card.pozycja, lending::lending_type(card), parent);
}

}  // namespace irv
