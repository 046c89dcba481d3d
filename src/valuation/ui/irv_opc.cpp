/*
 * Runs a modal settings window over one ProgramState shared with the caller. The constructor loads
 * the saved settings into that state, then builds the fields, the buttons and finally the signal
 * connections, in that order. Saving hands the field texts to save_irv_opc, may offer to create an
 * employee register, and reopens the register before the window closes. The year reset takes a
 * separate path: it holds a RunClaim while it settles leftovers and resets, and releases it before
 * reporting. Both paths end in accept(), so reset_done_ is what tells them apart.
 */
#include "valuation/ui/irv_opc.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

#include "common/codepage.h"
#include "common/helpers.h"
#include "common/paths.h"
#include "data/database.h"
#include "data/employee_table.h"
#include "ui/progress_dialog.h"
#include "ui/text.h"
#include "valuation/depreciation_run.h"
#include "valuation/period_files.h"
#include "valuation/period_settings.h"
#include "valuation/ui/run_messages.h"

namespace irv {
namespace {

// The index here is also the button's id in kind_group_ and its place in kinds_, so the order must
// stay in step with kind_option().
const char* const kKinds[3] = {"HEB", "PAQ", "KRX"};

// The pattern accepts zero digits, so a field can be left empty and the check is up to whoever
// reads it. The validator belongs to the field and is deleted with it.
QLineEdit* digits_field(int digits, QWidget* parent) {
  auto* f = new QLineEdit(parent);
  f->setMaxLength(digits);
  f->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(digits)), f));
  f->setMaximumWidth(60);
  return f;
}

}  // namespace

// Compares upper-cased names instead of asking for one fixed path, so "prac.dbf" is found on a
// case-sensitive file system too. An empty path means the current folder. A folder that is missing
// or cannot be listed sets `ec`, which ends the loop with "brak"; a directory bearing the table's
// name does not count.
std::string prac_dbf_state(const std::string& folder) {
  const std::string named = fun_pth(folder);
  const std::filesystem::path dir = fs_path(named.empty() ? std::string(".") : named);
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (upper_utf8(utf8_path(it->path().filename())) == data::table_file_name(data::prac::kName) &&
        it->is_regular_file(ec))
      return "ok";
  }
  return "brak";
}

IrvOpc::IrvOpc(data::TableAccess& ta, ProgramState& st, Prompts& prompts, QWidget* parent)
    : QDialog(parent), ta_(ta), st_(st), prompts_(prompts) {
  setModal(true);
  setWindowTitle(QStringLiteral("Parametry pracy systemu IRV"));
  // A file another station changed reaches this one here; a missing file keeps the values.
  Status loaded = load_irv_opc(ta_.folder(), st_);
  if (!loaded.ok() && loaded.cond() != Cond::not_found) show_failure(prompts_, loaded);
  // The widgets are made in the window's reading order, which Tab follows.
  build_parameters(build_pages());
  QLayout* buttons = build_buttons();
  auto* main = new QVBoxLayout(this);
  main->addWidget(pages_, 1);
  main->addLayout(buttons);
  connect_signals();

  // The folder text was set before textChanged was connected, so the state label has to be filled
  // once by hand.
  folder_changed();
  year_->setFocus();  // the working period is what this window is opened for
}

QWidget* IrvOpc::build_pages() {
  pages_ = new QTabWidget(this);
  auto* page1 = new QWidget(pages_);
  auto* page2 = new QWidget(pages_);
  pages_->addTab(page1, QStringLiteral("Parametry - 1"));
  pages_->addTab(page2, QStringLiteral("Parametry - 2"));
  return page1;
}

