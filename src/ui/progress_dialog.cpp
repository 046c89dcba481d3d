#include "ui/progress_dialog.h"

#include <QApplication>
#include <QCursor>
#include <QProgressDialog>

#include "ui/text.h"

namespace irv::ui {

namespace {
// Ticks of the bar; the work's own counts may be far above what an int holds.
constexpr int kSteps = 1000;
// Repainting more often than this only slows the work down.
constexpr std::chrono::milliseconds kPaintInterval(50);
}  // namespace

DialogProgress::DialogProgress(QWidget* parent, const QString& title, bool cancellable)
    : dialog_(std::make_unique<QProgressDialog>(parent)), cancellable_(cancellable) {
  dialog_->setWindowTitle(title);
  // Wide enough for its title and for the longer texts of the maintenance ("BAZA baza3 - budowa
  // indeksu", "    1.  BAZA - reindeksacja pliku") without the window changing size as they come.
  dialog_->setMinimumWidth(440);
  dialog_->setWindowModality(Qt::WindowModal);
  dialog_->setMinimumDuration(500);
  dialog_->setAutoClose(false);
  dialog_->setAutoReset(false);
  dialog_->setRange(0, kSteps);
  dialog_->setValue(0);
  if (cancellable) {
    dialog_->setCancelButtonText(QStringLiteral("&Przerwij"));
  } else {
    dialog_->setCancelButton(nullptr);
  }
  QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  cursor_set_ = true;
}

DialogProgress::~DialogProgress() { finish(); }

void DialogProgress::update(std::uint64_t done, std::uint64_t total, std::string_view text) {
  if (!dialog_) return;
  const auto now = std::chrono::steady_clock::now();
  const bool at_end = total != 0 && done >= total;
  if (!at_end && now - last_paint_ < kPaintInterval) return;
  last_paint_ = now;
  dialog_->setLabelText(utf8_to_qstring(text) + (total == 0 ? QStringLiteral(": %1").arg(done) : QString()));
  if (total == 0) {
    dialog_->setRange(0, 0);  // a moving bar without an end
  } else {
    if (dialog_->maximum() == 0) dialog_->setRange(0, kSteps);
    const std::uint64_t step = done >= total ? kSteps : done * kSteps / total;
    dialog_->setValue(static_cast<int>(step));
  }
  // Until the window is up, nothing may reach the window that started the work; once it is up,
  // its modality keeps the rest away and its button can be pressed.
  QApplication::processEvents(dialog_->isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
  if (dialog_->wasCanceled()) cancelled_ = true;
}

void DialogProgress::finish() {
  if (dialog_) {
    cancelled_ = cancelled_ || dialog_->wasCanceled();
    dialog_->hide();
    dialog_.reset();
  }
  if (cursor_set_) {
    QApplication::restoreOverrideCursor();
    cursor_set_ = false;
  }
}

ProgressFactory dialog_progress_factory(QWidget* parent) {
  return [parent](std::string_view title, bool cancellable) -> std::unique_ptr<Progress> {
    QWidget* owner = parent;
    if (owner == nullptr) owner = QApplication::activeModalWidget();
    if (owner == nullptr) owner = QApplication::activeWindow();
    return std::make_unique<DialogProgress>(owner, utf8_to_qstring(title), cancellable);
  };
}

// Work that cannot stop cleanly is never told to, whatever closed the window.
bool DialogProgress::cancel_requested() const {
  return cancellable_ && (cancelled_ || (dialog_ && dialog_->wasCanceled()));
}

}  // namespace irv::ui
