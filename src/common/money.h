// Exact decimal values. Money counts grosze; Decimal carries its own number of decimal places for
// the numeric w,d fields of the tables (rates, quantities). No floating point anywhere.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace irv {

__extension__ typedef __int128 int128;

// Divides num by den (den != 0), rounding half away from zero. REQUIRES: the quotient fits in
// 64 bits.
std::int64_t div_round_half_away(int128 num, int128 den);

class Decimal {
 public:
  constexpr Decimal() = default;
  constexpr Decimal(std::int64_t units, int scale) : units_(units), scale_(scale) {}
  static constexpr Decimal whole(std::int64_t n) { return Decimal(n, 0); }

  // Accepts "-12", "3.5", "3,5", " 1 234,50 " (blanks inside are digit groups). Empty text is 0.
  // Returns nothing for anything else or when more than 18 digits are given.
  static std::optional<Decimal> parse(std::string_view text);

  std::int64_t units() const { return units_; }
  int scale() const { return scale_; }
  bool is_zero() const { return units_ == 0; }

  // The same value with `scale` decimals, rounding half away from zero when decimals are dropped.
  // REQUIRES: the result fits (a value that does not is held at the nearest end of the range;
  // where that can happen, use checked_rescaled).
  Decimal rescaled(int scale) const;

  // Checked arithmetic: nothing when the result does not fit in 64-bit units with at most
  // kMaxScale decimals, never a wrapped number.
  static constexpr int kMaxScale = 18;
  std::optional<Decimal> checked_rescaled(int scale) const;
  std::optional<Decimal> checked_negated() const;
  // Exact, at the larger of the two scales.
  static std::optional<Decimal> checked_add(const Decimal& a, const Decimal& b);
  static std::optional<Decimal> checked_sub(const Decimal& a, const Decimal& b);
  // Exact where it fits; decimals beyond kMaxScale, or beyond what fits above the larger of the
  // two scales, rounded half away from zero.
  static std::optional<Decimal> checked_mul(const Decimal& a, const Decimal& b);
  // a / b rounded half away from zero to `scale` decimals; nothing also when b is zero.
  static std::optional<Decimal> checked_div(const Decimal& a, const Decimal& b, int scale);
  // Plain decimal text with exactly scale() decimals and a point: "-3.50".
  std::string to_string() const;

  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);
  friend bool operator==(const Decimal& a, const Decimal& b) { return (a <=> b) == 0; }

 private:
  std::int64_t units_ = 0;
  int scale_ = 0;
};

class Money {
 public:
  constexpr Money() = default;
  static constexpr Money from_grosze(std::int64_t g) { return Money(g); }
  static constexpr Money from_zl(std::int64_t zl) { return Money(zl * 100); }
  // A decimal of any scale, rounded half away from zero to grosze.
  static Money from_decimal(const Decimal& d) { return Money(d.scale() == 2 ? d.units() : d.rescaled(2).units()); }
  // Accepts what an accountant types: "1234,56", "1 234.5", "-7", "" (zero).
  static std::optional<Money> parse(std::string_view text);

  constexpr std::int64_t grosze() const { return g_; }
  Decimal to_decimal() const { return Decimal(g_, 2); }
  constexpr bool is_zero() const { return g_ == 0; }

  // value * num / den, rounded half away from zero to the grosz, computed exactly.
  Money mul_div(std::int64_t num, std::int64_t den) const;
  // value * rate / den where rate is a decimal (an annual rate in per cent, say).
  Money mul_rate_div(const Decimal& rate, std::int64_t den) const;

  // "1234.56", "-0.05".
  std::string to_string() const;
  // "1,234,567.89": thousands separated by commas, as printed reports and panels show amounts.
  std::string to_grouped() const;
  // to_grouped() followed by " zł".
  std::string to_text_zl() const;

  constexpr Money operator-() const { return Money(-g_); }
  constexpr Money& operator+=(Money o) {
    g_ += o.g_;
    return *this;
  }
  constexpr Money& operator-=(Money o) {
    g_ -= o.g_;
    return *this;
  }
  friend constexpr Money operator+(Money a, Money b) { return Money(a.g_ + b.g_); }
  friend constexpr Money operator-(Money a, Money b) { return Money(a.g_ - b.g_); }
  friend constexpr auto operator<=>(Money a, Money b) = default;

 private:
  constexpr explicit Money(std::int64_t g) : g_(g) {}
  std::int64_t g_ = 0;
};

constexpr Money min(Money a, Money b) { return a < b ? a : b; }
constexpr Money max(Money a, Money b) { return a < b ? b : a; }

}  // namespace irv
