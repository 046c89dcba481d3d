#include "common/format.h"

namespace irv {

namespace {
// From the plain grouped form "1,234.56" (comma groups, point decimals) to the Polish one.
std::string polish_digits(const std::string& grouped) {
  std::string out;
  out.reserve(grouped.size() + grouped.size() / 3);
  for (char c : grouped) {
    if (c == ',')
      out += kNbsp;
    else if (c == '.')
      out += ',';
    else
      out += c;
  }
  return out;
}
}  // namespace

std::string format_amount(Money m, Unit unit) {
  std::string out = polish_digits(m.to_grouped());
  if (unit == Unit::zl) out += std::string(kNbsp) + "zł";
  return out;
}

std::string format_decimal(const Decimal& d) {
  // Group the integer part of the plain text ("-1234.500") by hand: Decimal has no grouped form.
  const std::string plain = d.to_string();
  const bool neg = !plain.empty() && plain[0] == '-';
  const std::size_t point = plain.find('.');
  const std::string ip = plain.substr(neg ? 1 : 0, (point == std::string::npos ? plain.size() : point) - (neg ? 1 : 0));
  std::string grouped;
  for (std::size_t i = 0; i < ip.size(); ++i) {
    if (i > 0 && (ip.size() - i) % 3 == 0) grouped += ',';
    grouped += ip[i];
  }
  if (point != std::string::npos) grouped += plain.substr(point);
  return (neg ? "-" : "") + polish_digits(grouped);
}

std::string format_date(Date d) { return d.to_text(); }

}  // namespace irv
