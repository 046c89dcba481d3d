/*
 * Turns birth dates into cycle phases, and phases into paintable shapes or percentages, with no
 * display code and no state kept between calls. A phase is the whole number of days lived modulo
 * the cycle's length. The chart feeds the days lived straight into a sine, while the affinity
 * compares two phases by their distance round the cycle. The acceptance checks are separate: the
 * chart does not repeat them, so its caller asks them first.
 */
#include "diversions/biorhythm.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace irv::diversions {
namespace {

// Rounds num / den (den > 0) half away from zero.
std::int64_t round_div(std::int64_t num, std::int64_t den) {
  // Works on the magnitude and puts the sign back afterwards, since integer division cuts towards
  // zero: -7 / 2 gives (14 + 2) / 4 = 4, answered as -4.
  const std::int64_t q = (std::llabs(num) * 2 + den) / (den * 2);
  return num < 0 ? -q : q;
}

const Date kEarliest = Date::ymd(1410, 7, 15);
const Date kLatest = Date::ymd(2099, 12, 31);

}  // namespace

int cycle_length(Cycle c) {
  switch (c) {
    case Cycle::physical: return 23;
    case Cycle::psychical: return 28;
    case Cycle::intellectual: return 33;
  }
  // Reached only by a value outside the enumeration; a non-zero length keeps the modulo and the
  // divisions of the callers defined.
  return 23;
}

const char* cycle_name(Cycle c) {
  switch (c) {
    case Cycle::physical: return "Cykl fizyczny";
    case Cycle::psychical: return "Cykl psychiczny";
    case Cycle::intellectual: return "Cykl intelektualny";
  }
  return "";
}

Rgb cycle_colour(Cycle c) {
  switch (c) {
    case Cycle::physical: return kGreen;
    case Cycle::psychical: return kBlue;
    case Cycle::intellectual: return kRed;
  }
  return kBlack;
}

int cycle_phase(Date birth, Date day, Cycle c) {
  const std::int64_t t = cycle_length(c);
  // The remainder takes the sign of the dividend, so a day before birth needs the length added: -1
  // day in a 23-day cycle becomes phase 22.
  const std::int64_t m = (day.to_days() - birth.to_days()) % t;
  return static_cast<int>(m < 0 ? m + t : m);
}

bool birth_date_accepted(Date birth, Date today) {
  return !birth.empty() && birth > kEarliest && birth < kLatest && birth <= today;
}

bool chosen_day_accepted(Date day, Date birth) {
  return !day.empty() && day > kEarliest && day < kLatest && day >= birth;
}

std::vector<ChartElement> biorhythm_chart(Date birth, Date day, int width) {
  std::vector<ChartElement> r;
  r.reserve(1 + kChartDays * 4);
  r.push_back({ChartElement::Kind::baseline, 0, kBaselineY, width, 2, kBlack, 0, std::nullopt});
  const std::int64_t born = birth.to_days();
  for (int i = 1; i <= kChartDays; ++i) {
    // The 20th day is the chosen one, so it stands at x = 400.
    const int offset = i - 20;
    const std::int64_t lived = day.to_days() + offset - born;
    const int x = kDaySpacing * i;
    for (Cycle c : kCycles) {
      const double s = std::sin(2.0 * std::numbers::pi * static_cast<double>(lived) / cycle_length(c));
      // Six days lived in the 23-day cycle give a sine of about 0.998, hence 150 pixels and a
      // circle whose top edge is at y = 10.
      const int above = static_cast<int>(std::lround(kAmplitude * s));
      r.push_back({ChartElement::Kind::circle, x, kBaselineY - above, 8, 8, cycle_colour(c), offset, c});
    }
    if (offset == 0)
      r.push_back({ChartElement::Kind::tick, x, kBaselineY - 30, 3, 60, kBlack, offset, std::nullopt});
    else
      r.push_back({ChartElement::Kind::tick, x, kBaselineY - 5, 1, 10, kBlack, offset, std::nullopt});
  }
  return r;
}

int phase_distance(int w1, int w2, int length) {
  // Phases on the same half of the cycle: their plain distance. Otherwise each phase past the
  // half is counted back from the cycle's end, and the shorter way round wins.
  const bool first_low = 2 * w1 <= length, second_low = 2 * w2 <= length;
  const int plain = std::abs(w1 - w2);
  if (first_low == second_low) return plain;
  // Phases 2 and 20 of 23 are 18 apart directly, but 2 + 3 = 5 across the cycle's end.
  const int a = first_low ? w1 : length - w1;
  const int b = second_low ? w2 : length - w2;
  return std::min(a + b, plain);
}

std::array<CycleAgreement, 3> affinity(Date first, Date second, Date today) {
  static const char* const sentences[] = {
      // physical, psychical, intellectual
      "Zgodność fizyczna mówi, czy razem łatwo wam o wspólny spacer, taniec i wysiłek; przy niskiej lepiej nie "
      "dźwigać razem szafy.",
      "Zgodność psychiczna mówi, jak łatwo się rozumiecie: przy wysokiej wyczuwacie swoje nastroje bez słów.",
      "Zgodność intelektualna mówi, jak dobrze się wam współpracuje tam, gdzie liczy się rozum: w nauce, pracy i "
      "rozwiązywaniu problemów.",
  };
  std::array<CycleAgreement, 3> r;
  for (std::size_t k = 0; k < kCycles.size(); ++k) {
    const Cycle c = kCycles[k];
    const int t = cycle_length(c);
    // Today cancels out in this distance: births 5 days apart give 5 in each cycle on whatever day
    // it is asked.
    const int d = phase_distance(cycle_phase(first, today, c), cycle_phase(second, today, c), t);
    // agreement = 100 - d / (t/2) * 100 = (100 t - 200 d) / t per cent, kept between 0 and 100.
    const std::int64_t num = std::max<std::int64_t>(0, std::min<std::int64_t>(100LL * t, 100LL * t - 200LL * d));
    CycleAgreement& a = r[k];
    a.cycle = c;
    a.percent = static_cast<int>(round_div(num, t));
    // Taken from the exact fraction, not from the rounded percent: distance 5 of 23 shows 57 %,
    // with a bar of 529 pixels where 57 % of 936 would give 534.
    a.bar_width = static_cast<int>(round_div(num * kFullBar, 100LL * t));
    std::string n = std::to_string(a.percent);
    if (n.size() < 3) n.insert(0, 3 - n.size(), ' ');
    a.label = std::string(cycle_name(c)) + " - " + n + " %";
    a.sentence = sentences[k];
  }
  return r;
}

}  // namespace irv::diversions
