/*
 * Turns a failed status into one refusal message, and serves prompts on standard error without
 * waiting for anyone.
 */
#include "common/prompts.h"

#include <iostream>

namespace irv {

void show_failure(Prompts& prompts, const Status& s) {
  if (s.ok() || s.was_handed_over()) return;
  std::string text = s.context();
  // The separator appears only between two non-empty parts: "A" and "B" give "A: B", an empty
  // context gives just "B".
  if (!s.detail().empty()) text += (text.empty() ? "" : ": ") + s.detail();
  prompts.message(text, kTitleRefusal, kAutoCloseMs, Icon::stop);
}

void ConsolePrompts::message(std::string_view text, std::string_view title, int, Icon) {
  std::cerr << "[" << title << "] " << text << "\n";
}

bool ConsolePrompts::question(std::string_view text, std::string_view title, bool, Icon, int) {
  std::cerr << "[" << title << "] " << text << (answer_ ? " -> Tak" : " -> Nie") << "\n";
  return answer_;
}

void ConsolePrompts::status(std::string_view text) {
  if (!text.empty()) std::cerr << text << "\n";
}

}  // namespace irv
