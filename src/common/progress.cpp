/*
 * Thins out frequent progress updates before they reach their target, and formats progress as a
 * line of text.
 */
#include "common/progress.h"

namespace irv {

NoProgress& no_progress() {
  static NoProgress none;
  return none;
}

ThrottledProgress::ThrottledProgress(Progress& target, std::chrono::milliseconds interval)
    : target_(target), interval_(interval) {}

void ThrottledProgress::update(std::uint64_t done, std::uint64_t total, std::string_view text) {
  const auto now = std::chrono::steady_clock::now();
  const bool at_end = total != 0 && done >= total;
  // The first update passes whatever the clock says, and a changed text passes at once; a total of
  // 0 has no end to recognize.
  if (passed_any_ && !at_end && text == last_text_ && now - last_ < interval_) return;
  passed_any_ = true;
  last_ = now;
  if (text != last_text_) last_text_.assign(text);
  target_.update(done, total, text);
}

namespace {
std::string grouped(std::uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A space goes in where the digits left are a multiple of three: 45000 has three left at index
    // 2, giving "45 000".
    if (i != 0 && (digits.size() - i) % 3 == 0) out += ' ';
    out += digits[i];
  }
  return out;
}
}  // namespace

std::string progress_line(std::uint64_t done, std::uint64_t total, std::string_view text) {
  std::string line(text);
  line += ": " + grouped(done);
  if (total != 0) {
    // Division rounds down, so 999 of 1000 shows 99% and 100% appears only when done reaches
    // total.
    const std::uint64_t pct = done >= total ? 100 : done * 100 / total;
    line += " z " + grouped(total) + " (" + std::to_string(pct) + "%)";
  }
  return line;
}

}  // namespace irv
