// The working month and the period dates derived from it. The working month (`mm_miesiac`,
// `mm_rok`, `mm_rok_rej`) lives in ProgramState; the expressions below are evaluated afresh from
// it at every call, while `dat_1` and `dat_2` are fixed once at start-up (fix_period_dates).
#pragma once

#include "common/date.h"
#include "common/program_state.h"

namespace irv {

// The period the value formulas speak of: the last registered month as it stood at start-up.
struct Period {
  Date dat_1;
  Date dat_2;
};

// REQUIRES for every function here: 1 <= s.mm_miesiac <= 12 and a year the calendar knows.

// First day of the working month.
Date first_of_working_month(const ProgramState& st);
// First day of the month before the working month.
Date dat_old1(const ProgramState& st);
// Last day of the month before the working month.
Date dat_old2(const ProgramState& st);
// First day of the working month; 31 December of the previous year in January of a year not yet
// opened.
Date dat_akt1(const ProgramState& st);
// Always the same date as dat_old2.
Date dat_akt2(const ProgramState& st);
// First day of the month after the working month.
Date dat_new(const ProgramState& st);

// Start-up: fixes `dat_1` and `dat_2` from the working month just loaded. Nothing else changes
// them while the program runs.
void fix_period_dates(ProgramState& st);
// The fixed period of the state.
inline Period period_of(const ProgramState& st) { return Period{st.dat_1, st.dat_2}; }

// January of a year whose opening (the closing of the previous year) has not been done: no
// depreciation can be computed until the year closing has run.
bool year_not_opened(const ProgramState& st);

// Registering a month: January to November move to the next month with the year opened;
// December moves to January of the next year, not opened.
void advance_working_month(ProgramState& st);

}  // namespace irv
