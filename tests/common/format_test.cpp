// The Polish forms of amounts, decimals and dates that screens and printouts show.
#include <gtest/gtest.h>

#include "common/format.h"

namespace irv {
namespace {

// Non-breaking spaces written as "~" in the table, for reading.
std::string nb(std::string s) {
  std::string out;
  for (char c : s) {
    if (c == '~')
      out += kNbsp;
    else
      out += c;
  }
  return out;
}

TEST(FormatTest, AmountsThePolishWay) {
  struct Case {
    std::int64_t grosze;
    Unit unit;
    const char* shown;
  };
  const Case cases[] = {
      {615040, Unit::zl, "6~150,40~zł"},
      {0, Unit::zl, "0,00~zł"},
      {5, Unit::none, "0,05"},
      {-5, Unit::zl, "-0,05~zł"},
      {-123456789, Unit::none, "-1~234~567,89"},
      {99999, Unit::none, "999,99"},
      {100000, Unit::none, "1~000,00"},
      // eleven integer digits, the widest amount a panel shows
      {9999999999999, Unit::zl, "99~999~999~999,99~zł"},
      // the widest a 16,2 field holds
      {999999999999999, Unit::none, "9~999~999~999~999,99"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_amount(Money::from_grosze(c.grosze), c.unit), nb(c.shown)) << c.grosze;
  }
}

TEST(FormatTest, DecimalsAndDates) {
  EXPECT_EQ(format_decimal(Decimal(1250, 2)), "12,50");
  EXPECT_EQ(format_decimal(Decimal(1000000, 3)), nb("1~000,000"));
  EXPECT_EQ(format_decimal(Decimal(-123456, 0)), nb("-123~456"));
  EXPECT_EQ(format_decimal(Decimal(-5, 1)), "-0,5");
  EXPECT_EQ(format_date(Date::ymd(2024, 3, 14)), "2024.03.14");
  EXPECT_EQ(format_date(Date()), "");
}

}  // namespace
}  // namespace irv
