/*
 * Shows the employee register as a list with a detail form, and lets the user search, edit,
 * archive, print or choose an employee. The register object reg_ holds the current record and the
 * mode (browsing, adding, correcting); the window mirrors them. Most actions follow one path:
 * change reg_, call set_mode for the locks and buttons, build_grid for the list, then reload for
 * the fields. Saving goes the other way, from the fields through typed() into reg_. The chosen
 * code leaves through st.glob_ktr, which is written only by choose().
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
#include "ui/keyboard.h"

namespace irv {

using lending::Employee;
using lending::EmployeeRegister;
using lending_ui::qs;
using lending_ui::us;

namespace {

// The order is shared: the same index picks the field name, its label here and the Date member in
// the ds arrays of reload() and typed(). Index 3, for example, is next_bad with "Termin
// następnego" in all four places. A date added or moved in one must be added or moved in the
// others.
constexpr const char* kDateFields[] = {"data_zat", "data_zwol", "last_bad", "next_bad", "data_ur"};
constexpr const char* kDateLabels[] = {"Data zatrudnienia", "Data zwolnienia", "Ostatnie badanie lekarskie",
                                       "Termin następnego", "Data urodzenia"};

// textEdited comes from the user's typing and not from setText, so writing the text back does not
// call this again. setText moves the cursor to the end, hence the saved position: typing x between
// A and B leaves the cursor at 2, and it must return there, not to 3.
void upper_as_typed(QLineEdit* e) {
  QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& text) {
    const QString up = text.toUpper();
    if (up == text) return;
    const int pos = e->cursorPosition();
    e->setText(up);
    e->setCursorPosition(pos);
  });
}

// A masked field's text as stored: empty when nothing but the mask's separators is there.
std::string masked(const QLineEdit* e) {
  // An unfilled 99-999 mask still yields "-", which must count as empty. The separators are
  // removed only for this test: "00-950" comes back with its dash.
  QString bare = e->text();
  bare.remove(QLatin1Char('-')).remove(QLatin1Char(' '));
  return bare.isEmpty() ? std::string() : trim(us(e->text()));
}

}  // namespace

// Registers the edit under its name, which is how field(), reload() and typed() find it. A width
// of 0 sets no length limit and is used for the fields that get a mask or the date set-up
// afterwards.
QLineEdit* GetPrac::add_field(const char* name, int width, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  if (width > 0) e->setMaxLength(width);
  fields_[name] = e;
  return e;
}

// The widgets are all built before the register is opened at the end, because filling the window
// goes through fields_, buttons_, model_ and view_. Of the window's behaviour, typ decides only
// the modal flag.
GetPrac::GetPrac(int typ, data::TableAccess& ta, ProgramState& st, Prompts& prompts, QWidget* parent,
                 report::PrintOptions print_options)
    : QDialog(parent), ta_(ta), st_(st), prompts_(prompts), reg_(ta, prompts), print_options_(std::move(print_options)) {
  setWindowTitle(QString::fromUtf8(lending::kCaptionGetPrac));
  setModal(typ == 1);

  // Above the list: code, names, job title, short name, group, department.
  QLineEdit* kod = add_field("kod", 6, this);
  // Digits only and at most six of them, so the text fits an int when typed() converts it. An
  // empty field is accepted here and converts to 0.
  kod->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), kod));
  kod->setAlignment(Qt::AlignRight);
  add_field("imie", 15, this);
  QLineEdit* nazwisko = add_field("nazwisko", 30, this);
  add_field("stanowisko", 30, this);
  upper_as_typed(add_field("nazwa", 15, this));
  upper_as_typed(add_field("grupa", 2, this));
  upper_as_typed(add_field("dzial", 7, this));
  // While adding or correcting, each change typed into the surname rewrites the short name,
  // including one entered by hand, so the short name is best adjusted last. Filling the fields
  // from reload() does not trigger this, and a stored short name is shown as it is.
  connect(nazwisko, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (reg_.mode() != EmployeeRegister::Mode::browsing) fields_["nazwa"]->setText(qs(lending::short_name(us(text))));
  });

  auto* top = new QGridLayout;
  auto label = [this](const char* t) { return new QLabel(QString::fromUtf8(t), this); };
  top->addWidget(label("Kod:"), 0, 0);
  top->addWidget(fields_["kod"], 0, 1);
  top->addWidget(label("Imię"), 0, 2);
  top->addWidget(fields_["imie"], 0, 3);
  top->addWidget(label("Nazwisko"), 0, 4);
  top->addWidget(fields_["nazwisko"], 0, 5);
  top->addWidget(label("Stanowisko"), 1, 0);
  top->addWidget(fields_["stanowisko"], 1, 1, 1, 3);
  top->addWidget(label("Nazwa skrócona"), 1, 4);
  top->addWidget(fields_["nazwa"], 1, 5);
  top->addWidget(label("Grupa"), 2, 0);
  top->addWidget(fields_["grupa"], 2, 1);
  top->addWidget(label("Dział"), 2, 2);
  top->addWidget(fields_["dzial"], 2, 3);

  // The pages.
  pages_ = new QTabWidget(this);
  auto* info = new QWidget(pages_);
  auto* info_form = new QFormLayout(info);
  info_form->addRow(QStringLiteral("Inf.dod."), add_field("inf_dod", 100, info));
  QLineEdit* kod_poczt = add_field("kod_poczt", 0, info);
  kod_poczt->setInputMask(QStringLiteral("99-999"));
  info_form->addRow(QStringLiteral("Kod pocz."), kod_poczt);
  info_form->addRow(QStringLiteral("Miasto"), add_field("miasto", 30, info));
  info_form->addRow(QStringLiteral("Adres"), add_field("adres", 50, info));
  info_form->addRow(QStringLiteral("Telefon"), add_field("telefon", 20, info));
  info_form->addRow(QStringLiteral("Komórka"), add_field("komorka", 20, info));
  info_form->addRow(QStringLiteral("E-mail"), add_field("email", 60, info));
  pages_->addTab(info, QStringLiteral("Informacje i telefony"));
  auto* dates = new QWidget(pages_);
  auto* dates_form = new QFormLayout(dates);
  for (std::size_t i = 0; i < std::size(kDateFields); ++i) {
    QLineEdit* d = add_field(kDateFields[i], 0, dates);
    lending_ui::make_date_field(d);
    dates_form->addRow(QString::fromUtf8(kDateLabels[i]), d);
  }
  pages_->addTab(dates, QStringLiteral("Ważne daty"));
  pages_->addTab(new QWidget(pages_), QStringLiteral("Grafik dyżurów, czynności, raporty"));
  pages_->setTabEnabled(2, false);

  // The list and its search.
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("search"));
  search_->setPlaceholderText(QStringLiteral("nazwisko..."));
  connect(search_, &QLineEdit::textChanged, this, &GetPrac::search);
  model_ = new PracModel(this);
  view_ = new QTableView(this);
  view_->setModel(model_);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->verticalHeader()->hide();
  view_->horizontalHeader()->setStretchLastSection(true);
  // Connected after setModel, which gives the view a new selection model. The clicked signal is
  // needed too: clicking the row that is already current changes no row, yet it must still end an
  // edit and return to browsing. When both signals arrive for one click, the second repeats the
  // same selection.
  connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& now, const QModelIndex&) { row_changed(now); });
  connect(view_, &QTableView::clicked, this, &GetPrac::row_changed);
  connect(view_, &QTableView::doubleClicked, this, [this](const QModelIndex&) { choose(); });

  // The caption is also the button's key in buttons_, so a changed caption must be changed in
  // update_buttons() and in the other lookups as well.
  auto make = [this](const char* caption, void (GetPrac::*action)()) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, action);
    buttons_[caption] = b;
    return b;
  };
  auto* moves = new QHBoxLayout;
  moves->addWidget(make("<", &GetPrac::previous));
  moves->addWidget(make(">", &GetPrac::next));
  moves->addSpacing(12);
  for (const char* c : {"Nowy", "Edycja", "Zapisz", "Usuń"}) {
    // The last branch takes whatever is left, here "Usuń". A caption added to the list needs a
    // branch of its own or it would toggle the archive state.
    void (GetPrac::*a)() = std::string(c) == "Nowy"     ? &GetPrac::new_employee
                           : std::string(c) == "Edycja" ? &GetPrac::edit_employee
                           : std::string(c) == "Zapisz" ? &GetPrac::save
                                                        : &GetPrac::toggle_archive;
    moves->addWidget(make(c, a));
  }
  moves->addStretch();
  moves->addWidget(make("drukuj listę", &GetPrac::print));
  moves->addWidget(make("OK", &GetPrac::choose));
  moves->addWidget(make("Koniec", &GetPrac::reject));
  // Enter in the search or on the list chooses the employee shown, as "OK" does; in a field being
  // edited it moves on.
  buttons_["OK"]->setDefault(true);
  ui::enter_moves_on(this, {search_});
  buttons_["<"]->setToolTip(QStringLiteral("Poprzedni pracownik"));
  buttons_[">"]->setToolTip(QStringLiteral("Następny pracownik"));

  auto* search_row = new QHBoxLayout;
  search_row->addWidget(new QLabel(QStringLiteral("Szukaj:"), this));
  search_row->addWidget(search_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(pages_);
  layout->addLayout(search_row);
  layout->addWidget(view_, 1);
  layout->addLayout(moves);
  resize(900, 640);

  // Order matters: the register is opened first, set_mode then selects its current record and
  // locks the fields, and only after that are the list and the fields filled from it.
  reg_.open();
  set_mode(EmployeeRegister::Mode::browsing);
  build_grid();
  reload();
  search_->setFocus();
}

GetPrac::~GetPrac() = default;

// Answers null for an unknown name; find is used so that the lookup adds no empty entry.
QLineEdit* GetPrac::field(const std::string& name) const {
  auto it = fields_.find(name);
  return it == fields_.end() ? nullptr : it->second;
}

QPushButton* GetPrac::button(const std::string& caption) const {
  auto it = buttons_.find(caption);
  return it == buttons_.end() ? nullptr : it->second;
}

bool GetPrac::event(QEvent* e) {
  // Coming back to the window (another station may have changed the register meanwhile): the
  // list is redrawn; the fields too unless the user is typing into them.
  if (e->type() == QEvent::WindowActivate && !loading_) {
    build_grid();
    if (reg_.mode() == EmployeeRegister::Mode::browsing) reload();
  }
  return QDialog::event(e);
}

// Refills the list and puts the selection back on the register's current record. loading_ is held
// meanwhile because selecting a row signals row_changed, which would switch to browsing and
// overwrite what the user is typing. Since that signal is ignored, callers that want the fields to
// follow must call reload() themselves.
void GetPrac::build_grid() {
  loading_ = true;
  model_->set_rows(reg_.rows());
  view_->resizeColumnsToContents();
  // A negative row means the current record is not in the list; nothing is then selected.
  const int row = model_->row_of(reg_.current());
  if (row >= 0) {
    view_->selectRow(row);
    view_->setCurrentIndex(model_->index(row, 0));
    view_->scrollTo(model_->index(row, 0));
  }
  loading_ = false;
}

// Fills the fields from the register, replacing whatever was typed. While adding, the values come
// from start_new(); otherwise from the current employee. With no current employee the default
// Employee is used, which clears the form.
void GetPrac::reload() {
  Employee e;
  if (reg_.mode() == EmployeeRegister::Mode::adding) {
    e = reg_.start_new();
  } else if (const std::optional<Employee> cur = reg_.current_employee()) {
    e = *cur;
  }
  // Code 0 stands for no employee when not adding, so the field is left blank instead of showing
  // 0.
  fields_["kod"]->setText(e.kod == 0 && reg_.mode() != EmployeeRegister::Mode::adding ? QString() : QString::number(e.kod));
  // The names come from the lending module's list. One without an edit in this window is skipped,
  // and one missing from the chain below leaves its edit unchanged, so a new text field needs an
  // edit, a link in this chain and a line in typed().
  for (const auto& f : lending::employee_text_fields()) {
    auto it = fields_.find(f.name);
    if (it == fields_.end()) continue;
    const std::string* v = nullptr;
    const std::string n = f.name;
    v = n == "imie" ? &e.imie : n == "nazwisko" ? &e.nazwisko : n == "nazwa" ? &e.nazwa : n == "stanowisko" ? &e.stanowisko
        : n == "grupa" ? &e.grupa : n == "dzial" ? &e.dzial : n == "inf_dod" ? &e.inf_dod : n == "telefon" ? &e.telefon
        : n == "komorka" ? &e.komorka : n == "email" ? &e.email : n == "kod_poczt" ? &e.kod_poczt : n == "miasto" ? &e.miasto
        : n == "adres" ? &e.adres : nullptr;
    if (v != nullptr) it->second->setText(qs(*v));
  }
  const Date* ds[] = {&e.data_zat, &e.data_zwol, &e.last_bad, &e.next_bad, &e.data_ur};
  for (std::size_t i = 0; i < std::size(kDateFields); ++i) lending_ui::set_date(fields_[kDateFields[i]], *ds[i]);
}

// Brings the window in line with the register's mode. Browsing is entered here by selecting the
// current record again; for the other two modes the caller must already have called start_new or
// start_correcting, because update_buttons reads the mode from reg_ and not from m.
void GetPrac::set_mode(EmployeeRegister::Mode m) {
  if (m == EmployeeRegister::Mode::browsing) reg_.select(reg_.current());
  const bool editing = m != EmployeeRegister::Mode::browsing;
  // The code can be typed only for a new employee. During a correction it stays read-only while
  // the other fields open.
  for (auto& [name, e] : fields_) e->setReadOnly(!editing || (name == "kod" && m != EmployeeRegister::Mode::adding));
  update_buttons();
}

// Record number 0 means there is no current employee. "Usuń" and "OK" do not depend on the mode,
// and "Zapisz" needs no rights test of its own because adding and correcting are entered through
// methods that make it.
void GetPrac::update_buttons() {
  const bool browsing = reg_.mode() == EmployeeRegister::Mode::browsing;
  const bool may = lending::may_change_employees(st_);
  const bool any = reg_.current() != 0;
  buttons_["Zapisz"]->setEnabled(!browsing);
  buttons_["Nowy"]->setEnabled(browsing && may);
  buttons_["Edycja"]->setEnabled(browsing && may && any);
  buttons_["Usuń"]->setEnabled(may && any);
  buttons_["OK"]->setEnabled(any);
}

// Moving to another row ends an edit without saving: the register selects the new record and
// reload() replaces the typed values. Calls made while build_grid is working, and rows without a
// record number, are ignored.
void GetPrac::row_changed(const QModelIndex& now) {
  if (loading_ || !now.isValid()) return;
  const std::uint32_t rec = model_->recno_at(now.row());
  if (rec == 0) return;
  reg_.select(rec);
  set_mode(EmployeeRegister::Mode::browsing);
  reload();
}

// The list selects its row silently, so the fields are reloaded explicitly. Focus goes to the list
// so that the keyboard can carry on from there.
void GetPrac::previous() {
  reg_.previous();
  set_mode(EmployeeRegister::Mode::browsing);
  build_grid();
  reload();
  view_->setFocus();
}

// Takes the same steps as previous(), in the other direction.
void GetPrac::next() {
  reg_.next();
  set_mode(EmployeeRegister::Mode::browsing);
  build_grid();
  reload();
  view_->setFocus();
}

// Called on each change of the search text, including when it is cleared. It is ignored while an
// employee is being edited, because the reload at the end would discard the typed values.
void GetPrac::search(const QString& text) {
  if (reg_.mode() != EmployeeRegister::Mode::browsing) return;
  reg_.search(us(text));
  build_grid();
  reload();
}

// The rights are tested again because the method can be reached without the button. start_new has
// to come before set_mode and reload, which both look at the register's mode.
void GetPrac::new_employee() {
  if (!lending::may_change_employees(st_)) return;
  (void)reg_.start_new();
  set_mode(EmployeeRegister::Mode::adding);
  reload();
  fields_["nazwisko"]->setFocus();
}

// There is no reload here: the fields already show the current employee from browsing, and the
// call only unlocks them.
void GetPrac::edit_employee() {
  if (!lending::may_change_employees(st_) || reg_.current() == 0) return;
  reg_.start_correcting();
  set_mode(EmployeeRegister::Mode::correcting);
  fields_["nazwisko"]->setFocus();
}

// Collects the fields as they stand, without checking them; save() calls typed_dates_valid first.
// The at() lookups throw for a name that was never added, so each name here must match one given
// to add_field.
Employee GetPrac::typed() const {
  Employee e;
  e.kod = fields_.at("kod")->text().toInt();
  e.imie = us(fields_.at("imie")->text());
  e.nazwisko = us(fields_.at("nazwisko")->text());
  e.nazwa = us(fields_.at("nazwa")->text());
  e.stanowisko = us(fields_.at("stanowisko")->text());
  e.grupa = us(fields_.at("grupa")->text());
  e.dzial = us(fields_.at("dzial")->text());
  e.inf_dod = us(fields_.at("inf_dod")->text());
  e.telefon = us(fields_.at("telefon")->text());
  e.komorka = us(fields_.at("komorka")->text());
  e.email = us(fields_.at("email")->text());
  e.kod_poczt = masked(fields_.at("kod_poczt"));
  e.miasto = us(fields_.at("miasto")->text());
  e.adres = us(fields_.at("adres")->text());
  Date* ds[] = {&e.data_zat, &e.data_zwol, &e.last_bad, &e.next_bad, &e.data_ur};
  for (std::size_t i = 0; i < std::size(kDateFields); ++i) *ds[i] = lending_ui::date_of(fields_.at(kDateFields[i]));
  return e;
}

// Checks the dates in order, then the postal code, and stops at the first bad one. The page is
// switched before the focus is set, since the field may be on a hidden tab: page 1 holds the
// dates, page 0 the postal code. These numbers follow the order of the addTab calls.
bool GetPrac::typed_dates_valid() {
  for (std::size_t i = 0; i < std::size(kDateFields); ++i) {
    QLineEdit* d = fields_[kDateFields[i]];
    if (!lending_ui::date_valid(d)) {
      prompts_.message(std::string("Pole \"") + kDateLabels[i] + "\" nie zawiera poprawnej daty (rok.miesiąc.dzień).",
                       kTitleRefusal, kAutoCloseMs, Icon::exclamation);
      pages_->setCurrentIndex(1);
      d->setFocus();
      return false;
    }
  }
  // Passed through masked() so that an unfilled field is checked as an empty text and not as a
  // lone "-".
  if (!lending::valid_postal_code(masked(fields_["kod_poczt"]))) {
    prompts_.message("Kod pocztowy ma postać 99-999.", kTitleRefusal, kAutoCloseMs, Icon::exclamation);
    pages_->setCurrentIndex(0);
    fields_["kod_poczt"]->setFocus();
    return false;
  }
  return true;
}

// On any result but saved the method leaves early, so the mode, the open fields and the typed
// values remain for another try. After a successful save the list is rebuilt before the fields are
// read back from the register.
void GetPrac::save() {
  if (reg_.mode() == EmployeeRegister::Mode::browsing || !typed_dates_valid()) return;
  if (reg_.save(typed()) != EmployeeRegister::SaveResult::saved) return;  // the typed values stay
  set_mode(EmployeeRegister::Mode::browsing);
  build_grid();
  reload();
  view_->setFocus();
}

// Acts on the current record and is available during an edit too; the return to browsing and the
// reload then drop the values typed so far.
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
  // A print the user cancelled is not an error and gets no message.
  if (!s.ok() && s.cond() != Cond::cancelled)
    prompts_.message("Nie udało się wydrukować listy pracowników: " + s.detail(), kTitleRefusal, kAutoCloseMs);
  build_grid();
  reload();
}

// With no current employee the window stays open and glob_ktr is untouched. "Koniec" goes to
// reject() and does not write it either, so a caller that zeroes glob_ktr beforehand can tell a
// choice from a cancelled window.
void GetPrac::choose() {
  const std::optional<Employee> e = reg_.current_employee();
  if (!e) return;
  st_.glob_ktr = e->kod;
  accept();
}

// Refuses before the window is built when the register is not open. There is no return value, so
// the caller reads st.glob_ktr afterwards. exec() blocks until the window closes, whichever typ
// was given.
void get_prac(int typ, data::TableAccess& ta, ProgramState& st, Prompts& prompts, QWidget* parent) {
  if (!lending::employee_register_open(ta)) {
    prompts.message(lending::kMsgNoEmployeeRegister, kTitleRefusal, kAutoCloseMs, Icon::exclamation);
    return;
  }
  GetPrac w(typ, ta, st, prompts, parent);
  w.exec();
}

}  // namespace irv
