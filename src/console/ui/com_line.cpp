/*
 * Drives the command window from its first showing to its closing. Showing it queues the password
 * question, and execute() does nothing until that is answered with yes. A command's text then goes
 * to the interpreter; if a job comes back, job_ holds it and the timer pump_ calls step_job()
 * until the job is done, Esc stops it or the window closes. job_ is also the busy flag: while it
 * is set, no other command starts. completion_ and completion_typed_ carry a walk through the
 * history from one Ctrl+Space to the next.
 */
#include "console/ui/com_line.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include "console/ui/tak_nie.h"
#include "ui/keyboard.h"
#include "ui/text.h"

namespace irv {
namespace {

// Records a step of a long command goes over before the window takes its events again.
constexpr int kStepBudget = 400;

}  // namespace

ComLine::ComLine(data::TableAccess& access, ProgramState& st, const Clock& clock, Prompts& prompts, Hooks hooks,
                 QWidget* parent)
    : QDialog(parent), st_(st), prompts_(prompts), hooks_(std::move(hooks)), cli_(access, st, clock) {
  setWindowTitle(QStringLiteral("Wiersz poleceń"));
  setModal(true);
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  QLabel* label = build_field(fixed);
  build_log(fixed);
  build_buttons();
  auto* line = new QHBoxLayout;
  line->addWidget(field_, 1);
  line->addWidget(run_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(new QLabel(
      QStringLiteral("Ctrl+Spacja dopełnia polecenie jednym z już wykonanych. Esc przerywa wykonywane polecenie "
                     "albo zamyka okno."),
      this));
  buttons->addStretch();
  buttons->addWidget(end_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addLayout(line);
  layout->addWidget(log_, 1);
  layout->addLayout(buttons);
  ui::set_tab_chain({field_, run_, log_, end_});
  // Comes after the three builders, because it dereferences field_, run_ and end_, which are null
  // until then.
  connect_signals();
  // Sized before the move, which subtracts the window's own centre, here (479, 299), from the
  // screen's.
  resize(960, 600);
  if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  field_->setFocus();
}

QLabel* ComLine::build_field(const QFont& fixed) {
  auto* label = new QLabel(QStringLiteral("&Polecenie (HELP pokazuje listę poleceń):"), this);
  field_ = new QComboBox(this);
  field_->setObjectName(QStringLiteral("command"));
  field_->setEditable(true);
  field_->setInsertPolicy(QComboBox::NoInsert);  // the list holds the commands run, added by execute()
  field_->setFont(fixed);
  field_->setMaxVisibleItems(20);
  // No completion while typing: an inline completion would make Enter run an earlier, longer
  // command (DELETE completed to DELETE NEXT 3), and the field's own matching of a finished text
  // against its list would put a command of other letter case in place of the typed one.
  field_->setCompleter(nullptr);
  label->setBuddy(field_);
  return label;
}

void ComLine::build_log(const QFont& fixed) {
  log_ = new QPlainTextEdit(this);
  log_->setObjectName(QStringLiteral("log"));
  log_->setReadOnly(true);
  log_->setFont(fixed);
  log_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Past this many lines the log drops its oldest ones, so a long listing cannot grow it without
  // end.
  log_->setMaximumBlockCount(250000);
}

void ComLine::build_buttons() {
  run_ = new QPushButton(QStringLiteral("&Wykonaj"), this);
  end_ = new QPushButton(QStringLiteral("&Koniec"), this);
  // Push buttons in a QDialog are auto-default, so Enter in the field could also click one:
  // "Koniec" would close the window, "Wykonaj" would call execute() a second time.
  for (QPushButton* b : {run_, end_}) {
    // Enter belongs to the command field.
    b->setAutoDefault(false);
    b->setDefault(false);
  }
}

void ComLine::connect_signals() {
  connect(field_->lineEdit(), &QLineEdit::returnPressed, this, &ComLine::execute);
  // textEdited comes from the user's typing and not from setText(), so the text complete_command()
  // puts in does not end its own walk.
  connect(field_->lineEdit(), &QLineEdit::textEdited, this, [this] { completion_ = console::CommandHistory::npos; });
  auto* complete = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Space), field_);
  complete->setContext(Qt::WidgetWithChildrenShortcut);
  connect(complete, &QShortcut::activated, this, &ComLine::complete_command);
  connect(run_, &QPushButton::clicked, this, &ComLine::execute);
  connect(end_, &QPushButton::clicked, this, &QDialog::reject);
  // Runs a job over records a step at a time from the event loop.
  pump_ = new QTimer(this);
  // Zero interval: a tick comes once the waiting events are handled, which lets Esc in between two
  // steps.
  pump_->setInterval(0);
  connect(pump_, &QTimer::timeout, this, &ComLine::step_job);
}

ComLine::~ComLine() = default;

// The state leaves not_asked before the prompt opens, because the prompt runs its own event loop
// and a second queued call may arrive there; it returns at once.
void ComLine::ask_password() {
  if (password_ != Password::not_asked) return;
  password_ = Password::asking;
  if (hooks_.close_all) hooks_.close_all();
  const bool given = hooks_.ask_password ? hooks_.ask_password()
                                         : tak_nie(QStringLiteral("Obsługa wiersza polecenia"), st_, prompts_, this);
  password_ = given ? Password::given : Password::refused;
  // An already active window may get no further activation event, so the closing is requested
  // here; otherwise changeEvent() requests it.
  if (!given) {
    // Not confirmed: the window goes as soon as it is active again.
    if (isActiveWindow()) close_refused();
    return;
  }
  field_->setFocus();
}

void ComLine::close_refused() {
  QTimer::singleShot(0, this, [this] {
    if (password_ == Password::refused) reject();
  });
}

void ComLine::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Queued, so that the prompt opens after the show event has finished and not inside it.
  if (password_ == Password::not_asked) QTimer::singleShot(0, this, &ComLine::ask_password);
}

