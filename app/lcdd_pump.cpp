/*
 * Keeps two socket notifiers and one timer in step with the wait the drivers report. Any of them
 * firing runs Pump(), and a changed wait returns through the subscription to Sync(), which sets
 * them again.
 */
#include "lcdd_pump.h"

#include <QTimer>

#include "descriptor_watch.h"

namespace pixelune {

LcddPump::LcddPump(DisplayDrivers& drivers, QObject* parent)
    : QObject(parent), drivers_(drivers), timer_(new QTimer(this)) {
  setObjectName(QStringLiteral("LcddPump"));
  timer_->setObjectName(QStringLiteral("LcddPumpTimer"));
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, &LcddPump::Run);
  waitChanged_ = drivers_.OnWaitChanged([this] { Sync(); });
  Sync();
}

void LcddPump::Run() {
  drivers_.Pump();  // tells Sync() what comes next
}

void LcddPump::Sync() {
  const DisplayDriver::Wait wait = drivers_.NextWait();
  // Without a descriptor both notifiers are off, whatever the flags say.
  const bool watched = wait.descriptor >= 0;
  WatchDescriptor(this, readable_, wait.descriptor, watched && wait.readable, QSocketNotifier::Read,
                  [this] { Run(); });
  WatchDescriptor(this, writable_, wait.descriptor, watched && wait.writable,
                  QSocketNotifier::Write, [this] { Run(); });
  // Negative means no deadline; 1'500'000 ns becomes 2 ms, and 0 fires at once.
  if (wait.afterNs >= 0) {
    // Rounded up: waking before the time would find nothing to do and wait again.
    timer_->start(static_cast<int>((wait.afterNs + 999'999) / 1'000'000));
  } else {
    // An earlier deadline would otherwise still fire.
    timer_->stop();
  }
}

}  // namespace pixelune
