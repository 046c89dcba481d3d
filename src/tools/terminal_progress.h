// irvtool's progress line: rewritten in place on standard error while that is a terminal, and
// nothing at all when the output goes to a file or another program.
#pragma once

#include <ostream>
#include <string>

#include "common/progress.h"

namespace irv::tools {

class TerminalProgress final : public Progress {
 public:
  // Shown only when `err` is the process's standard error and that is a terminal.
  explicit TerminalProgress(std::ostream& err) : TerminalProgress(err, shown_on(err)) {}
  TerminalProgress(std::ostream& err, bool shown);
  ~TerminalProgress() override { finish(); }
  void update(std::uint64_t done, std::uint64_t total, std::string_view text) override;
  void finish() override;

  static bool shown_on(const std::ostream& err);

 private:
  std::ostream& err_;
  bool shown_;
  std::size_t width_ = 0;  // characters of the line on screen, to blank it out
};

}  // namespace irv::tools
