/*
 * Writes messages, questions and status lines to standard error without waiting for anyone;
 * timeouts, icons and the default button are ignored, and each question gets the answer fixed at
 * construction.
 */
#include "common/prompts.h"

#include <iostream>

namespace irv {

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
