#include "common/money.h"

#include <cstdlib>

namespace irv {

namespace {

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

std::string digits_of(std::uint64_t v) {
  std::string s;
  do {
    s.insert(s.begin(), static_cast<char>('0' + v % 10));
    v /= 10;
  } while (v != 0);
  return s;
}

// Plain text of units / 10^scale.
std::string fixed_text(std::int64_t units, int scale, bool grouped) {
  const bool neg = units < 0;
  std::uint64_t mag = neg ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
  std::string d = digits_of(mag);
  if (static_cast<int>(d.size()) <= scale) d.insert(0, static_cast<std::size_t>(scale) + 1 - d.size(), '0');
  std::string ip = d.substr(0, d.size() - static_cast<std::size_t>(scale));
  std::string fp = d.substr(d.size() - static_cast<std::size_t>(scale));
  if (grouped) {
    std::string g;
    int n = 0;
    for (auto it = ip.rbegin(); it != ip.rend(); ++it) {
      if (n > 0 && n % 3 == 0) g.insert(g.begin(), ',');
      g.insert(g.begin(), *it);
      ++n;
    }
    ip = g;
  }
  std::string out = neg ? "-" : "";
  out += ip;
  if (scale > 0) out += "." + fp;
  return out;
}

}  // namespace

std::int64_t div_round_half_away(int128 num, int128 den) {
  if (den < 0) {
    num = -num;
    den = -den;
  }
  int128 q = num / den;
  int128 r = num % den;
  if (r < 0) r = -r;
  if (2 * r >= den) q += (num < 0) ? -1 : 1;
  return static_cast<std::int64_t>(q);
}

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
      if (++digits > 18) return std::nullopt;
      units = units * 10 + (c - '0');
      if (point) ++scale;
      any = true;
    } else if ((c == '.' || c == ',') && !point) {
      point = true;
    } else if (c == ' ' && !point) {
      continue;  // digit groups typed with blanks
    } else {
      return std::nullopt;
    }
  }
  if (!any) return std::nullopt;
  return Decimal(neg ? -units : units, scale);
}

Decimal Decimal::rescaled(int scale) const {
  if (scale == scale_) return *this;
  if (scale > scale_) return Decimal(units_ * kPow10[scale - scale_], scale);
  return Decimal(div_round_half_away(units_, kPow10[scale_ - scale]), scale);
}

std::string Decimal::to_string() const { return fixed_text(units_, scale_, false); }

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
  int s = a.scale_ > b.scale_ ? a.scale_ : b.scale_;
  int128 x = static_cast<int128>(a.units_) * kPow10[s - a.scale_];
  int128 y = static_cast<int128>(b.units_) * kPow10[s - b.scale_];
  return x < y ? std::strong_ordering::less : x > y ? std::strong_ordering::greater : std::strong_ordering::equal;
}

std::optional<Money> Money::parse(std::string_view text) {
  auto d = Decimal::parse(text);
  if (!d) return std::nullopt;
  if (d->scale() > 2) return std::nullopt;  // grosze are the smallest unit a user may type
  return Money(d->rescaled(2).units());
}

Money Money::mul_div(std::int64_t num, std::int64_t den) const {
  return Money(div_round_half_away(static_cast<int128>(g_) * num, den));
}

Money Money::mul_rate_div(const Decimal& rate, std::int64_t den) const {
  int128 num = static_cast<int128>(g_) * rate.units();
  int128 d = static_cast<int128>(den) * kPow10[rate.scale()];
  return Money(div_round_half_away(num, d));
}

std::string Money::to_string() const { return fixed_text(g_, 2, false); }
std::string Money::to_grouped() const { return fixed_text(g_, 2, true); }
std::string Money::to_text_zl() const { return to_grouped() + " zł"; }

}  // namespace irv
