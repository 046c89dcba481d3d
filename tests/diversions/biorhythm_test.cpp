// The biorhythm chart's elements and the affinity of two birth dates, computed without a display.
#include "diversions/biorhythm.h"

#include <gtest/gtest.h>

namespace irv::diversions {
namespace {

const Date kToday = Date::ymd(2024, 3, 14);

TEST(Affinity, EqualBirthDatesAgreeFullyOnEveryCycle) {
  const auto a = affinity(Date::ymd(1980, 5, 1), Date::ymd(1980, 5, 1), kToday);
  const char* const labels[] = {"Cykl fizyczny - 100 %", "Cykl psychiczny - 100 %", "Cykl intelektualny - 100 %"};
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(a[k].percent, 100);
    EXPECT_EQ(a[k].bar_width, kFullBar);
    EXPECT_EQ(a[k].label, labels[k]);
    EXPECT_FALSE(a[k].sentence.empty());
  }
}

TEST(Affinity, FourteenDaysApartIsNoAgreementOfThePsychicalCycle) {
  // Whatever today is, 14 days apart put the psychical phases half a cycle apart.
  for (int shift = 0; shift < 28; ++shift) {
    const Date first = Date::ymd(1990, 1, 1).add_days(shift);
    const auto a = affinity(first, first.add_days(14), kToday);
    SCOPED_TRACE(shift);
    EXPECT_EQ(a[1].percent, 0);
    EXPECT_EQ(a[1].bar_width, 0);
    EXPECT_EQ(a[1].label, "Cykl psychiczny -   0 %");
  }
}

TEST(Affinity, DistancesAndRoundingOfTheAgreement) {
  struct Case {
    int w1, w2, length, distance;
  };
  const Case cases[] = {
      {0, 0, 23, 0},   {3, 9, 23, 6},   {20, 15, 23, 5},  // same half: the plain distance
      {1, 22, 23, 2},  {11, 12, 23, 1}, {0, 14, 28, 14},  // different halves: the shorter way round
      {5, 19, 28, 14}, {14, 15, 28, 1}, {2, 30, 33, 5},  {16, 17, 33, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w1 << " " << c.w2 << " " << c.length);
    EXPECT_EQ(phase_distance(c.w1, c.w2, c.length), c.distance);
    EXPECT_EQ(phase_distance(c.w2, c.w1, c.length), c.distance);
  }
  // One day apart: physical 100 - 1/11.5*100 = 91.30 %, bar 854.6 -> 855 pixels; psychical
  // 92.86 % -> 93, bar 869.1 -> 869; intellectual 93.94 % -> 94, bar 879.3 -> 879.
  const auto a = affinity(Date::ymd(2000, 1, 1), Date::ymd(2000, 1, 2), kToday);
  EXPECT_EQ(a[0].percent, 91);
  EXPECT_EQ(a[0].bar_width, 855);
  EXPECT_EQ(a[0].label, "Cykl fizyczny -  91 %");
  EXPECT_EQ(a[1].percent, 93);
  EXPECT_EQ(a[1].bar_width, 869);
  EXPECT_EQ(a[2].percent, 94);
  EXPECT_EQ(a[2].bar_width, 879);
}

TEST(Biorhythm, DateBounds) {
  EXPECT_TRUE(birth_date_accepted(kToday, kToday));
  EXPECT_FALSE(birth_date_accepted(kToday.add_days(1), kToday));
  EXPECT_FALSE(birth_date_accepted(Date::ymd(1410, 7, 15), kToday));
  EXPECT_TRUE(birth_date_accepted(Date::ymd(1410, 7, 16), kToday));
  EXPECT_FALSE(birth_date_accepted(Date(), kToday));
  EXPECT_FALSE(birth_date_accepted(Date::ymd(2099, 12, 31), Date::ymd(2100, 6, 1)));
  EXPECT_TRUE(chosen_day_accepted(Date::ymd(2099, 12, 30), kToday));
  EXPECT_FALSE(chosen_day_accepted(Date::ymd(2099, 12, 31), kToday));
  EXPECT_FALSE(chosen_day_accepted(kToday.add_days(-1), kToday));
  EXPECT_TRUE(chosen_day_accepted(kToday, kToday));
}

TEST(Biorhythm, ChartElements) {
  const Date birth = Date::ymd(2000, 1, 1);
  const auto chart = biorhythm_chart(birth, birth, kChartWidth);
  ASSERT_EQ(chart.size(), 1u + 50u * 4u);
  EXPECT_EQ(chart[0], (ChartElement{ChartElement::Kind::baseline, 0, 160, kChartWidth, 2, kBlack, 0, std::nullopt}));
  int circles = 0, ticks = 0;
  for (const auto& e : chart) {
    if (e.kind == ChartElement::Kind::baseline) continue;
    EXPECT_EQ(e.x, 20 * (e.day_offset + 20));
    EXPECT_GE(e.day_offset, -19);
    EXPECT_LE(e.day_offset, 30);
    if (e.kind == ChartElement::Kind::tick) {
      ++ticks;
      if (e.day_offset == 0) {
        EXPECT_EQ(e, (ChartElement{ChartElement::Kind::tick, 400, 130, 3, 60, kBlack, 0, std::nullopt}));
      } else {
        EXPECT_TRUE(e.y == 155 && e.width == 1 && e.height == 10 && e.colour == kBlack);
      }
      continue;
    }
    ++circles;
    EXPECT_EQ(e.width, 8);
    EXPECT_EQ(e.height, 8);
    EXPECT_EQ(e.colour, cycle_colour(*e.cycle));
    // On the birth day every cycle stands at its start, on the baseline.
    if (e.day_offset == 0) {
      EXPECT_EQ(e.y, 160);
    }
    // Psychical: a quarter of 28 days is 7, the top at 150 above; three quarters 150 below.
    if (*e.cycle == Cycle::psychical && e.day_offset == 7) {
      EXPECT_EQ(e.y, 10);
    }
    if (*e.cycle == Cycle::psychical && e.day_offset == 21) {
      EXPECT_EQ(e.y, 310);
    }
    // Physical, 5 days: 150 sin(2 pi 5/23) = 146.98 -> 147 above.
    if (*e.cycle == Cycle::physical && e.day_offset == 5) {
      EXPECT_EQ(e.y, 13);
    }
    // Before the birth date the curves run backwards: 150 sin(-2 pi 7/28) = -150.
    if (*e.cycle == Cycle::psychical && e.day_offset == -7) {
      EXPECT_EQ(e.y, 310);
    }
  }
  EXPECT_EQ(circles, 150);
  EXPECT_EQ(ticks, 50);
  EXPECT_EQ(cycle_phase(birth, birth.add_days(-1), Cycle::physical), 22);
  EXPECT_EQ(cycle_phase(birth, birth.add_days(57), Cycle::psychical), 1);
}

}  // namespace
}  // namespace irv::diversions
