/*
 * Collects the company lines, the office flag and two passwords, each typed twice, in a modal
 * dialog. A click on the save button leads through save_clicked to save, which reads the fields
 * and lets installation_problem judge them. A refusal shows the reason and leaves the dialog open
 * with its fields untouched; success clears the password fields, keeps the input in accepted_ and
 * closes the dialog. The caller then fetches the input once with take_input. Password copies held
 * in strings are overwritten on each of these paths as soon as they have served.
 */
#include "app/installation_window.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "common/codepage.h"
#include "common/program_state.h"
#include "ui/keyboard.h"
#include "ui/text.h"

namespace irv {
namespace {

// The limit of 40 characters holds for the special password; the constructor lowers it for the
// general one.
QLineEdit* password_field(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setEchoMode(QLineEdit::Password);
  e->setObjectName(QString::fromLatin1(name));
  e->setMaxLength(40);
  return e;
}

void wipe(std::string& s) {
  // Zeros go over the characters first, because clear() by itself only sets the length to zero and
  // leaves the old bytes in the buffer.
  std::fill(s.begin(), s.end(), '\0');
  s.clear();
}

}  // namespace

// Returns the text of the first rule broken, in the order of the fields, or an empty string when
// the input is acceptable. The second and third address lines and the office flag are not checked,
// so they may stay empty or unset.
std::string installation_problem(const InstallationInput& in, const std::string& general_again,
                                 const std::string& special_again) {
  // Trimmed for this test alone: a name of blanks is refused, but an accepted one keeps its outer
  // spaces. Passwords are not trimmed, so blanks count in them.
  if (trim(in.adr1).empty()) return "Podaj nazwę firmy (pierwszy wiersz danych adresowych).";
  if (in.general_password.empty()) return "Hasło ogólne nie może być puste.";
  // size() would count bytes: "żółw" has four letters but takes seven bytes in UTF-8.
  if (utf8_length(in.general_password) != kGeneralPasswordLength)
    return "Hasło ogólne musi mieć dokładnie " + std::to_string(kGeneralPasswordLength) + " znaki.";
  if (in.general_password != general_again) return "Hasło ogólne wpisane za drugim razem jest inne niż za pierwszym.";
  if (in.special_password.empty()) return "Hasło specjalne nie może być puste.";
  if (in.special_password != special_again)
    return "Hasło specjalne wpisane za drugim razem jest inne niż za pierwszym.";
  return {};
}

InstallationWindow::InstallationWindow(Prompts& prompts, QWidget* parent) : QDialog(parent), prompts_(prompts) {
  setObjectName(QStringLiteral("installation"));
  setWindowTitle(QStringLiteral("Instalacja programu ") + QString::fromUtf8(ap_name));
  setModal(true);

  auto* heading = new QLabel(QStringLiteral("Dane instalacji programu ") + QString::fromUtf8(ap_name), this);
  QFont f = heading->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.3);
  heading->setFont(f);
  auto* note = new QLabel(QStringLiteral("Podaj nazwę i adres firmy, która używa programu, oraz dwa hasła: "
                                         "hasło ogólne chroni narzędzia administratora, hasło specjalne "
                                         "chroni wiersz polecenia. Każde hasło wpisz dwa razy."),
                          this);
  note->setWordWrap(true);

