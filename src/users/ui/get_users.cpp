#include "users/ui/get_users.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "common/codepage.h"
#include "common/installation.h"
#include "ui/fields.h"
#include "ui/grids.h"
#include "ui/keyboard.h"
#include "ui/text.h"
#include "users/admin_prompt.h"
#include "users/login_rules.h"
#include "users/ui/dr_kody.h"
#include "users/ui/kody_model.h"
#include "users/ui/krx_help.h"

namespace irv {

namespace {

constexpr int kCloseAfterFailureMs = 600;

QLineEdit* entry(QWidget* parent, const char* name, int max_length) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setMaxLength(max_length);
  return e;
}

// With `first_letter_only` the rest stays as typed: `nowak-maj` becomes `Nowak-maj`. Writing back
// with `setText` raises no `textEdited`, so the slot does not call itself; the cursor, which
// `setText` sends to the end, is put back.
void upper_as_typed(QLineEdit* e, bool first_letter_only) {
  QObject::connect(e, &QLineEdit::textEdited, e, [e, first_letter_only](const QString& text) {
    QString up = text;
    if (first_letter_only) {
      if (!up.isEmpty()) up[0] = up[0].toUpper();
    } else {
      up = text.toUpper();
    }
    if (up == text) return;
    const int pos = e->cursorPosition();
    e->setText(up);
    e->setCursorPosition(pos);
  });
}

}  // namespace

GetUsers::GetUsers(ProgramState& st, data::TableAccess& access, Prompts& prompts, std::string_view system,
                   QWidget* parent)
    : QDialog(parent), st_(st), prompts_(prompts), list_(access, prompts) {
  setWindowTitle(QString::fromUtf8(kUserListCaption) + utf8_to_qstring(system));
  opis_sys_ = trim(system).empty() ? std::string(glob_sys) : utf8_left(std::string(system), 3);
  setModal(true);
  // The widgets are made in the window's reading order, which Tab follows.
  QLayout* gate = build_gate();
  body_ = new QWidget(this);
  build_grid();
  QFormLayout* form = build_fields();
  QLayout* legend = build_legend();
  QLayout* panel_buttons = build_buttons();
  build_body(form, legend, panel_buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(gate);
  layout->addWidget(body_, 1);
  layout->addLayout(build_bottom());
  connect_signals();
  show_opening_state();
}

QLayout* GetUsers::build_gate() {
  gate_label_ = new QLabel(QStringLiteral("Podaj hasło ogólne i wciśnij Enter"), this);
  gate_entry_ = entry(this, "gate", 4);
  gate_entry_->setEchoMode(QLineEdit::Password);
  gate_entry_->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 35; }"));
  upper_as_typed(gate_entry_, false);
  gate_entry_->installEventFilter(this);
  auto* gate = new QHBoxLayout;
  gate->addWidget(gate_label_);
  gate->addWidget(gate_entry_);
  gate->addStretch();
  return gate;
}

void GetUsers::build_grid() {
  model_ = new KodyModel(this);
  view_ = make_grid(body_, model_);
  view_->horizontalHeader()->setStretchLastSection(true);
}

QFormLayout* GetUsers::build_fields() {
  kod_ = entry(body_, "kod", static_cast<int>(kLoginLength));
  imie_ = entry(body_, "imie", 12);
  nazwisko_ = entry(body_, "nazwisko", 25);
  acc_mod_ = entry(body_, "acc_mod", 15);
  kasa_ = entry(body_, "kasa", 2);
  nr_prac_ = entry(body_, "nr_prac", 4);
  info_ = entry(body_, "info", 200);
  folder_ = entry(body_, "folder", 200);
  folder_prt_ = entry(body_, "folder_prt", 200);
  upper_as_typed(kod_, false);
  upper_as_typed(acc_mod_, false);
  upper_as_typed(imie_, true);
  upper_as_typed(nazwisko_, true);
  // Wide enough for what they hold: a folder path reads whole up to 48 characters.
  for (auto [e, chars] : {std::pair{kod_, 6},
                          {imie_, 14},
                          {nazwisko_, 27},
                          {acc_mod_, 17},
                          {kasa_, 4},
                          {nr_prac_, 6},
                          {info_, 48},
                          {folder_, 48},
                          {folder_prt_, 48}})
    set_width_in_chars(e, chars);
  const QRegularExpression digits(QStringLiteral("[0-9]*"));
  kasa_->setValidator(new QRegularExpressionValidator(digits, kasa_));
  nr_prac_->setValidator(new QRegularExpressionValidator(digits, nr_prac_));

  name_label_ = new QLabel(body_);
  last_login_ = new QLabel(body_);
  password_label_ = new QLabel(body_);

  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  form->addRow(QStringLiteral("Identyfikator / login"), kod_);
  form->addRow(QStringLiteral("Imię"), imie_);
  form->addRow(QStringLiteral("Nazwisko"), nazwisko_);
  form->addRow(QStringLiteral("Status dostępu (uprawnienia)"), acc_mod_);
  form->addRow(QStringLiteral("Numer kasy (jeśli korzysta)"), kasa_);
  form->addRow(QStringLiteral("Nr.w kart.pracowników"), nr_prac_);
  form->addRow(QStringLiteral("Informacje dodatkowe (fiszka pracownika)"), info_);
  form->addRow(QStringLiteral("Folder bazowy"), folder_);
  form->addRow(QStringLiteral("Definicja drukarek"), folder_prt_);
  form->addRow(password_label_);
  return form;
}

