/*
 * Shows the employee register as a list with detail fields, and lets it be searched, corrected,
 * printed and chosen from. The tables kFields and kButtons describe the widgets, and the same
 * field table drives filling the fields in reload and reading them back in typed. The mode and the
 * current record belong to the service reg_; the window follows it. An action therefore changes
 * the service first, then calls set_mode, build_grid and reload as needed. loading_ keeps the
 * list's own signals from acting as a user's choice while the list is rebuilt. choose passes the
 * code to the caller through glob_ktr.
 */
#include "lending/ui/get_prac.h"

#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "common/codepage.h"
#include "lending/employee_name.h"
#include "lending/lending.h"
#include "lending/ui/lending_fields.h"
#include "lending/ui/lending_models.h"
#include "lending/ui/prac_dr.h"
#include "ui/grids.h"
#include "ui/keyboard.h"
#include "ui/text.h"

namespace irv {

using lending::Employee;
using lending::EmployeeRegister;

namespace {

// What a detail field holds and how it is typed.
enum class Kind {
  code,    // the employee's code: digits only
  text,    // as typed
  upper,   // upper-cased as typed
  postal,  // the postal code's mask 99-999
  date,    // a date typed year.month.day
};

// Ties a widget to a member of Employee. A row has either a text or a date pointer; the code's row
// has neither, so loops over the table skip it and reload and typed handle the number themselves.
struct FieldDesc {
  const char* name;   // PRAC's field, also the widget's object name
  const char* label;  // the caption beside the field
  Kind kind;
  std::string Employee::*text;  // the text a text field shows
  Date Employee::*date;         // the date a date field shows
};

// In the order of GetPrac::Field.
const FieldDesc kFields[] = {
    {"kod", "Kod:", Kind::code, nullptr, nullptr},
    {"imie", "Imię", Kind::text, &Employee::imie, nullptr},
    {"nazwisko", "Nazwisko", Kind::text, &Employee::nazwisko, nullptr},
    {"stanowisko", "Stanowisko", Kind::text, &Employee::stanowisko, nullptr},
    {"nazwa", "Nazwa skrócona", Kind::upper, &Employee::nazwa, nullptr},
    {"grupa", "Grupa", Kind::upper, &Employee::grupa, nullptr},
    {"dzial", "Dział", Kind::upper, &Employee::dzial, nullptr},
    {"inf_dod", "Inf.dod.", Kind::text, &Employee::inf_dod, nullptr},
    {"kod_poczt", "Kod pocz.", Kind::postal, &Employee::kod_poczt, nullptr},
    {"miasto", "Miasto", Kind::text, &Employee::miasto, nullptr},
    {"adres", "Adres", Kind::text, &Employee::adres, nullptr},
    {"telefon", "Telefon", Kind::text, &Employee::telefon, nullptr},
    {"komorka", "Komórka", Kind::text, &Employee::komorka, nullptr},
    {"email", "E-mail", Kind::text, &Employee::email, nullptr},
    {"data_zat", "Data zatrudnienia", Kind::date, nullptr, &Employee::data_zat},
    {"data_zwol", "Data zwolnienia", Kind::date, nullptr, &Employee::data_zwol},
    {"last_bad", "Ostatnie badanie lekarskie", Kind::date, nullptr, &Employee::last_bad},
    {"next_bad", "Termin następnego", Kind::date, nullptr, &Employee::next_bad},
    {"data_ur", "Data urodzenia", Kind::date, nullptr, &Employee::data_ur},
};
// Catches a missing or extra row but not a swapped one: desc and fields_ use the enum value as
// index, so the order must be kept by hand.
static_assert(std::size(kFields) == static_cast<std::size_t>(GetPrac::Field::count));

const FieldDesc& desc(GetPrac::Field f) { return kFields[static_cast<std::size_t>(f)]; }

constexpr GetPrac::Field field_at(std::size_t i) { return static_cast<GetPrac::Field>(i); }

// The fields above the list: row, column and columns spanned (the caption stands before it).
struct TopPlace {
  // The caption stands in the given column and the field starts one to its right. For stanowisko,
  // column 0 and span 3 put the caption in 0 and the field in 1 to 3, which leaves 4 free for the
  // caption of nazwa.
  GetPrac::Field field;
  int row, column, span;
};
constexpr TopPlace kTopLine[] = {
    {GetPrac::Field::kod, 0, 0, 1},        {GetPrac::Field::imie, 0, 2, 1},  {GetPrac::Field::nazwisko, 0, 4, 1},
    {GetPrac::Field::stanowisko, 1, 0, 3}, {GetPrac::Field::nazwa, 1, 4, 1}, {GetPrac::Field::grupa, 2, 0, 1},
    {GetPrac::Field::dzial, 2, 2, 1},
};

// The fields of the two pages, in their order.
constexpr GetPrac::Field kInfoPage[] = {GetPrac::Field::inf_dod, GetPrac::Field::kod_poczt, GetPrac::Field::miasto,
                                        GetPrac::Field::adres,   GetPrac::Field::telefon,   GetPrac::Field::komorka,
                                        GetPrac::Field::email};
// Also the list of dates that typed_dates_valid checks, so a date added here is checked without
// further change.
constexpr GetPrac::Field kDatesPage[] = {GetPrac::Field::data_zat, GetPrac::Field::data_zwol, GetPrac::Field::last_bad,
                                         GetPrac::Field::next_bad, GetPrac::Field::data_ur};

// What stands before a button in the row.
enum class Gap { none, space, stretch };

// The action is connected to the button's click as it stands. A null tooltip means none is set.
struct ButtonDesc {
  const char* caption;
  void (GetPrac::*action)();
  const char* tooltip;
  Gap before;
};

// In the order of GetPrac::Button.
const ButtonDesc kButtons[] = {
    {"<", &GetPrac::previous, "Poprzedni pracownik", Gap::none},
    {">", &GetPrac::next, "Następny pracownik", Gap::none},
    {"Nowy", &GetPrac::new_employee, nullptr, Gap::space},
    {"Edycja", &GetPrac::edit_employee, nullptr, Gap::none},
    {"Zapisz", &GetPrac::save, nullptr, Gap::none},
    {"Usuń", &GetPrac::toggle_archive, nullptr, Gap::none},
    {"drukuj listę", &GetPrac::print, nullptr, Gap::stretch},
    {"OK", &GetPrac::choose, nullptr, Gap::none},
    {"Koniec", &GetPrac::reject, nullptr, Gap::none},
};
// As with the fields, only the number of rows is checked; button() finds a button by its place in
// this table.
static_assert(std::size(kButtons) == static_cast<std::size_t>(GetPrac::Button::count));

void upper_as_typed(QLineEdit* e) {
  // textEdited is emitted for the user's typing but not for setText, so the correction below does
  // not call this handler again.
  QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& text) {
    const QString up = text.toUpper();
    if (up == text) return;
    // setText moves the cursor to the end. Putting it back lets a letter typed in the middle of a
    // word be followed by the next one in the right place.
    const int pos = e->cursorPosition();
    e->setText(up);
    e->setCursorPosition(pos);
  });
}

