/*
 * Keeps one line of progress on the terminal by returning to its start with '\r' and writing over
 * it. The width of the last line is remembered, so that a shorter one, or finish(), can blank out
 * the rest.
 */
#include "tools/terminal_progress.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <iostream>

#include "common/codepage.h"

namespace irv::tools {

TerminalProgress::TerminalProgress(std::ostream& err, bool shown) : err_(err), shown_(shown) {}

bool TerminalProgress::shown_on(const std::ostream& err) {
  if (&err != &std::cerr) return false;
#ifdef _WIN32
  return _isatty(2) != 0;
#else
  return ::isatty(STDERR_FILENO) == 1;
#endif
}

void TerminalProgress::update(std::uint64_t done, std::uint64_t total, std::string_view text) {
  if (!shown_) return;
  const std::string line = progress_line(done, total, text);
  const std::size_t w = utf8_length(line);
  err_ << '\r' << line;
  // After 30 characters, a line of 24 is followed by 6 spaces.
  if (w < width_) err_ << std::string(width_ - w, ' ');
  err_ << std::flush;
  width_ = w;
}

void TerminalProgress::finish() {
  // Zero width means nothing is on screen, so the destructor may call this again after an explicit
  // finish().
  if (!shown_ || width_ == 0) return;
  err_ << '\r' << std::string(width_, ' ') << '\r' << std::flush;
  width_ = 0;
}

}  // namespace irv::tools
