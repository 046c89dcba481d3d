// The two pastimes of the tools menu, computed without any display: the biorhythm chart of a
// person around a chosen day (as a list of elements to paint) and the affinity of two persons'
// cycles today. The windows only paint what these functions give.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "common/date.h"

namespace irv::diversions {

// The three cycles in the order the windows show them, with their lengths in days.
enum class Cycle { physical, psychical, intellectual };
inline constexpr std::array<Cycle, 3> kCycles = {Cycle::physical, Cycle::psychical, Cycle::intellectual};
int cycle_length(Cycle c);        // 23, 28, 33
const char* cycle_name(Cycle c);  // "Cykl fizyczny", "Cykl psychiczny", "Cykl intelektualny"
// Days from the birth date to `day`, modulo the cycle's length (0 .. length-1, also before birth).
int cycle_phase(Date birth, Date day, Cycle c);

// The dates the charts accept: after 1410.07.15 and before 2099.12.31; a birth date not after
// today, a chosen day not before the birth date.
bool birth_date_accepted(Date birth, Date today);
bool chosen_day_accepted(Date day, Date birth);

struct Rgb {
  int r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kGreen{0, 128, 0};  // physical
inline constexpr Rgb kBlue{0, 0, 255};   // psychical
inline constexpr Rgb kRed{255, 0, 0};    // intellectual
Rgb cycle_colour(Cycle c);

// One element of the chart, in pixels from the chart area's top-left corner.
struct ChartElement {
  enum class Kind { baseline, circle, tick } kind = Kind::tick;
  int x = 0, y = 0, width = 0, height = 0;
  Rgb colour;
  int day_offset = 0;          // circles and ticks: -19 .. 30, days from the chosen day
  std::optional<Cycle> cycle;  // circles
  friend bool operator==(const ChartElement&, const ChartElement&) = default;
};

inline constexpr int kBaselineY = 160;  // below the area's top edge
inline constexpr int kAmplitude = 150;  // of a circle's top edge above the baseline
inline constexpr int kDaySpacing = 20;  // between two days
inline constexpr int kChartDays = 50;   // from 19 days before the chosen day to 30 after
// Room the elements need: the last circle ends at 20*50+8, the lowest one 150+8 below the baseline.
inline constexpr int kChartWidth = kDaySpacing * kChartDays + 20;
inline constexpr int kChartHeight = kBaselineY + kAmplitude + 8 + 2;

// The chart for a birth date around a chosen day: the baseline across `width`, then for each of
// the 50 days its three circles (physical, psychical, intellectual) and its tick.
// REQUIRES: neither date is empty.
std::vector<ChartElement> biorhythm_chart(Date birth, Date day, int width = kChartWidth);

// The agreement of two persons' cycles today.
struct CycleAgreement {
  Cycle cycle = Cycle::physical;
  int percent = 0;       // rounded to a whole number
  int bar_width = 0;     // agreement * 936 / 100 pixels, rounded
  std::string label;     // "Cykl fizyczny - 100 %" (the number right-aligned in 3 characters)
  std::string sentence;  // what agreement of this cycle means
};
inline constexpr int kFullBar = 936;

// The distance of two phases of a cycle of `length` days: plain when both lie in the same half
// of the cycle, otherwise the shorter way round.
int phase_distance(int w1, int w2, int length);

// The three agreements of two birth dates as of `today`.
// REQUIRES: neither date is empty.
std::array<CycleAgreement, 3> affinity(Date first, Date second, Date today);

}  // namespace irv::diversions
