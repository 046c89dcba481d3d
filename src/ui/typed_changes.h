// What a window asks before it drops values the user typed and has not saved (it closes, or its
// panel moves to another record): "Nie", which keeps them, is the Enter default.
#pragma once

#include <string_view>

#include "common/prompts.h"

namespace irv::ui {

inline constexpr const char* kQuestionDropTyped =
    "Wpisane dane nie zostały zapisane.\nCzy porzucić wprowadzone zmiany?";

// True when the user agrees that the typed values go; `title` names the window's work.
bool drop_typed_agreed(Prompts& prompts, std::string_view title);

}  // namespace irv::ui