QLayout* GetUsers::build_legend() {
  auto* legend = new QVBoxLayout;
  for (const char* t :
       {"A-administrator", "D-dyspozytor (kierownik)", "S-sprzedaż (doradca)", "Z-zakupy (magazynier)", "K-kasa",
        "B-bank", "M-mistrz", "R-recepcja", "U-uczeń", "G-gwarancje", "KL-zarządz.klientami", "(przykład: \"D,S,,Z\")"})
    legend->addWidget(new QLabel(QString::fromUtf8(t), body_));
  legend->addStretch();
  return legend;
}

QLayout* GetUsers::build_buttons() {
  add_ = new QPushButton(QStringLiteral("Dopisz nowego"), body_);
  edit_ = new QPushButton(QStringLiteral("Edytuj"), body_);
  save_ = new QPushButton(QStringLiteral("Zapisz do bazy"), body_);
  erase_ = new QPushButton(QStringLiteral("Usuń hasło"), body_);
  block_ = new QPushButton(QStringLiteral("BLOKADA"), body_);
  print_ = new QPushButton(QStringLiteral("Wydrukuj"), this);
  help_ = new QPushButton(QStringLiteral("?"), this);
  end_ = new QPushButton(QStringLiteral("Zakończ"), this);
  for (QPushButton* b : {add_, edit_, save_, erase_, block_, print_, help_, end_}) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  auto* panel_buttons = new QHBoxLayout;
  for (QPushButton* b : {add_, edit_, save_, erase_, block_}) panel_buttons->addWidget(b);
  panel_buttons->addStretch();
  return panel_buttons;
}

void GetUsers::build_body(QLayout* form, QLayout* legend, QLayout* panel_buttons) {
  auto* details = new QVBoxLayout;
  details->addWidget(name_label_);
  details->addWidget(last_login_);
  details->addLayout(form);
  auto* panel = new QHBoxLayout;
  panel->addLayout(details, 3);
  panel->addLayout(legend, 1);
  auto* body_layout = new QVBoxLayout(body_);
  body_layout->setContentsMargins(0, 0, 0, 0);
  body_layout->addWidget(view_, 1);
  body_layout->addLayout(panel);
  body_layout->addLayout(panel_buttons);
}

QLayout* GetUsers::build_bottom() {
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(print_);
  bottom->addWidget(help_);
  bottom->addWidget(end_);
  return bottom;
}

void GetUsers::connect_signals() {
  connect(view_, &QTableView::clicked, this, &GetUsers::show_row);
  connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& now, const QModelIndex&) { show_row(now); });
  // After the field's own upper-casing, so that the login is looked up as shown.
  connect(kod_, &QLineEdit::textEdited, this, &GetUsers::login_edited);
  connect(add_, &QPushButton::clicked, this, &GetUsers::add_user);
  connect(edit_, &QPushButton::clicked, this, &GetUsers::edit_user);
  connect(save_, &QPushButton::clicked, this, &GetUsers::save);
  connect(erase_, &QPushButton::clicked, this, &GetUsers::erase_password);
  connect(block_, &QPushButton::clicked, this, &GetUsers::block);
  connect(print_, &QPushButton::clicked, this, &GetUsers::print);
  connect(help_, &QPushButton::clicked, this, &GetUsers::help);
  connect(end_, &QPushButton::clicked, this, &QDialog::reject);
}

