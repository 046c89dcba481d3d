// One station of the access layer over a database folder, as the data tests drive it: its own
// settings, prompts the test answers, a recorded program end and a clock that stands still.
#pragma once

#include <string>

#include "data/table_access.h"
#include "support/scripted_prompts.h"

namespace irv::data {

struct Station {
  explicit Station(const std::string& dir) : access(st, handler, prompts, dir) {}
  ProgramState st;
  test::ScriptedPrompts prompts;
  RecordingProgramEnd end;
  ManualClock clock{*DateTime::from_parts(2024, 3, 14, 12, 34, 56)};
  ErrHandle handler{ErrEnv{st, prompts, end, clock, {}, {}, {}}};
  TableAccess access;
};

}  // namespace irv::data
