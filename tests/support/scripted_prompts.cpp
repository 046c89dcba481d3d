/*
 * Keeps everything displayed in one list, in call order, which the query methods filter or search;
 * questions take their answers from a queue filled beforehand.
 */
#include "support/scripted_prompts.h"

namespace irv::test {

void ScriptedPrompts::message(std::string_view text, std::string_view title, int timeout_ms, Icon icon) {
  shown.push_back({Shown::message, std::string(text), std::string(title), timeout_ms, icon});
}

bool ScriptedPrompts::question(std::string_view text, std::string_view title, bool default_yes, Icon icon,
                               int timeout_ms) {
  bool a = default_answer;
  // Answers are used up from the front: after answer({true, false}) two questions get true and
  // false, and a third gets default_answer.
  if (!answers_.empty()) {
    a = answers_.front();
    answers_.pop_front();
  }
  Shown s{Shown::question, std::string(text), std::string(title), timeout_ms, icon};
  s.default_yes = default_yes;
  s.answer = a;
  shown.push_back(s);
  return a;
}

void ScriptedPrompts::status(std::string_view text) {
  // Holds only the latest status text; clear() empties the list but leaves this line and any
  // unused answers.
  status_line = std::string(text);
  shown.push_back({Shown::status, std::string(text), {}, 0, Icon::none});
}

std::vector<Shown> ScriptedPrompts::messages() const {
  std::vector<Shown> r;
  for (const auto& s : shown)
    if (s.kind == Shown::message) r.push_back(s);
  return r;
}

std::vector<Shown> ScriptedPrompts::questions() const {
  std::vector<Shown> r;
  for (const auto& s : shown)
    if (s.kind == Shown::question) r.push_back(s);
  return r;
}

Shown ScriptedPrompts::last_message() const {
  // Searched from the end, so questions or status lines recorded after the message are passed
  // over.
  for (auto it = shown.rbegin(); it != shown.rend(); ++it)
    if (it->kind == Shown::message) return *it;
  return Shown{Shown::message, {}, {}, 0, Icon::none};
}

// Title and text are searched separately and case-sensitively; an empty part matches any recorded
// message.
bool ScriptedPrompts::has_message(const std::string& part) const {
  for (const auto& s : shown)
    if (s.kind == Shown::message && (s.text.find(part) != std::string::npos || s.title.find(part) != std::string::npos))
      return true;
  return false;
}

}  // namespace irv::test
