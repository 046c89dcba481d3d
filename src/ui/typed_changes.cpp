/*
 * Asks under the caller's title, through the caller's prompts, and returns the answer.
 */
#include "ui/typed_changes.h"

namespace irv::ui {

bool drop_typed_agreed(Prompts& prompts, std::string_view title) {
  return prompts.question(kQuestionDropTyped, title, false, Icon::exclamation);
}

}  // namespace irv::ui
