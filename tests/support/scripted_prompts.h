// Prompts for tests: records every message, question and status line, and answers questions
// from a script (then from a default). Lets a test assert on the exact texts a user would see.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "common/prompts.h"

namespace irv::test {

struct Shown {
  enum Kind { message, question, status } kind;
  std::string text;
  std::string title;
  int timeout_ms = 0;
  Icon icon = Icon::none;
  bool default_yes = false;  // questions only
  bool answer = false;       // questions only
};

class ScriptedPrompts : public Prompts {
 public:
  void message(std::string_view text, std::string_view title, int timeout_ms, Icon icon) override;
  bool question(std::string_view text, std::string_view title, bool default_yes, Icon icon, int timeout_ms) override;
  void status(std::string_view text) override;

  // Answers for the next questions, in order; afterwards questions get default_answer.
  void answer(std::initializer_list<bool> answers) { answers_.insert(answers_.end(), answers); }
  bool default_answer = false;

  std::vector<Shown> shown;
  std::string status_line;  // what the status window shows now

  std::vector<Shown> messages() const;
  std::vector<Shown> questions() const;
  // The last message shown; an empty record when none.
  Shown last_message() const;
  bool has_message(const std::string& text_part) const;
  void clear() { shown.clear(); }

 private:
  std::deque<bool> answers_;
};

}  // namespace irv::test
