#include "lcdd_pump.h"

#include <QSocketNotifier>
#include <QTimer>

namespace pixelune {

LcddPump::LcddPump(DisplayDrivers& drivers, QObject* parent)
    : QObject(parent), drivers_(drivers), timer_(new QTimer(this)) {
  setObjectName(QStringLiteral("LcddPump"));
  timer_->setObjectName(QStringLiteral("LcddPumpTimer"));
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, &LcddPump::Run);
  drivers_.OnWaitChanged([this] { Sync(); });
  Sync();
}

LcddPump::~LcddPump() {
  drivers_.OnWaitChanged(nullptr);
}

void LcddPump::Run() {
  drivers_.Pump();  // tells Sync() what comes next
}

void LcddPump::Watch(QSocketNotifier*& notifier, int descriptor, bool wanted, int type) {
  if (notifier && (!wanted || notifier->socket() != descriptor)) {
    // A reconnection brings a new descriptor; a closed one must not stay watched.
    notifier->setEnabled(false);
    if (notifier->socket() != descriptor) {
      notifier->deleteLater();  // may be the one whose signal is running
      notifier = nullptr;
    }
  }
  if (!wanted) return;
  if (!notifier) {
    notifier = new QSocketNotifier(descriptor, static_cast<QSocketNotifier::Type>(type), this);
    connect(notifier, &QSocketNotifier::activated, this, &LcddPump::Run);
  }
  notifier->setEnabled(true);
}

void LcddPump::Sync() {
  const DisplayDriver::Wait wait = drivers_.NextWait();
  const bool watched = wait.descriptor >= 0;
  Watch(readable_, wait.descriptor, watched && wait.readable, QSocketNotifier::Read);
  Watch(writable_, wait.descriptor, watched && wait.writable, QSocketNotifier::Write);
  if (wait.afterNs >= 0) {
    // Rounded up: waking before the time would find nothing to do and wait again.
    timer_->start(static_cast<int>((wait.afterNs + 999'999) / 1'000'000));
  } else {
    timer_->stop();
  }
}

}  // namespace pixelune
