/*
 * Keeps amounts exact by storing integer units beside a count of decimals and doing the arithmetic
 * on 128-bit integers. The checked_ functions align or multiply the units, round at most through
 * div_round_128, test the result with fits64 and only then narrow it to 64 bits, so a result that
 * does not fit becomes nothing. Decimal's comparison aligns its operands in the same way through
 * units_at. Money works at a fixed scale of two and borrows the same parser, division and text
 * routine; its mul_div and mul_rate_div narrow without a range test, so the caller has to keep
 * their quotient within 64 bits.
 */
#include "common/money.h"

#include <algorithm>
#include <limits>

#include <cstdlib>

namespace irv {

namespace {

// The index is the exponent. 10^18 is the largest power of ten that a signed 64-bit integer holds,
// so the table ends there, level with Decimal::kMaxScale.
constexpr std::int64_t kPow10[19] = {1LL,
                                     10LL,
                                     100LL,
                                     1000LL,
                                     10000LL,
                                     100000LL,
                                     1000000LL,
                                     10000000LL,
                                     100000000LL,
                                     1000000000LL,
                                     10000000000LL,
                                     100000000000LL,
                                     1000000000000LL,
                                     10000000000000LL,
                                     100000000000000LL,
                                     1000000000000000LL,
                                     10000000000000000LL,
                                     100000000000000000LL,
                                     1000000000000000000LL};

// Plain text of units / 10^scale, with a comma between the thousands when `grouped`; made in one
// buffer (it is written for every amount of every list and report).
std::string fixed_text(std::int64_t units, int scale, bool grouped) {
  const bool neg = units < 0;
  // The negation is done in unsigned arithmetic because the smallest 64-bit value has no positive
  // signed counterpart; its magnitude, 2^63, fits only here.
  std::uint64_t mag = neg ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
  // The digits from the last one, and at least one before the decimal point.
  char buf[24];
  std::string more;  // scales beyond the buffer
  // 21 places hold any 64-bit magnitude, and scale + 1 places hold the zero padding. The local
  // buffer therefore serves scales up to 23.
  const std::size_t need = std::max<std::size_t>(21, static_cast<std::size_t>(scale) + 1);
  char* digits = buf;
  if (need > sizeof buf) {
    more.resize(need);
    digits = more.data();
  }
  int n = 0;
  // Digits are stored lowest first, and the loop runs once even for zero. The padding after it
  // guarantees a digit before the point: 5 at scale 2 is stored as 5, 0, 0 and printed as 0.05.
  do {
    digits[n++] = static_cast<char>('0' + mag % 10);
    mag /= 10;
  } while (mag != 0);
  while (n <= scale) digits[n++] = '0';
  std::string out;
  out.reserve(static_cast<std::size_t>(n + n / 3 + 2));
  if (neg) out.push_back('-');
  for (int i = n - 1; i >= scale; --i) {
    out.push_back(digits[i]);
    const int after = i - scale;  // integer digits still to come
    // A comma falls where a multiple of three integer digits remains: for 1234567 after the 1 (six
    // left) and after the 4 (three left). The test after > 0 keeps one from following the last
    // digit.
    if (grouped && after > 0 && after % 3 == 0) out.push_back(',');
  }
  if (scale > 0) {
    out.push_back('.');
    for (int i = scale - 1; i >= 0; --i) out.push_back(digits[i]);
  }
  return out;
}

}  // namespace

namespace {

// num / den rounded half away from zero, in 128 bits. REQUIRES: den != 0, neither is the
// smallest 128-bit value.
int128 div_round_128(int128 num, int128 den) {
  // With the divisor positive, the sign of num is the sign of the quotient, which the rounding
  // step relies on.
  if (den < 0) {
    num = -num;
    den = -den;
  }
  int128 q = num / den;
  int128 r = num % den;
  if (r < 0) r = -r;
  // The same test as 2 * r >= den, without a doubling that could overflow. -25 / 10 gives q = -2,
  // r = 5, and 5 >= 5 moves it to -3. The direction comes from num, not q, because q can be 0: -5
  // / 10 has to become -1.
  if (r >= den - r) q += (num < 0) ? -1 : 1;
  return q;
}

constexpr int128 kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr int128 kInt64Min = std::numeric_limits<std::int64_t>::min();
bool fits64(int128 v) { return v >= kInt64Min && v <= kInt64Max; }

// 10^k as a 128-bit value; nothing beyond 10^38.
std::optional<int128> pow10_128(int k) {
  // 10^38 is the last power of ten below 2^127.
  if (k < 0 || k > 38) return std::nullopt;
  int128 p = 1;
  for (int i = 0; i < k; ++i) p *= 10;
  return p;
}

// The units of a value brought to `scale` decimals, in 128 bits; nothing when they leave them.
std::optional<int128> units_at(std::int64_t units, int from, int to) {
  if (to >= from) {
    const auto p = pow10_128(to - from);
    // Zero stays zero at any scale, so only a nonzero value is refused here.
    if (!p) return units == 0 ? std::optional<int128>(0) : std::nullopt;
    int128 r = 0;
    if (__builtin_mul_overflow(static_cast<int128>(units), *p, &r)) return std::nullopt;
    return r;
  }
  const auto p = pow10_128(from - to);
  // A 64-bit value has at most 19 digits, so dropping more than 38 of them leaves zero after
  // rounding.
  if (!p) return 0;
  return div_round_128(units, *p);
}

}  // namespace

std::int64_t div_round_half_away(int128 num, int128 den) { return static_cast<std::int64_t>(div_round_128(num, den)); }

// One pass collects the digits into units and counts those after the point: " 1 234,50 " ends as
// units 123450 with scale 2.
std::optional<Decimal> Decimal::parse(std::string_view text) {
  std::size_t i = 0, n = text.size();
  while (i < n && text[i] == ' ') ++i;
  while (n > i && text[n - 1] == ' ') --n;
  if (i == n) return Decimal(0, 0);
  bool neg = false;
  if (text[i] == '-' || text[i] == '+') {
    neg = text[i] == '-';
    ++i;
  }
  std::int64_t units = 0;
  int scale = 0, digits = 0;
  bool point = false, any = false;
  for (; i < n; ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      // Eighteen digits keep units below 10^18, so neither the multiplication by ten nor the final
      // negation can overflow, and scale cannot pass kMaxScale. Leading zeros count as digits too.
      if (++digits > 18) return std::nullopt;
      units = units * 10 + (c - '0');
      if (point) ++scale;
      any = true;
    } else if ((c == '.' || c == ',') && !point) {
      // Either mark is taken as the decimal point, but just once: "1,234.50" is refused at its
      // second mark, and so is a blank between decimals.
      point = true;
    } else if (c == ' ' && !point) {
      continue;  // digit groups typed with blanks
    } else {
      return std::nullopt;
    }
  }
  // Refuses a sign or a point with no digit, such as "-" or ".".
  if (!any) return std::nullopt;
  return Decimal(neg ? -units : units, scale);
}

