/*
 * Converts dates and times of day between text, the packed number y*10000 + m*100 + d and a count
 * of days from 1970-01-01. Separate year, month and day values are checked by from_ymd, which
 * parse, add_months and DateTime::from_parts go through; from_days packs its own result after
 * checking the year. Text that cannot be read gives nothing, while blank text and computed dates
 * outside years 1 to 9999 give the empty date.
 */
#include "common/date.h"

#include <cassert>
#include <cstdio>

namespace irv {

bool is_leap_year(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12) return 0;
  return m == 2 && is_leap_year(y) ? 29 : kDays[m - 1];
}

std::optional<Date> Date::from_ymd(int y, int m, int d) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > days_in_month(y, m)) return std::nullopt;
  return Date(y * 10000 + m * 100 + d);
}

Date Date::ymd(int y, int m, int d) {
  auto r = from_ymd(y, m, d);
  // With assertions compiled out, an impossible date comes back as the empty one.
  assert(r.has_value());
  return r.value_or(Date());
}

namespace {

// Points and dashes count as blank, so that an unfilled date field such as "    .  .  " passes; so
// does empty text.
bool all_blank(std::string_view t) {
  for (char c : t)
    if (c != ' ' && c != '.' && c != '-') return false;
  return true;
}

// Takes digits only, with no sign or blank inside the field, and sets `out` only on success.
bool read_num(std::string_view t, std::size_t pos, std::size_t len, int& out) {
  if (pos + len > t.size()) return false;
  int v = 0;
  for (std::size_t i = pos; i < pos + len; ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    v = v * 10 + (t[i] - '0');
  }
  out = v;
  return true;
}

std::string_view trimmed(std::string_view t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

}  // namespace

std::optional<Date> Date::parse(std::string_view text) {
  if (all_blank(text)) return Date();
  std::string_view t = trimmed(text);
  int y, m, d;
  if (t.size() == 8 && read_num(t, 0, 4, y) && read_num(t, 4, 2, m) && read_num(t, 6, 2, d)) return from_ymd(y, m, d);
  // The length is tested first, so t[4] and t[7] exist. Both separators must be the same:
  // "2024.03-14" is refused.
  if (t.size() == 10 && (t[4] == '.' || t[4] == '-') && t[7] == t[4] && read_num(t, 0, 4, y) && read_num(t, 5, 2, m) &&
      read_num(t, 8, 2, d))
    return from_ymd(y, m, d);
  return std::nullopt;
}

// Civil-from-days and days-from-civil on the proleptic Gregorian calendar.
Date Date::from_days(std::int64_t z) {
  // Counts from 0000-03-01 instead: with years starting in March, the leap day comes last. Day 0
  // becomes 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10, which is 1 January; the step
  // for m <= 2 then turns 1969 into 1970.
  z += 719468;
  // Division truncates toward zero, so a negative z is shifted first to round down, which keeps
  // doe within 0 to 146096.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t y = yoe + era * 400;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
  if (y < 1 || y > 9999) return Date();
  return Date(static_cast<int>(y * 10000 + m * 100 + d));
}

std::int64_t Date::to_days() const {
  std::int64_t y = year(), m = month(), d = day();
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

Date Date::add_months(int n) const {
  if (empty()) return *this;
  // Counting months from zero lets / and % carry the year: 2024.01.31 plus 1 gives 24289, so year
  // 2024 and month 2, and the day drops to 29.
  int total = year() * 12 + (month() - 1) + n;
  int y = total / 12, m = total % 12 + 1;
  int d = day();
  if (d > days_in_month(y, m)) d = days_in_month(y, m);
  auto r = from_ymd(y, m, d);
  return r.value_or(Date());
}

std::string Date::to_text() const {
  if (empty()) return {};
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d.%02d.%02d", year(), month(), day());
  return buf;
}

std::string Date::to_text_padded() const { return empty() ? std::string("    .  .  ") : to_text(); }

std::string Date::to_dbf() const {
  if (empty()) return std::string(8, ' ');
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", year(), month(), day());
  return buf;
}

std::optional<DateTime> DateTime::from_parts(int y, int mo, int d, int h, int mi, int s) {
  auto date = Date::from_ymd(y, mo, d);
  if (!date || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return std::nullopt;
  return DateTime(*date, h * 3600 + mi * 60 + s);
}

std::optional<DateTime> DateTime::parse(std::string_view text) {
  std::string_view t = trimmed(text);
  if (t.empty() || all_blank(t)) return DateTime();
  auto d = Date::parse(t.substr(0, 10));
  if (!d) return std::nullopt;
  if (t.size() == 10) return DateTime(*d, 0);
  int h = 0, mi = 0, s = 0;
  std::string_view r = trimmed(t.substr(10));
  if (!(r.size() == 8 && r[2] == ':' && r[5] == ':' && read_num(r, 0, 2, h) && read_num(r, 3, 2, mi) &&
        read_num(r, 6, 2, s)) &&
      !(r.size() == 5 && r[2] == ':' && read_num(r, 0, 2, h) && read_num(r, 3, 2, mi)))
    return std::nullopt;
  // A time behind a blank date part, as in "----.--.-- 08:05", is refused.
  if (d->empty()) return std::nullopt;
  return from_parts(d->year(), d->month(), d->day(), h, mi, s);
}

DateTime DateTime::from_epoch_seconds(std::int64_t s) {
  // Rounds down before 1970 too: -1 gives day -1 and second 86399, which is 1969.12.31 23:59:59.
  std::int64_t days = s >= 0 ? s / 86400 : -((-s + 86399) / 86400);
  return DateTime(Date::from_days(days), static_cast<int>(s - days * 86400));
}

std::string DateTime::to_text() const {
  if (empty()) return {};
  // Each part is below 60 by construction; two digits are written whatever it holds, so the text
  // always has its nine characters (a formatted int could have needed more than the buffer).
  auto two = [](int v) { return std::string{static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)}; };
  return date_.to_text() + " " + two(hour()) + ":" + two(minute()) + ":" + two(second());
}

}  // namespace irv
