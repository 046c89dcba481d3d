/*
 * Gives one chance at the general password per opening: the first leave or escape closes the
 * prompt, and entries after that are never evaluated.
 */
#include "users/admin_prompt.h"

#include "common/installation.h"

namespace irv {

bool refuse_without_general_password(const ProgramState& st, Prompts& prompts) {
  if (!st.line_haslo.empty()) return false;
  prompts.message(kNoGeneralPasswordText, kTitleRefusal, kAutoCloseMs, Icon::exclamation);
  return true;
}

bool AdminPrompt::leave_entry(std::string_view typed) {
  if (closed_) return false;
  closed_ = true;
  if (check_general_password(st_, typed)) is_ok_.assign(1, 'X');
  return true;
}

void AdminPrompt::escape() { closed_ = true; }

}  // namespace irv
