#include "valuation/period.h"

namespace irv {

Date first_of_working_month(const ProgramState& s) { return Date::ymd(s.mm_rok, s.mm_miesiac, 1); }

Date dat_old2(const ProgramState& s) { return first_of_working_month(s).add_days(-1); }

Date dat_old1(const ProgramState& s) { return dat_old2(s).first_of_month(); }

Date dat_akt1(const ProgramState& s) {
  Date first = first_of_working_month(s);
  return year_not_opened(s) ? first.add_days(-1) : first;
}

Date dat_akt2(const ProgramState& s) { return dat_old2(s); }

Date dat_new(const ProgramState& s) { return first_of_working_month(s).add_months(1); }

void fix_period_dates(ProgramState& s) {
  s.dat_1 = dat_old1(s);
  s.dat_2 = dat_old2(s);
}

bool year_not_opened(const ProgramState& s) { return s.mm_miesiac == 1 && !s.mm_rok_rej; }

void advance_working_month(ProgramState& s) {
  if (s.mm_miesiac < 12) {
    ++s.mm_miesiac;
    s.mm_rok_rej = true;
  } else {
    s.mm_miesiac = 1;
    ++s.mm_rok;
    s.mm_rok_rej = false;
  }
}

}  // namespace irv
