// Progress of long work (the registration of a month, the year closing, verification, re-indexing,
// repair, the DOS import, report lists, the demo register), told to whoever shows it: the status
// window or a progress dialog in the program, a line on a terminal in irvtool, a counter in tests.
// Work that can stop half way and leave the data as it was before also asks whether to stop.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace irv {

class Progress {
 public:
  virtual ~Progress() = default;
  // `done` units of `total` (0: the total is not known); `text` says what is being done. Called
  // often: an implementation that shows something decides itself how often it repaints.
  virtual void update(std::uint64_t done, std::uint64_t total, std::string_view text) = 0;
  // The work is over (whether it succeeded or not): whatever was shown goes away.
  virtual void finish() {}
  // True once the user has asked to stop. Only work that leaves the data whole when it stops
  // asks; the rest never offers a cancel.
  virtual bool cancel_requested() const { return false; }
};

// Shows nothing; the default of every service that takes a Progress.
class NoProgress final : public Progress {
 public:
  void update(std::uint64_t, std::uint64_t, std::string_view) override {}
};
NoProgress& no_progress();

// Passes an update on only when `interval` has gone by since the last one passed, when the text
// changes, or at the end of the work (done == total), so that a loop over 100 000 records can
// report every record without repainting 100 000 times.
class ThrottledProgress final : public Progress {
 public:
  explicit ThrottledProgress(Progress& target, std::chrono::milliseconds interval = std::chrono::milliseconds(100));
  void update(std::uint64_t done, std::uint64_t total, std::string_view text) override;
  void finish() override { target_.finish(); }
  bool cancel_requested() const override { return target_.cancel_requested(); }

 private:
  Progress& target_;
  std::chrono::milliseconds interval_;
  std::chrono::steady_clock::time_point last_{};
  std::string last_text_;
  bool passed_any_ = false;
};

// Passes every update on and never asks to stop, whatever the target says: for work that must
// run to its end once begun, handing its progress to parts that would stop when asked.
class UninterruptedProgress final : public Progress {
 public:
  explicit UninterruptedProgress(Progress& target) : target_(target) {}
  void update(std::uint64_t done, std::uint64_t total, std::string_view text) override {
    target_.update(done, total, text);
  }
  void finish() override { target_.finish(); }

 private:
  Progress& target_;
};

// Makes the progress of one long work, for services below the screens that start such work
// themselves (the repair started by the error handler, the maintenance after its questions).
// `cancellable`: the work stops cleanly when asked. The work ends the progress by dropping it.
using ProgressFactory = std::function<std::unique_ptr<Progress>(std::string_view title, bool cancellable)>;

// "Naliczanie odpisów: 45 000 z 100 000 (45%)"; without a total "…: 45 000".
std::string progress_line(std::uint64_t done, std::uint64_t total, std::string_view text);

}  // namespace irv
