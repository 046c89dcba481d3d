/*
 * Turns the system time into a local DateTime; a leap second (60) is held at 59 so that from_parts
 * accepts it.
 */
#include "common/clock.h"

#include <ctime>

namespace irv {

DateTime SystemClock::now() const {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &t);
#else
  localtime_r(&t, &tm);
#endif
  auto dt = DateTime::from_parts(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                                 tm.tm_sec > 59 ? 59 : tm.tm_sec);
  return dt.value_or(DateTime());
}

}  // namespace irv
