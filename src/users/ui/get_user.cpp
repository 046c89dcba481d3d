#include "users/ui/get_user.h"
#include "ui/text.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace irv {

namespace {

QLineEdit* secret_entry(QWidget* parent, const char* name, int max_length) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setMaxLength(max_length);
  e->setEchoMode(QLineEdit::Password);
  // Code 42 is `*`; the login is masked with it just like the two passwords.
  e->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
  return e;
}

}  // namespace

GetUser::GetUser(LoginEnv env, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      login_(std::move(env)) {
  setWindowTitle(QString::fromUtf8(kLoginCaption) + QString::fromLatin1(glob_sys));
  setModal(true);
  // The widgets are made in the window's reading order, which Tab follows.
  QLayout* grid = build_fields();
  QLayout* buttons = build_buttons();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(name_label_);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  setMinimumWidth(340);
  connect_signals();
  show_opening_state();
}

QLayout* GetUser::build_fields() {
  login_entry_ = secret_entry(this, "login", static_cast<int>(kLoginLength));
  password_entry_ = secret_entry(this, "password", static_cast<int>(kPasswordMaxLength));
  repeat_entry_ = secret_entry(this, "repeat", static_cast<int>(kPasswordMaxLength));
  auto* login_label = new QLabel(QStringLiteral("Login"), this);
  auto* password_label = new QLabel(QStringLiteral("Hasło"), this);
  repeat_label_ = new QLabel(QStringLiteral("Powtórz hasło"), this);
  login_label->setBuddy(login_entry_);
  password_label->setBuddy(password_entry_);
  repeat_label_->setBuddy(repeat_entry_);
  name_label_ = new QLabel(QString::fromLatin1(kNameLabelDots), this);
  name_label_->setObjectName(QStringLiteral("name"));
  for (QLineEdit* e : {login_entry_, password_entry_, repeat_entry_}) e->installEventFilter(this);
  auto* grid = new QGridLayout;
  grid->addWidget(login_label, 0, 0);
  grid->addWidget(login_entry_, 0, 1);
  grid->addWidget(password_label, 1, 0);
  grid->addWidget(password_entry_, 1, 1);
  grid->addWidget(repeat_label_, 2, 0);
  grid->addWidget(repeat_entry_, 2, 1);
  return grid;
}

QLayout* GetUser::build_buttons() {
  confirm_ = new QPushButton(QStringLiteral("Zatwierdź..."), this);
  cancel_ = new QPushButton(QStringLiteral("Rezygnacja"), this);
  for (QPushButton* b : {confirm_, cancel_}) b->setDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(confirm_);
  buttons->addWidget(cancel_);
  return buttons;
}

void GetUser::connect_signals() {
  connect(login_entry_, &QLineEdit::textEdited, this, [this](const QString& text) {
    const QString up = text.toUpper();
    if (up == text) return;
    const int pos = login_entry_->cursorPosition();
    login_entry_->setText(up);
    login_entry_->setCursorPosition(pos);
  });
  connect(confirm_, &QPushButton::clicked, this, &GetUser::confirm);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void GetUser::show_opening_state() {
  repeat_label_->hide();
  repeat_entry_->hide();
  const LoginAnswer a = login_.open();
  login_entry_->setText(utf8_to_qstring(login_.prefilled_login()).toUpper());
  password_entry_->setText(utf8_to_qstring(login_.prefilled_pass()));
  repeat_entry_->setText(utf8_to_qstring(login_.prefilled_pass()));
  name_label_->setText(utf8_to_qstring(a.name_label));
  // A remembered login leaves only the password to confirm.
  (login_entry_->text().isEmpty() ? login_entry_ : password_entry_)->setFocus();
  if (a.step == LoginStep::no_user) {
    closed_at_opening_ = true;
    finished_ = true;
    login_.close();
  }
}

bool GetUser::eventFilter(QObject* watched, QEvent* event) {
  auto* entry = qobject_cast<QLineEdit*>(watched);
  if (entry == nullptr) return QDialog::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Backspace in an empty entry moves forward, as Enter does, not back.
    const bool backspace_in_empty = key->key() == Qt::Key_Backspace && entry->text().isEmpty();
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Enter in the last entry shown confirms the whole, elsewhere it moves on as Tab does.
    const bool last = entry == repeat_entry_ || (entry == password_entry_ && !repeat_entry_->isVisible());
    if (enter && last) {
      confirm_->click();
      // Returning true swallows the key, so the dialog does not act on the same Enter again.
      return true;
    }
    if (backspace_in_empty || enter) {
      focusNextChild();
      return true;
    }
  } else if (event->type() == QEvent::FocusOut && entry == login_entry_) {
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    // Another window taking the focus (a message box, the desktop) does not leave the entry.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) leave_login();
  }
  // A focus-out ends up here even after `leave_login`, so the entry still does its own handling of
  // it.
  return QDialog::eventFilter(watched, event);
}

// Texts and visibility are settled before the focus, because a repeat entry that is still hidden
// could not take it. An answer that closes the window returns before any focus is moved.
void GetUser::apply(const LoginAnswer& a) {
  if (!a.name_label.empty()) name_label_->setText(utf8_to_qstring(a.name_label));
  if (a.clear_entries) {
    login_entry_->clear();
    password_entry_->clear();
    repeat_entry_->clear();
  }
  if (a.clear_repeat) repeat_entry_->clear();
  if (a.show_repeat) {
    repeat_label_->show();
    repeat_entry_->show();
  }
  switch (a.step) {
    case LoginStep::accepted: accept(); return;
    case LoginStep::no_user: reject(); return;
    case LoginStep::stay: break;
  }
  busy_ = true;  // moving the focus from the login entry here is no leave either
  switch (a.focus) {
    case LoginFocus::login: login_entry_->setFocus(); break;
    case LoginFocus::password: password_entry_->setFocus(); break;
    case LoginFocus::repeat: repeat_entry_->setFocus(); break;
    case LoginFocus::unchanged: break;
  }
  busy_ = false;
}

void GetUser::leave_login() {
  if (finished_ || busy_) return;
  busy_ = true;
  const LoginAnswer a = login_.leave_login(utf8_of(login_entry_));
  // Released before `apply`, which raises the flag itself just around the focus change.
  busy_ = false;
  apply(a);
}

void GetUser::confirm() {
  // A confirm that arrives while another action is running is dropped, not queued.
  if (finished_ || busy_) return;
  busy_ = true;
  const LoginAnswer a = login_.confirm(utf8_of(login_entry_), utf8_of(password_entry_), utf8_of(repeat_entry_));
  busy_ = false;
  apply(a);
}

void GetUser::done(int r) {
  // Set first, so that focus events raised while the window closes no longer reach `login_`.
  finished_ = true;
  login_.close();
  // `r` gives way to the service's verdict, so the dialog code and `accepted_user()` agree however
  // the window is closed.
  QDialog::done(login_.accepted() ? QDialog::Accepted : QDialog::Rejected);
  (void)r;
}

bool get_user(ProgramState& st, data::TableAccess& access, Prompts& prompts, const Clock& clock, std::string_view,
              QWidget* parent, const DayFileLocations& day_files) {
  GetUser w(LoginEnv{st, access, prompts, clock, day_files}, parent);
  if (w.closed_at_opening()) return false;
  w.exec();
  return w.accepted_user();
}

}  // namespace irv
