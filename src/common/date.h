// Calendar dates and datetimes with an empty value that compares earlier than every real one.
// Shown and typed as year.month.day with a four-digit year: 2024.03.14.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace irv {

int days_in_month(int year, int month);
bool is_leap_year(int year);

class Date {
 public:
  constexpr Date() = default;  // empty
  // Nothing for an impossible date. Years 1 to 9999.
  static std::optional<Date> from_ymd(int y, int m, int d);
  // REQUIRES: a valid date (checked only by assertion); for constants and computed dates.
  static Date ymd(int y, int m, int d);
  // "2024.03.14" (also "2024-03-14" and the eight digits "20240314"); blanks or
  // "    .  .  " give the empty date; anything else gives nothing.
  static std::optional<Date> parse(std::string_view text);
  // Days since 1970-01-01 (negative before) -> date.
  static Date from_days(std::int64_t days);
  // Julian day number (2451545 is 2000-01-01), as the 'T' field layout stores it.
  static Date from_julian(std::int64_t jdn) { return from_days(jdn - 2440588); }

  bool empty() const { return ymd_ == 0; }
  int year() const { return ymd_ / 10000; }
  int month() const { return ymd_ / 100 % 100; }
  int day() const { return ymd_ % 100; }
  // REQUIRES: !empty().
  std::int64_t to_days() const;
  std::int64_t to_julian() const { return to_days() + 2440588; }

  Date add_days(std::int64_t n) const { return empty() ? *this : from_days(to_days() + n); }
  // Same day n months later, clamped to the month's last day.
  Date add_months(int n) const;
  Date first_of_month() const { return empty() ? *this : ymd(year(), month(), 1); }
  Date last_of_month() const { return empty() ? *this : ymd(year(), month(), days_in_month(year(), month())); }

  // "2024.03.14"; empty text for the empty date.
  std::string to_text() const;
  // "2024.03.14"; "    .  .  " for the empty date (ten characters either way).
  std::string to_text_padded() const;
  // "20240314"; eight blanks for the empty date (the D field layout).
  std::string to_dbf() const;

  friend constexpr auto operator<=>(Date a, Date b) = default;

 private:
  constexpr explicit Date(int ymd) : ymd_(ymd) {}
  int ymd_ = 0;  // y*10000 + m*100 + d; 0 is empty and sorts first
};

class DateTime {
 public:
  constexpr DateTime() = default;  // empty
  DateTime(Date d, int seconds_of_day) : date_(d), secs_(d.empty() ? 0 : seconds_of_day) {}
  static std::optional<DateTime> from_parts(int y, int mo, int d, int h, int mi, int s);
  // "2024.03.14 08:05:00"; blanks give the empty value.
  static std::optional<DateTime> parse(std::string_view text);
  // Seconds since 1970-01-01 00:00:00 (local wall time, no zone arithmetic).
  static DateTime from_epoch_seconds(std::int64_t s);

  bool empty() const { return date_.empty(); }
  Date date() const { return date_; }
  int seconds_of_day() const { return secs_; }
  int hour() const { return secs_ / 3600; }
  int minute() const { return secs_ / 60 % 60; }
  int second() const { return secs_ % 60; }
  // REQUIRES: !empty().
  std::int64_t to_epoch_seconds() const { return date_.to_days() * 86400 + secs_; }
  DateTime add_seconds(std::int64_t n) const { return empty() ? *this : from_epoch_seconds(to_epoch_seconds() + n); }

  // "2024.03.14 08:05:00"; empty text for the empty value.
  std::string to_text() const;

  friend constexpr auto operator<=>(const DateTime& a, const DateTime& b) = default;

 private:
  Date date_;
  int secs_ = 0;
};

}  // namespace irv