// A masked field's text as stored: empty when nothing but the mask's separators is there.
std::string masked(const QLineEdit* e) {
  // The separators are dropped only for the test: 12-345 is examined as 12345 but returned with
  // its dash.
  QString bare = e->text();
  bare.remove(QLatin1Char('-')).remove(QLatin1Char(' '));
  return bare.isEmpty() ? std::string() : trim(qstring_to_utf8(e->text()));
}

}  // namespace

// Creates the widget, owned by `parent`, and records it in fields_. Each field must pass through
// here once before field(), reload or set_mode touches it.
QLineEdit* GetPrac::make_field(Field f, QWidget* parent) {
  const FieldDesc& d = desc(f);
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(d.name));
  switch (d.kind) {
    case Kind::code:
      // The length follows from the number of digits in the largest code, while the validator
      // admits digits only, six at most, and lets the field be empty.
      e->setMaxLength(static_cast<int>(std::to_string(lending::kMaxEmployeeCode).size()));
      e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), e));
      e->setAlignment(Qt::AlignRight);
      break;
    case Kind::text:
    case Kind::upper:
      // The width is looked up by the PRAC name, so a text field's name in kFields has to be one
      // that employee_text_width knows.
      e->setMaxLength(lending::employee_text_width(d.name));
      if (d.kind == Kind::upper) upper_as_typed(e);
      break;
    case Kind::postal: e->setInputMask(QStringLiteral("99-999")); break;
    case Kind::date: lending_ui::make_date_field(e); break;
  }
  fields_[static_cast<std::size_t>(f)] = e;
  return e;
}

