#include "app/stop_sys.h"

namespace irv {

StopSys::StopSys(std::unique_ptr<StopMonitor> monitor, QObject* parent)
    : QObject(parent), monitor_(std::move(monitor)) {
  setObjectName(QStringLiteral("stop_sys"));
  if (!monitor_->at_creation()) return;
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &StopSys::tick);
  timer_.start(monitor_->interval_ms());
}

void StopSys::tick() {
  // Single shot, restarted after the tick: a message shown by the tick runs its own event loop,
  // and the next tick must not start inside it.
  timer_.stop();
  monitor_->tick();
  if (!monitor_->closed()) timer_.start(monitor_->interval_ms());
}

}  // namespace irv
