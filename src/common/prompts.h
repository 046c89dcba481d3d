// The one way the program talks to its user: messages with a title and a self-closing timeout,
// Yes/No questions, and the non-blocking one-line status window. Screens get the Qt
// implementation (ui/qt_prompts.h); tests answer through a scripted one; irvtool writes to stderr.
#pragma once

#include <string>
#include <string_view>

#include "common/status.h"

namespace irv {

enum class Icon { none, information, question, exclamation, stop };

// Refusals are titled "Nic z tego..." and completed work "Gotowe..."; both close after 4 s.
inline constexpr int kAutoCloseMs = 4000;
inline constexpr const char* kTitleRefusal = "Nic z tego...";
inline constexpr const char* kTitleDone = "Gotowe...";

class Prompts {
 public:
  virtual ~Prompts() = default;
  // A message box with one OK button; timeout_ms 0 waits for the user.
  virtual void message(std::string_view text, std::string_view title, int timeout_ms = 0,
                       Icon icon = Icon::information) = 0;
  // A Yes/No question; true only for Yes. A timeout, Esc or closing the box answers No.
  virtual bool question(std::string_view text, std::string_view title, bool default_yes = true,
                        Icon icon = Icon::question, int timeout_ms = 0) = 0;
  // Shows one line without blocking; an empty text clears the status window.
  virtual void status(std::string_view text) = 0;
  void clear_status() { status({}); }
};

// The one way a failure reaches the user: "Nic z tego..." with the status's context and reason,
// closing after 4 s. Nothing for a success, nor for a table condition handed to the error handler
// (was_handed_over), which has told the user already; so it shows what the handler has not seen:
// settings files, refusals, a failure met where no handler is wired.
void show_failure(Prompts& prompts, const Status& s);

// For programs without a display: messages and the status line go to standard error, questions
// take the answer given at construction.
class ConsolePrompts : public Prompts {
 public:
  explicit ConsolePrompts(bool answer = false) : answer_(answer) {}
  void message(std::string_view text, std::string_view title, int timeout_ms, Icon icon) override;
  bool question(std::string_view text, std::string_view title, bool default_yes, Icon icon, int timeout_ms) override;
  void status(std::string_view text) override;

 private:
  bool answer_;
};

}  // namespace irv