  auto* form = new QFormLayout;
  const char* names[3] = {"adr1", "adr2", "adr3"};
  const QString labels[3] = {QStringLiteral("Nazwa firmy:"), QStringLiteral("Adres (wiersz 2):"),
                             QStringLiteral("Adres (wiersz 3):")};
  for (int i = 0; i < 3; ++i) {
    adr_[i] = new QLineEdit(this);
    adr_[i]->setObjectName(QString::fromLatin1(names[i]));
    adr_[i]->setMaxLength(200);
    adr_[i]->setMinimumWidth(360);
    form->addRow(labels[i], adr_[i]);
  }
  biuro_ = new QCheckBox(QStringLiteral("Biuro rachunkowe"), this);
  biuro_->setObjectName(QStringLiteral("biuro"));
  form->addRow(QString(), biuro_);
  general_[0] = password_field(this, "general1");
  general_[1] = password_field(this, "general2");
  // Replaces the limit set by password_field. It stops longer input only, so installation_problem
  // still has to catch shorter entries.
  for (QLineEdit* e : general_) e->setMaxLength(static_cast<int>(kGeneralPasswordLength));
  special_[0] = password_field(this, "special1");
  special_[1] = password_field(this, "special2");
  form->addRow(QStringLiteral("Hasło ogólne (4 znaki):"), general_[0]);
  form->addRow(QStringLiteral("Hasło ogólne (powtórz):"), general_[1]);
  form->addRow(QStringLiteral("Hasło specjalne:"), special_[0]);
  form->addRow(QStringLiteral("Hasło specjalne (powtórz):"), special_[1]);

  save_ = new QPushButton(QStringLiteral("Zapisz"), this);
  save_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("Rezygnacja"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(save_);
  buttons->addWidget(cancel_);

  auto* v = new QVBoxLayout(this);
  v->addWidget(heading);
  v->addWidget(note);
  v->addSpacing(6);
  v->addLayout(form);
  v->addSpacing(6);
  v->addLayout(buttons);

  // Enter confirms a field and moves on; on "Zapisz" it saves.
  ui::enter_moves_on(this);

  connect(save_, &QPushButton::clicked, this, &InstallationWindow::save_clicked);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  // The signal also comes from Esc and from closing the window, so those ways out clear the fields
  // as the cancel button does.
  connect(this, &QDialog::rejected, this, &InstallationWindow::clear_passwords);
}

// The click's own copy of the input is wiped at once; the accepted one stays for the caller.
void InstallationWindow::save_clicked() {
  std::optional<InstallationInput> in = save();
  if (in) {
    wipe(in->general_password);
    wipe(in->special_password);
  }
}

InstallationWindow::~InstallationWindow() {
  // The fields are child widgets, deleted by the base class after this body, so they can still be
  // used here.
  clear_passwords();
  // Holds a value only if the input was accepted and never taken.
  if (accepted_) {
    wipe(accepted_->general_password);
    wipe(accepted_->special_password);
  }
}

std::optional<InstallationInput> InstallationWindow::save() {
  InstallationInput in;
  in.adr1 = utf8_of(adr_[0]);
  in.adr2 = utf8_of(adr_[1]);
  in.adr3 = utf8_of(adr_[2]);
  in.biuro = biuro_->isChecked();
  in.general_password = utf8_of(general_[0]);
  in.special_password = utf8_of(special_[0]);
  std::string g2 = utf8_of(general_[1]);
  std::string s2 = utf8_of(special_[1]);
  const std::string problem = installation_problem(in, g2, s2);
  // The repeated passwords are needed for the comparison alone, so they go before the outcome is
  // looked at.
  wipe(g2);
  wipe(s2);
  if (!problem.empty()) {
    wipe(in.general_password);
    wipe(in.special_password);
    prompts_.message(problem, kTitleRefusal, kAutoCloseMs, Icon::exclamation);
    return std::nullopt;
  }
  // accept() does not emit rejected, so the clearing tied to that signal would not happen on this
  // path.
  clear_passwords();
  // Stored before accept(), so that code reacting to the dialog's acceptance already finds it.
  accepted_ = in;
  accept();
  return in;
}

std::optional<InstallationInput> InstallationWindow::take_input() {
  auto r = std::move(accepted_);
  // A moved-from optional still counts as holding a value; without the reset a second call would
  // return an input with emptied strings instead of nothing. From here on the caller owns the
  // passwords.
  accepted_.reset();
  return r;
}

void InstallationWindow::clear_passwords() {
  for (QLineEdit* e : {general_[0], general_[1], special_[0], special_[1]}) e->clear();
}

}  // namespace irv
