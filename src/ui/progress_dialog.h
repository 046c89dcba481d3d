// The program's window for long work: a progress bar that appears when the work lasts longer than
// a moment, a busy cursor for the whole time, and a "Przerwij" button only where stopping half way
// leaves the data as it was. The work runs in the event loop's thread; each update lets the window
// repaint, so the program never looks hung.
#pragma once

#include <QString>

#include <chrono>
#include <memory>

#include "common/progress.h"

class QProgressDialog;
class QWidget;

namespace irv::ui {

class DialogProgress final : public Progress {
 public:
  // `cancellable`: the work checks cancel_requested() and leaves the data whole when it stops.
  DialogProgress(QWidget* parent, const QString& title, bool cancellable);
  ~DialogProgress() override;
  DialogProgress(const DialogProgress&) = delete;
  DialogProgress& operator=(const DialogProgress&) = delete;

  void update(std::uint64_t done, std::uint64_t total, std::string_view text) override;
  void finish() override;
  bool cancel_requested() const override;

  // The dialog, for tests; null once finished.
  QProgressDialog* dialog() const { return dialog_.get(); }

 private:
  std::unique_ptr<QProgressDialog> dialog_;
  bool cancellable_ = false;
  bool cursor_set_ = false;
  bool cancelled_ = false;
  std::chrono::steady_clock::time_point last_paint_{};
};

// Makes a DialogProgress for work that a service starts itself; its window belongs to `parent`,
// or, when that is null, to the window active when the work begins.
ProgressFactory dialog_progress_factory(QWidget* parent = nullptr);

}  // namespace irv::ui
