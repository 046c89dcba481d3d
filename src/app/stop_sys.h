// The stop monitor in the running program: a Qt timer that calls StopMonitor::tick() and follows
// its interval (30 s, 5 s during a countdown).
#pragma once

#include <QObject>
#include <QTimer>

#include <memory>

#include "app/stop_monitor.h"

namespace irv {

class StopSys : public QObject {
  Q_OBJECT
 public:
  // Takes the monitor; refuses the start at once when a stop is in force (the program ends).
  explicit StopSys(std::unique_ptr<StopMonitor> monitor, QObject* parent = nullptr);
  StopMonitor& monitor() { return *monitor_; }
  const QTimer& timer() const { return timer_; }
  void tick();

 private:
  std::unique_ptr<StopMonitor> monitor_;
  QTimer timer_;
};

}  // namespace irv
