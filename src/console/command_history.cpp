/*
 * Walks the run commands from newest to oldest below a given index and answers the first that
 * extends the typed text, ignoring ASCII case.
 */
#include "console/command_history.h"

#include <algorithm>

#include "common/codepage.h"

namespace irv::console {

std::size_t CommandHistory::complete(std::string_view typed, std::size_t before) const {
  const std::string prefix = upper_ascii(typed);
  for (std::size_t i = std::min(before, commands_.size()); i-- > 0;) {
    const std::string& c = commands_[i];
    if (c.size() > typed.size() && upper_ascii(std::string_view(c).substr(0, typed.size())) == prefix) return i;
  }
  return npos;
}

}  // namespace irv::console
