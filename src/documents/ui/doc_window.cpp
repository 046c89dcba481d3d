/*
 * Shows one document for a card, lets the user fill it in, then registers and prints it. The
 * constructor opens the form on the card before it builds the widgets, because the build methods
 * take the card and the old values from form_. "Zarejestruj" leads to register_document, which
 * checks the date, asks for confirmation, writes the operation and prints it, in that order, and
 * then closes the window as accepted. The typed amounts live in the edit fields until typed()
 * gathers them. A null entry in after_ marks a row that takes no new value, and the code relies on
 * that.
 */
#include "documents/ui/doc_window.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "documents/ui/dr_docs.h"
#include "ui/fields.h"
#include "ui/keyboard.h"
#include "ui/text.h"

namespace irv {

namespace {

// Each position of the mask takes an optional digit, so a half-filled date can still be read from
// the field; operation_date then decides in register_document whether it is a date.
constexpr const char* kDateMask = "0000.00.00";
// How many characters of a basis may be typed (the record keeps the first kBasisLength).
constexpr int kBasisTyped = 60;
// Eleven integer digits, as the amounts' picture 99,999,999,999.99 allows.
constexpr int kAmountDigits = 11;

// What differs on the screen from one document kind to another. The pointers are not owned, so the
// captions behind them must outlive the constructor that reads them.
struct Texts {
  const char* caption;
  const char* heading;
  const char* print_box;
  std::array<const char*, 5> rows;  // nullptr: the row is not on this document
};

Texts texts_of(DocKind d) {
  switch (d) {
    case DocKind::zw:
      return {"Zmiana wartości środka trwałego", "ZW - zmiana wartości", "wydrukuj ZW", row_captions(d)};
    case DocKind::wz:
      return {"Wycofanie środka trwałego z ewidencji", "WZ - wycofanie środka ", "wydrukuj WZ", row_captions(d)};
    case DocKind::bo:
      return {"Zmiana wartości środka trwałego", "BO - korekta bilansu otwarcia", "wydrukuj ", row_captions(d)};
    case DocKind::ot: break;  // no document screen: the new card's window writes the OT
  }
  // An OT gets null captions and five null rows, so build_values would lay out no row for it.
  return {};
}

// Maps a row number to its amount by reference, so build_values can read through it and typed()
// can write through it. A number outside 0 to 3 lands on write_off_nk, so callers must stay within
// 0 to 4.
Money& row_of(FiveAmounts& f, int row) {
  switch (row) {
    case 0: return f.gross;
    case 1: return f.depreciable;
    case 2: return f.noncost;
    case 3: return f.write_off;
    default: return f.write_off_nk;
  }
}

// The refusals after which what the window shows no longer holds: it closes.
bool card_no_longer_shown(const Status& s) {
  return s.refusal() == Refusal::card_gone || s.refusal() == Refusal::card_withdrawn_meanwhile ||
         s.refusal() == Refusal::card_changed_meanwhile;
}

}  // namespace

DocWindow::DocWindow(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock, DocKind doc,
                     std::uint32_t rekord, report::PrintOptions print, QWidget* parent)
    : QDialog(parent), ta_(ta), st_(st), prompts_(prompts), clock_(clock), print_options_(std::move(print)) {
  const Texts t = texts_of(doc);
  setWindowTitle(QString::fromUtf8(t.caption));
  setModal(true);
  // Must come before the build methods, which copy the card and the old amounts out of form_ into
  // widgets. A failure does not stop the constructor: the widgets are still made, so the accessors
  // have something to return, and open_doc_window then drops the window.
  opened_ = open_document_form(ta_, st_, doc, rekord, form_);
  auto* all = new QVBoxLayout(this);
  auto* heading = new QLabel(QString::fromUtf8(t.heading), this);
  heading->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14pt"));
  all->addWidget(heading);
  all->addLayout(build_card());
  // A withdrawal takes no new amounts, so WZ gets no column to type in and its after_ entries stay
  // null.
  all->addLayout(build_values(t.rows, doc != DocKind::wz));
  all->addLayout(build_fields(t.print_box));
  all->addLayout(build_buttons());
  register_->setEnabled(opened_);
  // Enter moves on from field to field and presses the focused button: a document is registered
  // by Enter only on "Zarejestruj".
  ui::enter_moves_on(this);
  // The user starts on what there is to type, not on the card's read-only name.
  if (after_[0] != nullptr)
    after_[0]->setFocus();
  else
    basis_->setFocus();
}

// The window owns the field as its parent. The cursor goes to the start because a text too long
// for the field would otherwise show its end.
QLineEdit* DocWindow::shown(const std::string& text) {
  auto* e = new QLineEdit(utf8_to_qstring(text), this);
  e->setReadOnly(true);
  e->setCursorPosition(0);
  return e;
}

QLayout* DocWindow::build_card() {
  const Card& c = form_.shown;
  auto* card = new QGridLayout;
  card->addWidget(new QLabel(QStringLiteral("Pozycja"), this), 0, 0);
  auto* pozycja = new QLabel(QString::number(c.pozycja), this);
  pozycja->setObjectName(QStringLiteral("pozycja"));
  pozycja->setStyleSheet(QStringLiteral("font-weight: bold"));
  card->addWidget(pozycja, 0, 1);
  card->addWidget(new QLabel(QStringLiteral("Nazwa"), this), 1, 0);
  card->addWidget(shown(c.nazwa), 1, 1, 1, 3);
  card->addWidget(new QLabel(QStringLiteral("Numer ewidencyjny"), this), 2, 0);
  card->addWidget(shown(c.numer), 2, 1, 1, 3);
  return card;
}

// "Było" for every row of the document, and "Ma być" where the user types the new values.
QLayout* DocWindow::build_values(const std::array<const char*, 5>& rows, bool editable) {
  auto* values = new QGridLayout;
  values->addWidget(new QLabel(QStringLiteral("Było"), this), 0, 1, Qt::AlignCenter);
  if (editable) values->addWidget(new QLabel(QStringLiteral("Ma być"), this), 0, 2, Qt::AlignCenter);
  int line = 1;
  for (int row = 0; row < 5; ++row) {
    if (rows[row] == nullptr) continue;
    values->addWidget(new QLabel(QString::fromUtf8(rows[row]), this), line, 0);
    const Money was = row_of(form_.before, row);
    before_[row] = shown(std::string());
    before_[row]->setText(amount_qstring(was));
    before_[row]->setAlignment(Qt::AlignRight);
    before_[row]->setMinimumWidth(170);
    values->addWidget(before_[row], line, 1);
    if (editable) {
      after_[row] = new QLineEdit(this);
      make_decimal_field(after_[row], kAmountDigits, 2);
      // The new value starts as the old one, so the user needs to type only in the rows that
      // change.
      after_[row]->setText(decimal_field_text(was.to_decimal()));
      after_[row]->setMinimumWidth(150);
      values->addWidget(after_[row], line, 2);
      values->addWidget(new QLabel(QStringLiteral("zł"), this), line, 3);
    }
    ++line;
  }
  return values;
}

QLayout* DocWindow::build_fields(const char* print_caption) {
  auto* more = new QGridLayout;
  more->addWidget(new QLabel(QStringLiteral("Podstawa"), this), 0, 0);
  basis_ = new QLineEdit(this);
  basis_->setMaxLength(kBasisTyped);
  basis_->setMinimumWidth(420);
  more->addWidget(basis_, 0, 1, 1, 2);
  more->addWidget(new QLabel(QStringLiteral("Data operacji"), this), 1, 0);
  date_ = new QLineEdit(this);
  // The mask is set before the text, so that today's date is laid into its positions.
  date_->setInputMask(QString::fromLatin1(kDateMask));
  date_->setText(date_qstring(clock_.today()));
  more->addWidget(date_, 1, 1);
  print_ = new QCheckBox(QString::fromUtf8(print_caption), this);
  print_->setChecked(true);
  more->addWidget(print_, 1, 2);
  return more;
}

QLayout* DocWindow::build_buttons() {
  auto* buttons = new QHBoxLayout;
  register_ = new QPushButton(QStringLiteral("Zarejestruj"), this);
  cancel_ = new QPushButton(QStringLiteral("Rezygnacja"), this);
  // QDialog would otherwise let Enter in a field press one of these buttons, which could register
  // or drop the document while the user is still typing.
  register_->setAutoDefault(false);
  cancel_->setAutoDefault(false);
  buttons->addStretch();
  buttons->addWidget(register_);
  buttons->addWidget(cancel_);
  connect(register_, &QPushButton::clicked, this, [this] { register_document(); });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  return buttons;
}

// Rows without an edit field keep the default amount of FiveAmounts, so on WZ no amount is taken
// from the screen. The fields are read afresh at each call.
FiveAmounts DocWindow::typed() const {
  FiveAmounts f;
  for (int row = 0; row < 5; ++row) {
    if (after_[row] != nullptr) row_of(f, row) = Money::from_decimal(decimal_of(after_[row], 2));
  }
  return f;
}

bool DocWindow::register_document() {
  // Covers direct calls, since the disabled button cannot be clicked: without a card there is
  // nothing to register.
  if (!opened_) return false;
  std::string message;
  // The date is checked before any question is asked, and a refused one sends the user back to its
  // field with the window still open.
  const std::optional<Date> d = operation_date(masked_text(date_), message);
  if (!d) {
    prompts_.message(message, kTitleRefusal, kAutoCloseMs);
    date_->setFocus();
    return false;
  }
  // The user's "Nie" leaves the window open on what was typed.
  if (!confirm_document(prompts_, form_, typed(), *d, st_)) return false;
  OperationRecord op;
  // op brings back the registered record, and printing works from it instead of from the fields.
  const Status s = register_document_form(ta_, st_, clock_, form_, typed(), *d, utf8_of(basis_), op);
  if (!s.ok()) {
    // The error handler has told the user what happened to the tables, and may have closed them.
    if (s.was_handed_over()) {
      reject();
      return false;
    }
    prompts_.message(s.detail(), kTitleRefusal, kAutoCloseMs);
    // Other refusals keep the window open, so the user can correct the entry and try again.
    if (card_no_longer_shown(s)) reject();
    return false;
  }
  // Kept before printing, so registered() has the record whatever the printer does.
  registered_ = op;
  if (print_->isChecked()) print(op);
  // Closing comes after printing because the print dialog uses this window as its parent.
  accept();
  return true;
}

void DocWindow::print(const OperationRecord& op) {
  docs::PrintContext ctx(ta_);
  ctx.parent = this;
  ctx.options = print_options_;
  ctx.company = st_.main_adr;
  const Status s = docs::reprint(ctx, form_.shown, op);
  const Status& done = s.ok() ? ctx.last : s;
  printed_pdf_ = ctx.last_pdf;
  // A cancelled printer dialog prints nothing; the document stays registered.
  if (!done.ok() && done.cond() != Cond::cancelled)
    prompts_.message("Dokument został zarejestrowany, ale nie udało się go wydrukować: " + done.detail(), kTitleRefusal,
                     kAutoCloseMs);
}

bool open_doc_window(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock, DocKind doc,
                     std::uint32_t rekord, QWidget* parent, report::PrintOptions print) {
  // The window lives on the stack, so it and its widgets are gone when this returns; parent must
  // outlive the call.
  DocWindow w(ta, st, prompts, clock, doc, rekord, std::move(print), parent);
  if (!w.opened()) return false;
  // exec runs until accept or reject closes the window, and accept is called only after a
  // registration.
  return w.exec() == QDialog::Accepted;
}

}  // namespace irv