GetPrac::GetPrac(int typ, data::TableAccess& ta, ProgramState& st, Prompts& prompts, QWidget* parent,
                 report::PrintOptions print_options)
    : QDialog(parent), ta_(ta), st_(st), prompts_(prompts), reg_(ta, prompts),
      print_options_(std::move(print_options)) {
  setWindowTitle(QString::fromUtf8(lending::kCaptionGetPrac));
  setModal(typ == 1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(build_top_line());
  layout->addWidget(build_pages());
  layout->addLayout(build_list(), 1);
  layout->addLayout(build_buttons());
  connect_signals();
  resize(900, 640);

  // The widgets exist by now, which the next calls rely on. The register is opened before anything
  // asks it for its mode, rows or current employee.
  reg_.open();
  set_mode(EmployeeRegister::Mode::browsing);
  build_grid();
  reload();
  search_->setFocus();
}

QGridLayout* GetPrac::build_top_line() {
  // Above the list: code, names, job title, short name, group, department.
  auto* top = new QGridLayout;
  for (const TopPlace& p : kTopLine) {
    auto* label = new QLabel(QString::fromUtf8(desc(p.field).label), this);
    QLineEdit* e = make_field(p.field, this);
    label->setBuddy(e);
    top->addWidget(label, p.row, p.column);
    top->addWidget(e, p.row, p.column + 1, 1, p.span);
  }
  return top;
}

QTabWidget* GetPrac::build_pages() {
  pages_ = new QTabWidget(this);
  // Makes one page from a list of fields. The fields are children of the page, so they show and
  // hide with it. The order of the calls fixes the page numbers, 0 and 1, that typed_dates_valid
  // switches to.
  const auto page = [this](const auto& fields, const char* caption) {
    auto* w = new QWidget(pages_);
    auto* form = new QFormLayout(w);
    for (Field f : fields) form->addRow(QString::fromUtf8(desc(f).label), make_field(f, w));
    pages_->addTab(w, QString::fromUtf8(caption));
  };
  page(kInfoPage, "Informacje i telefony");
  page(kDatesPage, "Ważne daty");
  pages_->addTab(new QWidget(pages_), QStringLiteral("Grafik dyżurów, czynności, raporty"));
  pages_->setTabEnabled(2, false);
  return pages_;
}

QLayout* GetPrac::build_list() {
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("search"));
  search_->setPlaceholderText(QStringLiteral("nazwisko..."));
  model_ = new PracModel(this);
  view_ = make_grid(this, model_);
  view_->horizontalHeader()->setStretchLastSection(true);

  auto* search_row = new QHBoxLayout;
  search_row->addWidget(new QLabel(QStringLiteral("Szukaj:"), this));
  search_row->addWidget(search_, 1);
  auto* list = new QVBoxLayout;
  list->addLayout(search_row);
  list->addWidget(view_, 1);
  return list;
}

QHBoxLayout* GetPrac::build_buttons() {
  auto* row = new QHBoxLayout;
  // The index serves both kButtons and buttons_, which is what makes button(Button::save) return
  // the fifth button made.
  for (std::size_t i = 0; i < std::size(kButtons); ++i) {
    const ButtonDesc& d = kButtons[i];
    if (d.before == Gap::space) row->addSpacing(12);
    if (d.before == Gap::stretch) row->addStretch();
    auto* b = new QPushButton(QString::fromUtf8(d.caption), this);
    b->setAutoDefault(false);
    if (d.tooltip != nullptr) b->setToolTip(QString::fromUtf8(d.tooltip));
    connect(b, &QPushButton::clicked, this, d.action);
    buttons_[i] = b;
    row->addWidget(b);
  }
  // Enter in the search or on the list chooses the employee shown, as "OK" does; in a field being
  // edited it moves on.
  button(Button::ok)->setDefault(true);
  ui::enter_moves_on(this, {search_});
  return row;
}

void GetPrac::connect_signals() {
  // While adding or correcting, the short name is derived anew at every edit of the surname,
  // replacing what was typed in nazwa. reload does not trigger this, because setText emits no
  // textEdited, so a stored short name is shown unchanged.
  connect(field(Field::nazwisko), &QLineEdit::textEdited, this, [this](const QString& text) {
    if (reg_.mode() != EmployeeRegister::Mode::browsing)
      field(Field::nazwa)->setText(utf8_to_qstring(lending::short_name(qstring_to_utf8(text))));
  });
  connect(search_, &QLineEdit::textChanged, this, &GetPrac::search);
  // The selection model belongs to the model set on the view, so this has to come after
  // build_list.
  connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& now, const QModelIndex&) { row_changed(now); });
  // Clicking the row that is already current emits no currentRowChanged; this connection makes
  // such a click count too.
  connect(view_, &QTableView::clicked, this, &GetPrac::row_changed);
  connect(view_, &QTableView::doubleClicked, this, [this](const QModelIndex&) { choose(); });
}

