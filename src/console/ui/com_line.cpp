/*
 * Runs a modal dialog that turns each typed line into an immediate answer or a job advanced by a
 * timer. showEvent() queues ask_password(), and execute() ignores input until that has set
 * confirmed_. A job from the interpreter is kept in job_, and pump_ calls step_job() until the job
 * is done, Esc stops it or the window closes; all three end in finish_job(). A non-null job_ is
 * the sign that a command is running.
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
#include <QTimer>
#include <QVBoxLayout>

#include "console/ui/tak_nie.h"
#include "ui/keyboard.h"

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

  auto* label = new QLabel(QStringLiteral("&Polecenie (HELP pokazuje listę poleceń):"), this);
  field_ = new QComboBox(this);
  field_->setObjectName(QStringLiteral("command"));
  field_->setEditable(true);
  field_->setInsertPolicy(QComboBox::NoInsert);  // the list holds the commands run, added by execute()
  field_->setFont(fixed);
  field_->setMaxVisibleItems(20);
  label->setBuddy(field_);
  connect(field_->lineEdit(), &QLineEdit::returnPressed, this, &ComLine::execute);

  log_ = new QPlainTextEdit(this);
  log_->setObjectName(QStringLiteral("log"));
  log_->setReadOnly(true);
  log_->setFont(fixed);
  log_->setLineWrapMode(QPlainTextEdit::NoWrap);
  log_->setMaximumBlockCount(250000);

  run_ = new QPushButton(QStringLiteral("&Wykonaj"), this);
  end_ = new QPushButton(QStringLiteral("&Koniec"), this);
  for (QPushButton* b : {run_, end_}) {
    // Enter belongs to the command field.
    b->setAutoDefault(false);
    // QDialog clicks its default button on Enter, so with one set, Enter in the field would press
    // a button besides running the command.
    b->setDefault(false);
  }
  connect(run_, &QPushButton::clicked, this, &ComLine::execute);
  connect(end_, &QPushButton::clicked, this, &QDialog::reject);

  pump_ = new QTimer(this);
  // With interval 0 the timer fires whenever the event loop has handled what is waiting, so keys
  // and repainting get their turn between steps.
  pump_->setInterval(0);
  connect(pump_, &QTimer::timeout, this, &ComLine::step_job);

  auto* line = new QHBoxLayout;
  line->addWidget(field_, 1);
  line->addWidget(run_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(new QLabel(QStringLiteral("Esc przerywa wykonywane polecenie albo zamyka okno."), this));
  buttons->addStretch();
  buttons->addWidget(end_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addLayout(line);
  layout->addWidget(log_, 1);
  layout->addLayout(buttons);
  ui::set_tab_chain({field_, run_, log_, end_});
  resize(960, 600);
  // Needs the size set above: at 960 x 600 rect().center() is (479, 299), so a 1920 x 1040 area
  // starting at (0, 0) puts the corner at (480, 220).
  if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  field_->setFocus();
}

ComLine::~ComLine() = default;

// Works once. The flag is set before the prompt opens, because the prompt's own event loop may
// deliver the call queued by showEvent().
void ComLine::ask_password() {
  if (asked_) return;
  asked_ = true;
  if (hooks_.close_all) hooks_.close_all();
  confirmed_ = hooks_.ask_password ? hooks_.ask_password()
                                   : tak_nie(QStringLiteral("Obsługa wiersza polecenia"), st_, prompts_, this);
  if (!confirmed_) {
    // Not confirmed: the window goes as soon as it is active again.
    if (isActiveWindow()) QTimer::singleShot(0, this, [this] { reject(); });
    return;
  }
  field_->setFocus();
}

void ComLine::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Queued, so that the prompt's nested event loop starts after this window has finished showing.
  if (!asked_) QTimer::singleShot(0, this, &ComLine::ask_password);
}

// Completes a refusal that came while another window was active: the next activation closes this
// one.
void ComLine::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && asked_ && !confirmed_ && isActiveWindow())
    QTimer::singleShot(0, this, [this] { reject(); });
}

void ComLine::keyPressEvent(QKeyEvent* e) {
  // Returning here keeps Esc from QDialog, which would close the window; a second Esc then does.
  if (e->key() == Qt::Key_Escape && job_) {
    std::vector<std::string> lines;
    job_->stop(lines);
    append(lines);
    finish_job();
    return;
  }
  QDialog::keyPressEvent(e);
}

// The job is stopped and its timer halted before the tables close, so no step can run on closed
// tables. Its last lines are dropped, since the log is going too.
void ComLine::done(int r) {
  if (job_) {
    std::vector<std::string> lines;
    job_->stop(lines);
    finish_job();
  }
  if (hooks_.close_all) hooks_.close_all();
  QDialog::done(r);
}

void ComLine::execute() {
  // Disabling the button does not block Enter in the field, so a running job has to be checked
  // here.
  if (!confirmed_ || job_) return;
  const QString text = field_->currentText().trimmed();
  if (text.isEmpty()) {
    field_->setFocus();
    return;
  }
  log_->appendPlainText(text);
  std::vector<std::string> lines;
  job_ = cli_.start(text.toStdString(), lines);
  append(lines);
  history_.append(text);
  // The list is rebuilt from history_, repeated commands included. Filling an empty combo box
  // selects its first item, hence the index and text are reset afterwards.
  field_->clear();
  field_->addItems(history_);
  field_->setCurrentIndex(-1);
  field_->setEditText(QString());
  field_->setFocus();
  if (job_) {
    run_->setEnabled(false);
    pump_->start();
  }
}

// One timer tick: a job over 1000 records takes about three, of 400, 400 and 200.
void ComLine::step_job() {
  if (!job_) return;
  std::vector<std::string> lines;
  const bool finished = job_->step(lines, kStepBudget);
  append(lines);
  if (finished) finish_job();
}

// Destroys the job, so callers collect its last lines first.
void ComLine::finish_job() {
  pump_->stop();
  job_.reset();
  run_->setEnabled(true);
  field_->setFocus();
}

void ComLine::append(const std::vector<std::string>& lines) {
  // Appending an empty text would still add a blank line to the log.
  if (lines.empty()) return;
  QString block;
  for (const auto& l : lines) {
    if (!block.isEmpty()) block += QLatin1Char('\n');
    block += QString::fromStdString(l);
  }
  log_->appendPlainText(block);
}

void com_line(data::TableAccess& access, ProgramState& st, const Clock& clock, Prompts& prompts,
              const std::function<void()>& close_all, QWidget* parent) {
  if (close_all) close_all();
  {
    // The inner block destroys the window and its interpreter before the final closing of tables.
    // The empty second hook selects tak_nie() as the prompt.
    ComLine w(access, st, clock, prompts, ComLine::Hooks{close_all, {}}, parent);
    w.exec();
  }
  if (close_all) close_all();
}

}  // namespace irv
