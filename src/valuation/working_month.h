// The working month as MIESIAC.MEM holds it. Another station may register a month, close or
// reset the year, or set the month by hand while this one runs: every operation that decides on
// the working month reads it here, from its file, at the moment it decides, and compares it with
// the month this station holds. This is the one reader of the working month from its file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/program_state.h"
#include "common/status.h"

namespace irv {

struct WorkingMonth {
  int miesiac = 0;
  int rok = 0;
  bool rok_rej = false;  // the year opened
  friend bool operator==(const WorkingMonth&, const WorkingMonth&) = default;
};

// The working month the state holds.
WorkingMonth working_month(const ProgramState& st);

// The working month of `folder`'s MIESIAC.MEM, for an operation that cannot go on without it: a
// missing file is Cond::not_found, a damaged one Cond::bad_format (`out` is then left as it was).
Status read_working_month(const std::string& folder, WorkingMonth& out);

// The same for a comparison with a station's month: empty when the file is missing or damaged,
// since it then holds no station's month. A file that could not be read otherwise is the status
// returned.
Status read_working_month(const std::string& folder, std::optional<WorkingMonth>& out);

// The start-up's reading: the file's working month into the state, a variable the file does not
// hold keeping the state's value. Cond::not_found without the file, Cond::bad_format for a
// damaged one.
Status restore_working_month(const std::string& folder, ProgramState& st);

// Puts `m` into the state's working month (mm_miesiac, mm_rok, mm_rok_rej). The period the value
// formulas speak of (dat_1, dat_2) stays as it was fixed at start-up.
void set_working_month(ProgramState& st, const WorkingMonth& m);

// Takes `m` into the state's working month, as set_working_month, and tells the state's listeners
// (the windows showing the month) when it differs from the month the state held.
void take_working_month(ProgramState& st, const WorkingMonth& m);

// The month in `folder`'s file when it is not the one `st` holds (another station moved it);
// empty when it is the same, or when the file is missing or damaged.
Status month_moved_since(const std::string& folder, const ProgramState& st, std::optional<WorkingMonth>& moved);

// As month_moved_since, and when the month moved the station follows it (take_working_month).
Status follow_working_month(const std::string& folder, ProgramState& st, std::optional<WorkingMonth>& moved);

// The refusal of an operation decided on a month another station has moved: names the month in
// the file, says what was not done and what to do now ("Miesiąc roboczy został w międzyczasie
// zmieniony na innym stanowisku na KWIECIEŃ 2024 - <not_done>. <next>").
std::string month_moved_message(const WorkingMonth& file, std::string_view not_done, std::string_view next);

}  // namespace irv
