/*
 * Runs the sleep cycle from the event loop. A ready descriptor or the timer leads to Run(), which
 * pumps the cycle with the current time; Sync() then sets both notifiers and the timer from its
 * next wait.
 */
#include "sleep_pump.h"

#include <QTimer>

#include "descriptor_watch.h"
#include "platform/clock.h"

namespace pixelune {

SleepPump::SleepPump(SleepCycle& sleep, const Clock& clock, QObject* parent)
    : QObject(parent), sleep_(sleep), clock_(clock), timer_(new QTimer(this)) {
  setObjectName(QStringLiteral("SleepPump"));
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, &SleepPump::Run);
  // Without a goodbye page the window leaves the last frame, at a sleep as when it closes.
  if (sleep_.Start(Farewell::Blank::kKeep)) Sync();
}

void SleepPump::Run() {
  sleep_.Pump(clock_.MonotonicNs());
  Sync();
}

void SleepPump::Sync() {
  const SleepWatch::Wait wait = sleep_.NextWait();
  const bool watched = wait.descriptor >= 0;
  WatchDescriptor(this, readable_, wait.descriptor, watched && wait.readable, QSocketNotifier::Read,
                  [this] { Run(); });
  WatchDescriptor(this, writable_, wait.descriptor, watched && wait.writable,
                  QSocketNotifier::Write, [this] { Run(); });
  // Rounded up to whole milliseconds, so 1,500,000 ns gives 2, and capped at one day to fit the
  // timer's int.
  if (wait.afterNs >= 0)
    timer_->start(static_cast<int>(
        std::min<std::int64_t>((wait.afterNs + 999'999) / 1'000'000, 24 * 3600 * 1000)));
  else
    timer_->stop();
}

}  // namespace pixelune