void GetUsers::show_opening_state() {
  body_->hide();
  print_->hide();
  gate_entry_->setFocus();
  // Enter confirms a field and moves on; the gate's entry takes its own.
  ui::enter_moves_on(this, {gate_entry_});

  if (!list_.open()) {
    QTimer::singleShot(kCloseAfterFailureMs, this, &QDialog::reject);
    return;
  }
  // The detail panel with nobody shown.
  set_all_read_only();
  UserFields none = empty_user_fields();
  show_fields(none);
  password_label_->clear();
  name_label_->clear();
  last_login_->clear();
  add_->setEnabled(true);
  for (QPushButton* b : {edit_, save_, erase_, block_}) b->setEnabled(false);
  rebuild_list();
}

GetUsers::~GetUsers() = default;

bool GetUsers::eventFilter(QObject* watched, QEvent* event) {
  if (watched == gate_entry_) {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        leave_gate();
        return true;
      }
    } else if (event->type() == QEvent::FocusOut) {
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      // Tab or a click elsewhere in the window counts as giving the password, just as Enter does;
      // a switch to another window does not.
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) leave_gate();
    }
  }
  return QDialog::eventFilter(watched, event);
}

void GetUsers::leave_gate() {
  if (gate_left_ || !isVisible()) return;
  // Raised before the rest, because hiding the entry or opening a message box shifts the focus and
  // could lead back here. Nothing below lowers it, so one window grants one attempt.
  gate_left_ = true;
  gate_entry_->setReadOnly(true);
  if (!list_.kody_open() || !check_general_password(st_, trim(utf8_of(gate_entry_)))) {
    reject();
    return;
  }
  unlocked_ = true;
  gate_label_->hide();
  gate_entry_->hide();
  body_->show();
  print_->show();
  // The whole window now: the list's columns and the fields at their widths.
  view_->resizeColumnsToContents();
  view_->setMinimumHeight(view_->verticalHeader()->defaultSectionSize() * 8);
  adjustSize();
  // Not the list: a list taking the focus makes its first row current, and nobody is shown yet.
  add_->setFocus();
}

