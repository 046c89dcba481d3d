// How amounts, rates and dates are shown to the user, on screens and printouts alike: the Polish
// way, "6 150,40 zł" and "2024.03.14". One place, so that no window or report formats its own.
#pragma once

#include <string>

#include "common/date.h"
#include "common/money.h"

namespace irv {

// The non-breaking space that separates thousands and the unit, so that an amount never wraps.
inline constexpr const char* kNbsp = "\xC2\xA0";

enum class Unit { none, zl };

// "6 150,40 zł": groups of three separated by a non-breaking space, a decimal comma, always two
// decimals, a leading minus kept ("-0,05 zł"); Unit::none leaves out the " zł". Any amount the
// tables hold (16,2: up to 13 integer digits) fits.
std::string format_amount(Money m, Unit unit = Unit::zl);
// A decimal (a rate, a quantity) with its own decimals and a decimal comma, grouped like amounts:
// "12,50", "1 000,000".
std::string format_decimal(const Decimal& d);
// "2024.03.14" (year.month.day, four-digit year); empty text for the empty date.
std::string format_date(Date d);

}  // namespace irv
