// The administrator prompt `has_og` without its window: one attempt at the general password per
// opening, the pass flag `is_ok` ("X" when given), Esc without evaluation, and the refusal shown
// instead of the prompt while the installation has no general password yet.
#pragma once

#include <string>
#include <string_view>

#include "common/program_state.h"
#include "common/prompts.h"

namespace irv {

// Shown, titled kTitleRefusal, instead of any general-password prompt while none is set.
inline constexpr const char* kNoGeneralPasswordText =
    "Hasło ogólne nie zostało jeszcze ustalone, więc ta opcja jest niedostępna.\n"
    "Administrator ustala je w oknie instalacji, które program pokazuje przy starcie, gdy w "
    "folderze startowym nie ma pliku IRV_INST.MEM, albo poleceniem \"irvtool install\" "
    "wydanym w folderze startowym.";

// When no general password is set: shows the refusal above and answers true (the caller then
// opens no prompt). Otherwise shows nothing and answers false.
bool refuse_without_general_password(const ProgramState& st, Prompts& prompts);

class AdminPrompt {
 public:
  // REQUIRES: `st` outlives the prompt.
  explicit AdminPrompt(const ProgramState& st) : st_(st) {}

  // The entry lost the focus (Enter, Tab, a click on a button): the one evaluation of this
  // opening; `is_ok` becomes "X" when the entry matches the general password (letter case aside)
  // and stays empty otherwise. Answers true when this call closed the prompt, false when it was
  // already closed (a second attempt changes nothing).
  bool leave_entry(std::string_view typed);
  // Esc: closes without evaluating; `is_ok` stays empty.
  void escape();

  bool closed() const { return closed_; }
  const std::string& is_ok() const { return is_ok_; }

 private:
  const ProgramState& st_;
  bool closed_ = false;
  std::string is_ok_;
};

}  // namespace irv
