/*
 * Derives the boundary dates by stepping from the first of the working month, and moves that month
 * on. fix_period_dates stores the previous month's bounds, which advance_working_month leaves as
 * they are.
 */
#include "valuation/period.h"

namespace irv {

Date first_of_working_month(const ProgramState& st) { return Date::ymd(st.mm_rok, st.mm_miesiac, 1); }

// Stepping back a day copes with month lengths and year ends: March 2024 gives 29 February 2024.
Date dat_old2(const ProgramState& st) { return first_of_working_month(st).add_days(-1); }

Date dat_old1(const ProgramState& st) { return dat_old2(st).first_of_month(); }

Date dat_akt1(const ProgramState& st) {
  Date first = first_of_working_month(st);
  return year_not_opened(st) ? first.add_days(-1) : first;
}

Date dat_akt2(const ProgramState& st) { return dat_old2(st); }

Date dat_new(const ProgramState& st) { return first_of_working_month(st).add_months(1); }

void fix_period_dates(ProgramState& st) {
  st.dat_1 = dat_old1(st);
  st.dat_2 = dat_old2(st);
}

bool year_not_opened(const ProgramState& st) { return st.mm_miesiac == 1 && !st.mm_rok_rej; }

void advance_working_month(ProgramState& st) {
  if (st.mm_miesiac < 12) {
    ++st.mm_miesiac;
    st.mm_rok_rej = true;
  } else {
    st.mm_miesiac = 1;
    ++st.mm_rok;
    st.mm_rok_rej = false;
  }
}

}  // namespace irv
