/*
 * Checks the dates derived from the working month and how that month advances. Each test builds a
 * state with started_at, which also fixes dat_1 and dat_2; the date functions then read the
 * current month, while the fixed pair keeps its start values.
 */
#include "valuation/period.h"

#include <gtest/gtest.h>

#include "valuation_scenario.h"

namespace irv {
namespace {

using testing::day;
using testing::started_at;

// old2 is the expected value for dat_old2, dat_akt2 and the fixed dat_2 alike.
struct PeriodCase {
  int year, month;
  bool opened;
  const char *old1, *old2, *akt1, *new_;
};

TEST(WorkingPeriod, DatesOfTheWorkingMonth) {
  // In January the flag decides akt1: 2024.01.01 once the year is opened, 2023.12.31 before that.
  // February ends on the 29th in 2024 and on the 28th in 2023.
  const PeriodCase cases[] = {
      {2024, 3, true, "2024.02.01", "2024.02.29", "2024.03.01", "2024.04.01"},
      {2024, 1, false, "2023.12.01", "2023.12.31", "2023.12.31", "2024.02.01"},
      {2024, 1, true, "2023.12.01", "2023.12.31", "2024.01.01", "2024.02.01"},
      {2024, 12, true, "2024.11.01", "2024.11.30", "2024.12.01", "2025.01.01"},
      // The year flag plays a part only in January.
      {2023, 3, false, "2023.02.01", "2023.02.28", "2023.03.01", "2023.04.01"},
      {2024, 12, false, "2024.11.01", "2024.11.30", "2024.12.01", "2025.01.01"},
  };
  for (const PeriodCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "." + std::to_string(c.month) + (c.opened ? " open" : ""));
    ProgramState s = started_at(c.year, c.month, c.opened);
    EXPECT_EQ(dat_old1(s), day(c.old1));
    EXPECT_EQ(dat_old2(s), day(c.old2));
    EXPECT_EQ(dat_akt2(s), day(c.old2));
    EXPECT_EQ(dat_akt1(s), day(c.akt1));
    EXPECT_EQ(dat_new(s), day(c.new_));
    EXPECT_EQ(s.dat_1, day(c.old1));
    EXPECT_EQ(s.dat_2, day(c.old2));
  }
}

TEST(WorkingPeriod, FixedDatesStayWhileTheExpressionsFollowTheMonth) {
  ProgramState s = started_at(2024, 3, true);
  advance_working_month(s);
  EXPECT_EQ(dat_akt1(s), day("2024.04.01"));
  EXPECT_EQ(dat_old2(s), day("2024.03.31"));
  EXPECT_EQ(s.dat_1, day("2024.02.01"));
  EXPECT_EQ(s.dat_2, day("2024.02.29"));
  // period_of carries the fixed date, so after the move to April it still gives the end of
  // February.
  EXPECT_EQ(period_of(s).dat_2, day("2024.02.29"));
}

TEST(WorkingPeriod, AdvancingTheMonth) {
  struct Step {
    int year, month;
    bool opened;
    int to_year, to_month;
    bool to_opened;
  };
  // Leaving December raises the year and clears the flag.
  const Step steps[] = {
      {2024, 1, true, 2024, 2, true},
      {2024, 1, false, 2024, 2, true},  // only after the closing, but the move itself opens it
      {2024, 11, true, 2024, 12, true},
      {2024, 12, true, 2025, 1, false},
  };
  for (const Step& st : steps) {
    ProgramState s = started_at(st.year, st.month, st.opened);
    advance_working_month(s);
    EXPECT_EQ(s.mm_rok, st.to_year);
    EXPECT_EQ(s.mm_miesiac, st.to_month);
    EXPECT_EQ(s.mm_rok_rej, st.to_opened);
  }
  // Only January with the flag unset counts as not opened; February 2025 does not, even with the
  // same flag.
  EXPECT_TRUE(year_not_opened(started_at(2025, 1, false)));
  EXPECT_FALSE(year_not_opened(started_at(2025, 1, true)));
  EXPECT_FALSE(year_not_opened(started_at(2025, 2, false)));
}

}  // namespace
}  // namespace irv
