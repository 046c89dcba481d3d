// Small functions on numbers, month names, folder names and Polish letters that the whole program
// calls by these names.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "common/money.h"
#include "common/paths.h"  // fun_pth
#include "common/prompts.h"

namespace irv {

// The number as text of exactly `width` characters with `decimals` decimal places (rounded half
// away from zero), right-aligned, its leading blanks replaced by "0": strzero(7, 2) is "07",
// strzero(3.5, 6, 2) is "003.50". A number too wide for the field gives `width` asterisks.
// Width 0 or less gives an empty text.
std::string strzero(std::int64_t n, int width, int decimals = 0);
std::string strzero(const Decimal& n, int width, int decimals = 0);
inline std::string strzero(Money m, int width, int decimals = 2) { return strzero(m.to_decimal(), width, decimals); }

// The Polish name of the month in upper case, UTF-8 ("PAŹDZIERNIK"); empty outside 1 to 12.
std::string mies(int month);

// Days of the month of that year (leap years as the calendar has them); 0 for a month outside
// 1 to 12.
int dni_mies(int year, int month);

// The first value when the condition holds, else the second. Unlike ?: both values are evaluated
// before the choice, being arguments of a call.
template <class A, class B>
constexpr std::common_type_t<std::decay_t<A>, std::decay_t<B>> if_(bool condition, A&& first, B&& second) {
  if (condition) return std::forward<A>(first);
  return std::forward<B>(second);
}

// True when the table's file (`table_name` + ".DBF", letter case of the file name ignored) lies
// in `folder`. Otherwise shows "Brak tabeli: " + name titled "Tabela zostanie pominięta...",
// closing after 4 s, and returns false. Making the table's slot current is the caller's part.
bool jest_plik(Prompts& prompts, const std::string& table_name, const std::string& folder = ".");

// The 18 Polish letters in one fixed order (ę Ę ó Ó ą Ą ś Ś ł Ł ż Ż ź Ź ć Ć ń Ń), by code page.
using PlTable = std::array<unsigned char, 18>;
extern const PlTable kPlWindows1250;
extern const PlTable kPlLatin2;
extern const PlTable kPlMazovia;
extern const PlTable kPlPlain;

// Converts the Polish letters of raw bytes between code pages. Source "W": Windows-1250, "M":
// Mazovia, anything else Latin-2. Target "W": Windows-1250, "M": Mazovia, "L": Latin-2, anything
// else plain Latin letters (callers pass "N"). Other bytes are left as they are; each byte is
// converted once. A text empty or of blanks only gives an empty text.
std::string cnv_pl(std::string_view bytes, std::string_view source, std::string_view target);

}  // namespace irv