void IrvOpc::build_parameters(QWidget* page) {
  year_ = digits_field(4, page);
  month_ = digits_field(2, page);
  year_->setText(QString::number(st_.mm_rok));
  month_->setText(QString::number(st_.mm_miesiac));
  year_->setObjectName(QStringLiteral("rok"));
  month_->setObjectName(QStringLiteral("miesiac"));
  folder_ = new QLineEdit(utf8_to_qstring(st_.wyp_pth), page);
  folder_->setObjectName(QStringLiteral("wyp_pth"));
  folder_state_ = new QLabel(page);
  // Keeps the three buttons exclusive and maps the checked one back to its kKinds index.
  kind_group_ = new QButtonGroup(this);
  auto* kinds_row = new QHBoxLayout;
  for (int i = 0; i < 3; ++i) {
    kinds_[i] = new QRadioButton(QString::fromLatin1(kKinds[i]), page);
    kind_group_->addButton(kinds_[i], i);
    kinds_row->addWidget(kinds_[i]);
    // A stored type that matches none of the three leaves every button unchecked, and
    // chosen_kind() then answers an empty string.
    if (st_.wyp_typ == kKinds[i]) kinds_[i]->setChecked(true);
  }
  kinds_row->addStretch();

  auto* month_row = new QHBoxLayout;
  month_row->addWidget(new QLabel(QStringLiteral("- rok"), page));
  month_row->addWidget(year_);
  month_row->addWidget(new QLabel(QStringLiteral("- miesiąc"), page));
  month_row->addWidget(month_);
  month_row->addStretch();
  auto* folder_row = new QHBoxLayout;
  folder_row->addWidget(folder_, 1);
  folder_row->addWidget(folder_state_);

  auto* form = new QFormLayout(page);
  form->addRow(QStringLiteral("Aktywny miesiąc"), month_row);
  form->addRow(QStringLiteral("Położenie kartoteki pracowników"), folder_row);
  form->addRow(QStringLiteral("Typ kartoteki pracowników"), kinds_row);
}

// Must run after build_parameters, because the tab chain starts from kinds_[2].
QLayout* IrvOpc::build_buttons() {
  save_ = new QPushButton(QStringLiteral("Zapisz"), this);
  cancel_ = new QPushButton(QStringLiteral("Rezygnacja"), this);
  reset_ = new QPushButton(utf8_to_qstring(year_reset_caption(st_)), this);
  // An auto-default button in a dialog becomes the default one when it gets the focus; switching
  // this off keeps Enter tied to save_.
  for (QPushButton* b : {save_, cancel_, reset_}) b->setAutoDefault(false);
  // Enter in a field saves; the year reset is never pressed by an Enter meant for a field.
  save_->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(reset_);
  buttons->addStretch();
  buttons->addWidget(save_);
  buttons->addWidget(cancel_);
  // The buttons are created as save, cancel, reset but laid out with the reset first. The chain
  // makes Tab follow the layout: last kind, reset, save, cancel.
  QWidget::setTabOrder(kinds_[2], reset_);
  QWidget::setTabOrder(reset_, save_);
  QWidget::setTabOrder(save_, cancel_);
  return buttons;
}