Decimal Decimal::rescaled(int scale) const {
  if (scale == scale_) return *this;
  if (auto d = checked_rescaled(scale)) return *d;
  const auto u = units_at(units_, scale_, scale);
  // Only the sign matters now, to choose the end of the range. When the scaled value left 128 bits
  // it is read from the original units, since scaling up does not change it.
  const bool neg = u ? *u < 0 : units_ < 0;
  return Decimal(neg ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max(), scale);
}

std::optional<Decimal> Decimal::checked_rescaled(int scale) const {
  if (scale < 0 || scale > kMaxScale) return std::nullopt;
  const auto u = units_at(units_, scale_, scale);
  if (!u || !fits64(*u)) return std::nullopt;
  return Decimal(static_cast<std::int64_t>(*u), scale);
}

std::optional<Decimal> Decimal::checked_negated() const {
  // The smallest 64-bit value cannot be negated without overflow.
  if (units_ == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
  return Decimal(-units_, scale_);
}

namespace {

std::optional<Decimal> add_or_sub(const Decimal& a, const Decimal& b, bool sub) {
  // Going to the larger scale only ever multiplies, so nothing is rounded: 1.5 + 0.25 becomes 150
  // + 25 = 175 at scale 2.
  const int s = std::max(a.scale(), b.scale());
  if (s < 0 || s > Decimal::kMaxScale) return std::nullopt;
  const auto x = units_at(a.units(), a.scale(), s);
  const auto y = units_at(b.units(), b.scale(), s);
  if (!x || !y) return std::nullopt;
  int128 r = 0;
  if (sub ? __builtin_sub_overflow(*x, *y, &r) : __builtin_add_overflow(*x, *y, &r)) return std::nullopt;
  // The range test is on the result, not on the operands: 10 brought to 18 decimals is 10^19 and
  // leaves 64 bits, yet subtracting 9 with 18 decimals gives 10^18, which fits.
  if (!fits64(r)) return std::nullopt;
  return Decimal(static_cast<std::int64_t>(r), s);
}

}  // namespace

std::optional<Decimal> Decimal::checked_add(const Decimal& a, const Decimal& b) { return add_or_sub(a, b, false); }
std::optional<Decimal> Decimal::checked_sub(const Decimal& a, const Decimal& b) { return add_or_sub(a, b, true); }

std::optional<Decimal> Decimal::checked_mul(const Decimal& a, const Decimal& b) {
  if (a.scale_ < 0 || b.scale_ < 0 || a.scale_ > kMaxScale || b.scale_ > kMaxScale) return std::nullopt;
  // Two 64-bit factors always fit in 128 bits.
  int128 p = static_cast<int128>(a.units_) * static_cast<int128>(b.units_);
  int s = a.scale_ + b.scale_;
  const int floor = std::max(a.scale_, b.scale_);
  // The exact product has the sum of both scales: 1.25 * 0.5 is 625 at scale 3. A decimal is given
  // up while the scale exceeds kMaxScale, or while the units are too large and the scale is still
  // above that of both factors. A product still too large at that floor is refused.
  while (s > kMaxScale || (!fits64(p) && s > floor)) {
    p = div_round_128(p, 10);
    --s;
  }
  if (!fits64(p)) return std::nullopt;
  return Decimal(static_cast<std::int64_t>(p), s);
}

std::optional<Decimal> Decimal::checked_div(const Decimal& a, const Decimal& b, int scale) {
  if (b.units_ == 0 || scale < 0 || scale > kMaxScale) return std::nullopt;
  if (a.scale_ < 0 || b.scale_ < 0 || a.scale_ > kMaxScale || b.scale_ > kMaxScale) return std::nullopt;
  // q = a.units * 10^e / b.units with e = scale + b.scale - a.scale.
  const int e = scale + b.scale_ - a.scale_;
  // The power of ten goes to whichever side keeps its exponent from being negative, so there is
  // one division and one rounding: 2 / 3 to two decimals is 200 / 3, giving 67, or 0.67.
  int128 num = a.units_, den = b.units_;
  if (e >= 0) {
    // The scale checks above limit e to 36, so the power exists and only the multiplication can
    // overflow.
    const auto p = pow10_128(e);
    // A numerator beyond 128 bits over a 64-bit divisor is beyond 64 bits as well.
    if (!p || __builtin_mul_overflow(num, *p, &num))
      return a.units_ == 0 ? std::optional<Decimal>(Decimal(0, scale)) : std::nullopt;
  } else {
    // Here a has more decimals than the result needs: 1.2345 / 1 to two decimals has e = -2 and
    // divides 12345 by 100, giving 1.23.
    const auto p = pow10_128(-e);
    // A divisor beyond 128 bits over a 64-bit numerator rounds to nothing.
    if (!p || __builtin_mul_overflow(den, *p, &den)) return Decimal(0, scale);
  }
  const int128 q = div_round_128(num, den);
  if (!fits64(q)) return std::nullopt;
  return Decimal(static_cast<std::int64_t>(q), scale);
}

std::string Decimal::to_string() const { return fixed_text(units_, scale_, false); }

// Compares values, not representations: 1.5 and 1.50 both become 150 at scale 2 and are equal,
// although to_string shows them differently. operator== rests on this.
std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
  int s = a.scale_ > b.scale_ ? a.scale_ : b.scale_;
  const auto xo = units_at(a.units_, a.scale_, s);
  const auto yo = units_at(b.units_, b.scale_, s);
  if (!xo || !yo) {
    // Scales too far apart for 128 bits: the one whose units left them is the larger in size.
    if (!xo && !yo) return std::strong_ordering::equal;
    // Just one side left 128 bits, so its sign alone settles the order.
    const bool big_neg = !xo ? a.units_ < 0 : b.units_ < 0;
    if (!xo) return big_neg ? std::strong_ordering::less : std::strong_ordering::greater;
    return big_neg ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  const int128 x = *xo, y = *yo;
  return x < y ? std::strong_ordering::less : x > y ? std::strong_ordering::greater : std::strong_ordering::equal;
}

std::optional<Money> Money::parse(std::string_view text) {
  auto d = Decimal::parse(text);
  if (!d) return std::nullopt;
  // The decimals typed are what counts, not their value, so "1.000" is refused as well.
  if (d->scale() > 2) return std::nullopt;  // grosze are the smallest unit a user may type
  return Money(d->rescaled(2).units());
}

Money Money::mul_div(std::int64_t num, std::int64_t den) const {
  // The product of two 64-bit values is exact in 128 bits, so rounding happens once: 1000 grosze *
  // 2 / 3 gives 667. REQUIRES: den != 0.
  return Money(div_round_half_away(static_cast<int128>(g_) * num, den));
}

Money Money::mul_rate_div(const Decimal& rate, std::int64_t den) const {
  int128 num = static_cast<int128>(g_) * rate.units();
  // The rate's decimals move into the divisor to keep a single rounding: 100000 grosze at 7.25
  // over 100 is 72500000 / 10000 = 7250. REQUIRES: den != 0 and a rate scale from 0 to 18, as it
  // indexes the table.
  int128 d = static_cast<int128>(den) * kPow10[rate.scale()];
  return Money(div_round_half_away(num, d));
}

std::string Money::to_string() const { return fixed_text(g_, 2, false); }
std::string Money::to_grouped() const { return fixed_text(g_, 2, true); }
std::string Money::to_text_zl() const { return to_grouped() + " zł"; }

}  // namespace irv