void ComLine::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && password_ == Password::refused && isActiveWindow()) close_refused();
}

void ComLine::keyPressEvent(QKeyEvent* e) {
  // Returns without calling the base class, whose Esc would close the window along with the job.
  if (e->key() == Qt::Key_Escape && job_) {
    std::vector<std::string> lines;
    job_->stop(lines);
    append(lines);
    finish_job();
    return;
  }
  QDialog::keyPressEvent(e);
}

// Reached through reject() from "Koniec", Esc and the title bar alike. The job is stopped and
// destroyed before the tables are closed, so no step can run on closed tables.
void ComLine::done(int r) {
  if (job_) {
    std::vector<std::string> lines;
    job_->stop(lines);
    finish_job();
  }
  if (hooks_.close_all) hooks_.close_all();
  QDialog::done(r);
}

QStringList ComLine::history() const {
  QStringList out;
  for (const std::string& c : history_.commands()) out.append(utf8_to_qstring(c));
  return out;
}

void ComLine::execute() {
  // Disabling run_ does not cover Enter in the field, so a running job is checked for here too.
  if (!confirmed() || job_) return;
  const QString text = field_->lineEdit()->text().trimmed();
  if (text.isEmpty()) {
    field_->setFocus();
    return;
  }
  log_->appendPlainText(text);
  std::vector<std::string> lines;
  job_ = cli_.start(qstring_to_utf8(text), lines);
  append(lines);
  history_.add(qstring_to_utf8(text));
  completion_ = console::CommandHistory::npos;
  field_->clear();
  field_->addItems(history());
  // Filling an emptied combo box selects its first item and shows it; without this line and the
  // next, another Enter would run that old command.
  field_->setCurrentIndex(-1);
  field_->setEditText(QString());
  field_->setFocus();
  if (job_) {
    run_->setEnabled(false);
    pump_->start();
  }
}

// Example: after DELETE, DELETE NEXT 3 and LIST, the text DEL is searched from 3 and gives index
// 1. Pressed again, the field still equals command 1, so DEL, not the completed text, is searched
// from 1 and gives index 0.
void ComLine::complete_command() {
  QLineEdit* line = field_->lineEdit();
  const auto& commands = history_.commands();
  // Again at once (the field still shows the last completion): the next older command.
  const bool again = completion_ < commands.size() && line->text() == utf8_to_qstring(commands[completion_]);
  if (!again) completion_typed_ = line->text();
  const std::size_t i = history_.complete(qstring_to_utf8(completion_typed_), again ? completion_ : commands.size());
  // completion_ stays as it was, so pressing on past the oldest match keeps that match in the
  // field.
  if (i == console::CommandHistory::npos) return;
  completion_ = i;
  line->setText(utf8_to_qstring(commands[i]));
}

// One tick, one step: with a budget of 400, going over 1000 records takes about three ticks.
void ComLine::step_job() {
  if (!job_) return;
  std::vector<std::string> lines;
  const bool finished = job_->step(lines, kStepBudget);
  append(lines);
  if (finished) finish_job();
}

void ComLine::finish_job() {
  pump_->stop();
  job_.reset();
  run_->setEnabled(true);
  field_->setFocus();
}

void ComLine::append(const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  QString block;
  for (const auto& l : lines) {
    if (!block.isEmpty()) block += QLatin1Char('\n');
    block += utf8_to_qstring(l);
  }
  log_->appendPlainText(block);
}

void com_line(data::TableAccess& access, ProgramState& st, const Clock& clock, Prompts& prompts,
              const std::function<void()>& close_all, QWidget* parent) {
  if (close_all) close_all();
  {
    // The inner scope destroys the window, with its interpreter, before the last close_all. The
    // empty second hook selects the tak_nie prompt.
    ComLine w(access, st, clock, prompts, ComLine::Hooks{close_all, {}}, parent);
    w.exec();
  }
  if (close_all) close_all();
}

}  // namespace irv
