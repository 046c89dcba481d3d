// Helpers that let the valuation tests read like their scenarios: amounts and dates from text,
// a program state at a working month as it stands after a start of the program.
#pragma once

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "common/date.h"
#include "common/money.h"
#include "common/program_state.h"
#include "valuation/card.h"
#include "valuation/period.h"

namespace irv::testing {

inline Money zl(const char* text) {
  std::optional<Money> m = Money::parse(text);
  EXPECT_TRUE(m.has_value()) << text;
  return m.value_or(Money());
}

inline Date day(const char* text) {
  std::optional<Date> d = Date::parse(text);
  EXPECT_TRUE(d.has_value()) << text;
  return d.value_or(Date());
}

inline Decimal rate(const char* text) { return Decimal::parse(text).value().rescaled(2); }

// The program as just started with this working month: dat_1 and dat_2 fixed from it.
inline ProgramState started_at(int year, int month, bool year_opened) {
  ProgramState s;
  s.mm_rok = year;
  s.mm_miesiac = month;
  s.mm_rok_rej = year_opened;
  fix_period_dates(s);
  return s;
}

// The same program restarted: the period dates follow the working month it has reached.
inline void restart(ProgramState& s) { fix_period_dates(s); }

// Every money field of the card a distinct non-zero amount, so that a step's writes show up.
inline Card card_with_every_amount_set(int pozycja) {
  Card c;
  c.pozycja = pozycja;
  std::int64_t g = 101;
  for (const CardMoneyField& f : kCardMoneyFields) {
    c.*f.member = Money::from_grosze(g);
    g += 1000;
  }
  return c;
}

// Names of the money fields that differ between two cards.
inline std::set<std::string> changed_money_fields(const Card& before, const Card& after) {
  std::set<std::string> out;
  for (const CardMoneyField& f : kCardMoneyFields) {
    if (before.*f.member != after.*f.member) out.insert(f.name);
  }
  return out;
}

}  // namespace irv::testing