void GetUsers::rebuild_list() {
  refreshing_ = true;
  model_->set_rows(list_.rows());
  const int row = model_->row_of(list_.current());
  if (row >= 0)
    view_->selectionModel()->setCurrentIndex(model_->index(row, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  refreshing_ = false;
}

void GetUsers::set_all_read_only() {
  for (QLineEdit* e : {kod_, imie_, nazwisko_, acc_mod_, kasa_, nr_prac_, info_, folder_, folder_prt_})
    e->setReadOnly(true);
}

// Lifts the read-only state and sets none, so the callers list what they open: `add_user` leaves
// `folder_prt_` out, `edit_user` includes it.
void GetUsers::set_editable(std::initializer_list<QLineEdit*> entries) {
  for (QLineEdit* e : entries) e->setReadOnly(false);
}

// Leaves `kod_` and `folder_prt_` alone. `login_edited` calls this while the login is being typed,
// and rewriting `kod_` then would throw the cursor to the end.
void GetUsers::show_details(const UserFields& f) {
  imie_->setText(utf8_to_qstring(f.imie));
  nazwisko_->setText(utf8_to_qstring(f.nazwisko));
  acc_mod_->setText(utf8_to_qstring(f.acc_mod));
  kasa_->setText(QString::number(f.kasa));
  nr_prac_->setText(QString::number(f.nr_prac));
  info_->setText(utf8_to_qstring(f.info));
  folder_->setText(utf8_to_qstring(f.folder));
}

void GetUsers::show_fields(const UserFields& f) {
  kod_->setText(utf8_to_qstring(f.kod));
  show_details(f);
  folder_prt_->setText(utf8_to_qstring(f.folder_prt));
}

void GetUsers::show_row(const QModelIndex& index) {
  if (refreshing_ || !index.isValid()) return;
  // The record number, not the row's place, identifies the user. Without a result the panel keeps
  // what it shows.
  const std::optional<UserFields> f = list_.select(model_->recno_at(index.row()));
  if (!f) return;
  name_label_->setText(utf8_to_qstring(user_display_name(f->imie, f->nazwisko)));
  last_login_->setText(utf8_to_qstring(irv::last_login_label(f->log_in)));
  show_fields(*f);
  password_label_->setText(f->has_password ? QStringLiteral("ma swoje hasło") : QStringLiteral("nie ma hasła"));
  erase_->setEnabled(f->has_password);
  // Back to viewing; anything typed but not saved has just been overwritten by the record's
  // values.
  set_all_read_only();
  for (QPushButton* b : {add_, edit_, block_}) b->setEnabled(true);
  save_->setEnabled(false);
}

void GetUsers::add_user() {
  set_editable({kod_, imie_, nazwisko_, acc_mod_, kasa_, info_, nr_prac_, folder_});
  show_fields(new_user_fields());
  add_->setEnabled(false);
  edit_->setEnabled(false);
  save_->setEnabled(true);
  // The later calls to `login_typed` and `save` pass no mode, so `list_` has to be told here that
  // a user is being added.
  list_.start_adding();
  kod_->setFocus();
}

void GetUsers::edit_user() {
  set_editable({kod_, imie_, nazwisko_, nr_prac_, acc_mod_, kasa_, info_, folder_, folder_prt_});
  add_->setEnabled(false);
  edit_->setEnabled(false);
  save_->setEnabled(true);
  list_.start_correcting();
  imie_->setFocus();
}

void GetUsers::login_edited(const QString& text) {
  if (kod_->isReadOnly()) return;
  // Asked anew at each edit: typing `AN` asks for `A`, then for `AN`. Whatever comes back replaces
  // the details shown, including those already typed.
  const std::optional<UserFields> f = list_.login_typed(qstring_to_utf8(text.toUpper()));
  UserFields shown;
  if (f) {
    shown = *f;
  } else {
    shown = empty_user_fields();
    // With no fields returned the details are blanked, except that `kasa` is shown as 1.
    shown.kasa = 1;
  }
  show_details(shown);
}

UserFields GetUsers::typed_fields() const {
  UserFields f;
  f.kod = utf8_of(kod_);
  f.imie = utf8_of(imie_);
  f.nazwisko = utf8_of(nazwisko_);
  f.acc_mod = utf8_of(acc_mod_);
  f.info = utf8_of(info_);
  f.folder = utf8_of(folder_);
  f.folder_prt = utf8_of(folder_prt_);
  // An empty entry converts to 0. `log_in` and `has_password` keep their defaults, as no entry
  // holds them.
  f.kasa = kasa_->text().toInt();
  f.nr_prac = nr_prac_->text().toInt();
  return f;
}

void GetUsers::save() {
  const UserFields f = typed_fields();
  // The panel returns to viewing before the outcome is known. After a refusal the entries are
  // therefore read-only and `save_` is off, and `edit_user` has to open them again.
  set_all_read_only();
  add_->setEnabled(true);
  edit_->setEnabled(true);
  save_->setEnabled(false);
  const UserList::SaveResult r = list_.save(f);
  if (r == UserList::SaveResult::refused) return;  // the typed values stay in sight
  rebuild_list();
  view_->setFocus();
}

void GetUsers::erase_password() {
  if (!list_.erase_password()) return;
  password_label_->setText(QStringLiteral("nie ma hasła"));
  erase_->setEnabled(false);
}

void GetUsers::block() {
  // `rebuild_list` does not refresh the panel, so the entry gets the new rights here.
  acc_mod_->setText(QString::fromLatin1(kBlockedRights.data(), static_cast<int>(kBlockedRights.size())));
  if (list_.block(utf8_of(kod_))) rebuild_list();
}

void GetUsers::print() {
  const Status s = print_dr_kody(list_.rows(), opis_sys_, st_.main_adr, this);
  // A print the user cancelled is no failure and brings no message.
  if (!s.ok() && s.cond() != Cond::cancelled)
    prompts_.message("Nie udało się wydrukować listy użytkowników: " + s.to_string(), kTitleRefusal, kAutoCloseMs,
                     Icon::exclamation);
}

void GetUsers::help() {
  if (help_window_) help_window_->close();
  // This needs a pointer that turns null by itself, since `WA_DeleteOnClose` destroys the window
  // when the user closes it; `delete` on null then does nothing. The old window goes first, so at
  // most one stays open.
  delete help_window_;
  help_window_ = new KrxHelp("HASLA", this);
  help_window_->setAttribute(Qt::WA_DeleteOnClose);
  help_window_->show();
}

void sys_kody(ProgramState& st, data::TableAccess& access, Prompts& prompts, std::string_view system, QWidget* parent) {
  if (!kody_file_exists(access.folder())) {
    prompts.message(kNoKodyText, "Folder roboczy: " + access.folder(), kNoKodyTimeoutMs, Icon::exclamation);
    return;
  }
  if (refuse_without_general_password(st, prompts)) return;
  GetUsers w(st, access, prompts, system, parent);
  w.exec();
}

}  // namespace irv
