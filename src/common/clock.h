// Time of day for everything that reads the calendar or counts down (stop monitor, window
// timeouts, the working month at first start). Tests drive a manual clock.
#pragma once

#include "common/date.h"

namespace irv {

class Clock {
 public:
  virtual ~Clock() = default;
  // Local wall-clock time, to the second.
  virtual DateTime now() const = 0;
  Date today() const { return now().date(); }
};

class SystemClock : public Clock {
 public:
  DateTime now() const override;
};

// A clock that stands still until moved; for tests and for replaying a scenario.
class ManualClock : public Clock {
 public:
  explicit ManualClock(DateTime t) : t_(t) {}
  DateTime now() const override { return t_; }
  void set(DateTime t) { t_ = t; }
  void advance_seconds(long long s) { t_ = t_.add_seconds(s); }

 private:
  DateTime t_;
};

}  // namespace irv