GetPrac::~GetPrac() = default;

bool GetPrac::event(QEvent* e) {
  // Coming back to the window (another station may have changed the register meanwhile): the
  // list is redrawn; the fields too unless the user is typing into them.
  if (e->type() == QEvent::WindowActivate && !loading_) {
    build_grid();
    // Outside browsing a reload would overwrite the user's typing, with a fresh start_new or with
    // the stored record.
    if (reg_.mode() == EmployeeRegister::Mode::browsing) reload();
  }
  return QDialog::event(e);
}

void GetPrac::build_grid() {
  // Replacing the rows and selecting one both move the current index, and row_changed would answer
  // by selecting in the service. The flag makes it ignore those signals, so callers must call
  // reload themselves.
  loading_ = true;
  model_->set_rows(reg_.rows());
  view_->resizeColumnsToContents();
  // Negative when the current record is not among the rows; then nothing is selected.
  const int row = model_->row_of(reg_.current());
  if (row >= 0) {
    view_->selectRow(row);
    view_->setCurrentIndex(model_->index(row, 0));
    view_->scrollTo(model_->index(row, 0));
  }
  loading_ = false;
}

// With no current employee the default Employee is used, which empties the fields.
void GetPrac::reload() {
  Employee e;
  if (reg_.mode() == EmployeeRegister::Mode::adding) {
    // new_employee has already called start_new to begin adding; this second call supplies the
    // values shown.
    e = reg_.start_new();
  } else if (const std::optional<Employee> cur = reg_.current_employee()) {
    e = *cur;
  }
  // A code of 0 outside the adding mode means there is no employee, so the field is left blank
  // rather than showing 0.
  field(Field::kod)
      ->setText(e.kod == 0 && reg_.mode() != EmployeeRegister::Mode::adding ? QString() : QString::number(e.kod));
  for (std::size_t i = 0; i < std::size(kFields); ++i) {
    const FieldDesc& d = kFields[i];
    if (d.text != nullptr) fields_[i]->setText(utf8_to_qstring(e.*d.text));
    if (d.date != nullptr) lending_ui::set_date(fields_[i], e.*d.date);
  }
}

// Adapts the widgets to the mode. For adding and correcting the service must already have been
// switched by start_new or start_correcting, because update_buttons asks the service and not `m`.
void GetPrac::set_mode(EmployeeRegister::Mode m) {
  if (m == EmployeeRegister::Mode::browsing) reg_.select(reg_.current());
  const bool editing = m != EmployeeRegister::Mode::browsing;
  // The code can be typed only for a new employee. In correcting the names and the rest open up,
  // but the code stays read-only.
  for (std::size_t i = 0; i < std::size(kFields); ++i)
    fields_[i]->setReadOnly(!editing || (field_at(i) == Field::kod && m != EmployeeRegister::Mode::adding));
  update_buttons();
}

void GetPrac::update_buttons() {
  const bool browsing = reg_.mode() == EmployeeRegister::Mode::browsing;
  const bool may = lending::may_change_employees(st_);
  // Record number 0 stands for no current employee.
  const bool any = reg_.current() != 0;
  button(Button::save)->setEnabled(!browsing);
  button(Button::new_employee)->setEnabled(browsing && may);
  button(Button::edit)->setEnabled(browsing && may && any);
  // Unlike "Nowy" and "Edycja", this does not depend on browsing and stays enabled during an edit.
  button(Button::archive)->setEnabled(may && any);
  button(Button::ok)->setEnabled(any);
}

// The user's move in the list becomes the service's current record. Signals raised by build_grid
// and rows without a record are ignored.
void GetPrac::row_changed(const QModelIndex& now) {
  if (loading_ || !now.isValid()) return;
  const std::uint32_t rec = model_->recno_at(now.row());
  if (rec == 0) return;
  reg_.select(rec);
  set_mode(EmployeeRegister::Mode::browsing);
  reload();
}

void GetPrac::previous() {
  reg_.previous();
  set_mode(EmployeeRegister::Mode::browsing);
  // The service has moved, so the list is made to follow it. build_grid silences row_changed,
  // hence the separate reload.
  build_grid();
  reload();
  view_->setFocus();
}

void GetPrac::next() {
  reg_.next();
  set_mode(EmployeeRegister::Mode::browsing);
  build_grid();
  reload();
  view_->setFocus();
}