void IrvOpc::connect_signals() {
  connect(folder_, &QLineEdit::textChanged, this, [this] { folder_changed(); });
  connect(save_, &QPushButton::clicked, this, [this] { save(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
  connect(reset_, &QPushButton::clicked, this, [this] { reset_year(); });
}

// Looks into the folder again at each edit, so the label also follows half-typed paths.
void IrvOpc::folder_changed() { folder_state_->setText(utf8_to_qstring(prac_dbf_state(utf8_of(folder_)))); }

// checkedId() is -1 while no button is checked, which gives the empty string.
std::string IrvOpc::chosen_kind() const {
  const int id = kind_group_->checkedId();
  return id >= 0 && id < 3 ? kKinds[id] : "";
}

// Two separate results come back: `refused` holds the text of a rejected value, `io` the outcome
// of the file work. Either one leaves the window open with the typed values, so the user can
// correct them and try again.
void IrvOpc::save() {
  // Empty fields count as 0, which the save refuses with its message.
  const int year = year_->text().toInt();
  const int month = month_->text().toInt();
  Status io;
  std::optional<std::string> refused =
      save_irv_opc(ta_.folder(), st_, month, year, utf8_of(folder_), chosen_kind(), io);
  if (refused) {
    prompts_.message(*refused, kTitleRefusal, kAutoCloseMs, Icon::exclamation);
    return;
  }
  if (!io.ok()) {
    show_failure(prompts_, io);
    return;
  }
  // Comes before the register is opened, so that a database created here is already in place for
  // open_prac().
  offer_employee_db();
  // The employee register follows the settings at once.
  ta_.open_prac();
  accept();
}

// Asks only when a type is chosen, a folder is named and no table was found in it. The settings
// are already saved by now, so declining or failing here does not undo them.
void IrvOpc::offer_employee_db() {
  const std::string kind = chosen_kind();
  const std::string named = trim(utf8_of(folder_));
  if (kind.empty() || named.empty() || prac_dbf_state(named) == "ok") return;
  const std::string dir = data::employee_db_folder(ta_.folder(), named);
  if (!prompts_.question("W folderze \"" + named +
                             "\" nie ma kartoteki pracowników.\rCzy założyć tam nową, pustą "
                             "kartotekę pracowników typu " +
                             kind + "?",
                         "Kartoteka pracowników", false))
    return;
  // An existing folder is no error for create_directories. `ec` is not examined: the status of
  // create_employee_db decides which message the user gets.
  std::error_code ec;
  std::filesystem::create_directories(fs_path(dir), ec);
  const Status s = data::create_employee_db(dir, kind);
  if (s.ok())
    prompts_.message("Założono pustą kartotekę pracowników w folderze \"" + named + "\".", kTitleDone, kAutoCloseMs);
  else
    prompts_.message(
        "Nie udało się założyć kartoteki pracowników: " + (s.detail().empty() ? s.to_string() : s.detail()),
        kTitleRefusal, kAutoCloseMs, Icon::exclamation);
}

// The claim is taken only after the user agrees, so nothing is held while the first question
// waits. Each later exit releases it explicitly, before any closing report is shown, so an open
// message does not keep it.
void IrvOpc::reset_year() {
  // The reset deletes the year's write-offs: Enter answers "Nie".
  if (!prompts_.question(kQuestionYearReset, year_reset_question_title(st_), false)) return;
  RunClaim claim;
  Status s = claim.acquire(ta_.folder());
  if (!s.ok()) {
    // A locked claim gets its own busy message; other failures go through the general one.
    if (s.cond() == Cond::locked)
      prompts_.message(kMsgRunBusy, kTitleRefusal, kAutoCloseMs, Icon::exclamation);
    else
      show_failure(prompts_, s);
    return;
  }
  RunTables t = run_tables(ta_);
  RunReport report;
  // What an operation of the run cut short left is settled before the reset.
  s = settle_run(t, claim, ta_.folder(), st_, report);
  // A preparation journal that cannot be read: its way out, after the user's consent.
  if (!offer_preparation_way_out(t, claim, ta_.folder(), st_, prompts_, s, report)) {
    // No message here: the helper answers false only after it has told the user itself.
    claim.release();
    return;
  }
  // The reset goes ahead only from a fully settled state. A settling that failed or ended in
  // another outcome is reported and the cards are not reset.
  if (!s.ok() || report.outcome != RunReport::Outcome::done) {
    claim.release();
    show_run_report(prompts_, s, report);
    return;
  }
  if (!report.message.empty()) prompts_.message(report.message, kTitleDone, kAutoCloseMs);
  {
    // The reset is never stopped half way: the dialog has no cancel.
    ui::DialogProgress progress(this, QStringLiteral("Zerowanie roku"), false);
    // The report is reused, so what settling had to say is shown before this call. The enclosing
    // block destroys the progress dialog before the result is reported.
    s = reset_year_on_tables(t, claim, ta_.folder(), st_, report, {}, progress);
  }
  claim.release();
  // An unsuccessful reset leaves the window open and reset_done_ false, so the caller does not act
  // as if the year had changed.
  if (!show_run_report(prompts_, s, report)) return;
  reset_done_ = true;
  accept();
}

// The inner block destroys the window before `on_closed` runs, which is why the answer is copied
// out first. The result of exec() cannot serve as the answer, since a plain save accepts the
// dialog as well.
bool irv_opc(data::TableAccess& ta, ProgramState& st, Prompts& prompts, QWidget* parent,
             const std::function<void()>& on_closed) {
  bool reset = false;
  {
    IrvOpc window(ta, st, prompts, parent);
    window.exec();
    reset = window.year_was_reset();
  }
  if (on_closed) on_closed();
  return reset;
}

}  // namespace irv
