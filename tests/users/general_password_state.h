// A program state whose installation has a general password, made once for the whole run:
// each hash costs a noticeable fraction of a second.
#pragma once

#include "common/installation.h"
#include "common/program_state.h"

namespace irv::test {

// The general password of the state below: four characters, one of them a Polish letter.
inline constexpr const char* kGeneralPassword = "Żak1";

inline const ProgramState& state_with_general_password() {
  static const ProgramState st = [] {
    ProgramState s;
    apply_installation(make_installation("Firma", "", "", "", kGeneralPassword, ""), s);
    return s;
  }();
  return st;
}

}  // namespace irv::test