void GetPrac::search(const QString& text) {
  // A search would move to another employee and replace the fields, so it is ignored while values
  // are being typed.
  if (reg_.mode() != EmployeeRegister::Mode::browsing) return;
  reg_.search(qstring_to_utf8(text));
  build_grid();
  reload();
}

void GetPrac::new_employee() {
  // The right is checked again here because the method can be called without its button, whose
  // disabled state would otherwise be the only guard.
  if (!lending::may_change_employees(st_)) return;
  (void)reg_.start_new();
  set_mode(EmployeeRegister::Mode::adding);
  reload();
  field(Field::nazwisko)->setFocus();
}

void GetPrac::edit_employee() {
  if (!lending::may_change_employees(st_) || reg_.current() == 0) return;
  // No reload is needed: the fields already show the current employee and merely become editable.
  reg_.start_correcting();
  set_mode(EmployeeRegister::Mode::correcting);
  field(Field::nazwisko)->setFocus();
}

// The reverse of reload: builds an Employee from the widgets alone. The record number and anything
// else without a field are not carried over.
Employee GetPrac::typed() const {
  Employee e;
  // An empty code field gives 0.
  e.kod = field(Field::kod)->text().toInt();
  for (std::size_t i = 0; i < std::size(kFields); ++i) {
    const FieldDesc& d = kFields[i];
    if (d.text != nullptr)
      e.*d.text = d.kind == Kind::postal ? masked(fields_[i]) : qstring_to_utf8(fields_[i]->text());
    if (d.date != nullptr) e.*d.date = lending_ui::date_of(fields_[i]);
  }
  return e;
}

// Checks the dates in page order and then the postal code, stopping at the first wrong one so that
// one message appears at a time.
bool GetPrac::typed_dates_valid() {
  for (Field f : kDatesPage) {
    QLineEdit* d = field(f);
    if (!lending_ui::date_valid(d)) {
      prompts_.message(std::string("Pole \"") + desc(f).label + "\" nie zawiera poprawnej daty (rok.miesiąc.dzień).",
                       kTitleRefusal, kAutoCloseMs, Icon::exclamation);
      // The page is brought forward before the focus is set, so the user sees the field the
      // message spoke of.
      pages_->setCurrentIndex(1);
      d->setFocus();
      return false;
    }
  }
  if (!lending::valid_postal_code(masked(field(Field::kod_poczt)))) {
    prompts_.message("Kod pocztowy ma postać 99-999.", kTitleRefusal, kAutoCloseMs, Icon::exclamation);
    pages_->setCurrentIndex(0);
    field(Field::kod_poczt)->setFocus();
    return false;
  }
  return true;
}

void GetPrac::save() {
  if (reg_.mode() == EmployeeRegister::Mode::browsing || !typed_dates_valid()) return;
  // The mode changes only after a successful save; otherwise the window stays in editing and the
  // user can correct and try again.
  if (reg_.save(typed()) != EmployeeRegister::SaveResult::saved) return;  // the typed values stay
  set_mode(EmployeeRegister::Mode::browsing);
  build_grid();
  reload();
  view_->setFocus();
}

void GetPrac::toggle_archive() {
  if (!lending::may_change_employees(st_)) return;
  reg_.toggle_archive();
  set_mode(EmployeeRegister::Mode::browsing);
  build_grid();
  reload();
}

void GetPrac::print() {
  const std::vector<Employee> rows = reg_.print_rows();
  const Status s = print_prac_dr(rows, st_.main_adr, this, print_options_, &last_pdf_);
  // Cancelling the print is the user's decision and gets no message.
  if (!s.ok() && s.cond() != Cond::cancelled)
    prompts_.message("Nie udało się wydrukować listy pracowników: " + s.detail(), kTitleRefusal, kAutoCloseMs);
  build_grid();
  reload();
}

// Takes the code from the current record, not from the text in the field. With no current employee
// the window stays open and glob_ktr is untouched.
void GetPrac::choose() {
  const std::optional<Employee> e = reg_.current_employee();
  if (!e) return;
  st_.glob_ktr = e->kod;
  accept();
}

void get_prac(int typ, data::TableAccess& ta, ProgramState& st, Prompts& prompts, QWidget* parent) {
  // Checked before the window is made, because its constructor already opens the register and
  // reads the rows.
  if (!lending::employee_register_open(ta)) {
    prompts.message(lending::kMsgNoEmployeeRegister, kTitleRefusal, kAutoCloseMs, Icon::exclamation);
    return;
  }
  GetPrac w(typ, ta, st, prompts, parent);
  w.exec();
}

}  // namespace irv
