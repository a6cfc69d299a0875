#pragma once
// Lets the refresh timer sleep through ticks that could change nothing: after a tick, and
// whenever the event loop is about to wait, it asks when the display can next change and,
// when that is further than the next tick, stops the timer and wakes for the first tick at
// or after that moment.
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>

#include "platform/clock.h"

namespace pixelune {

class RefreshPlanner : public QObject {
  Q_OBJECT

 public:
  // due: the first moment (monotonic) a tick could change anything; tick: one refresh.
  RefreshPlanner(QTimer& refresh, const Clock& clock, std::function<std::int64_t(std::int64_t)> due,
                 std::function<void()> tick, QObject* parent);

  // After a tick or anything that may have changed what the display shows.
  void Plan();
  // The window closes: no more wake-ups.
  void Stop();
  bool Asleep() const { return asleep_; }

 private:
  void Wake();

  QTimer& refresh_;
  const Clock& clock_;
  std::function<std::int64_t(std::int64_t)> due_;
  std::function<void()> tick_;
  QTimer wake_;
  bool asleep_ = false;        // the refresh timer is stopped here, not by its owner
  std::int64_t gridNs_ = 0;    // a moment of the ticks' grid: the last tick
  std::int64_t wakeAtNs_ = 0;  // the tick wake_ is set for
};

}  // namespace pixelune
