#include "serial_pump.h"

#include <QSocketNotifier>
#include <QTimer>

namespace pixelune {

SerialPump::SerialPump(SerialChannel& channel, QObject* parent)
    : QObject(parent), channel_(channel), timer_(new QTimer(this)) {
  setObjectName(QStringLiteral("SerialPump"));
  timer_->setObjectName(QStringLiteral("SerialPumpTimer"));
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, &SerialPump::Run);
  waitChanged_ = channel_.OnWaitChanged([this] { Sync(); });
  Sync();
}

void SerialPump::Run() {
  channel_.Pump();  // tells Sync() what comes next
}

void SerialPump::Sync() {
  const SerialChannel::Wait wait = channel_.NextWait();
  if (wait.descriptor >= 0) {
    if (notifier_ && notifier_->socket() != wait.descriptor) {
      notifier_->setEnabled(false);
      notifier_->deleteLater();  // may be the one whose signal is running
      notifier_ = nullptr;
    }
    if (!notifier_) {
      notifier_ = new QSocketNotifier(wait.descriptor, QSocketNotifier::Write, this);
      notifier_->setObjectName(QStringLiteral("SerialWritable"));
      connect(notifier_, &QSocketNotifier::activated, this, &SerialPump::Run);
    }
    notifier_->setEnabled(true);
  } else if (notifier_) {
    // Also before the descriptor closes: a closed one must not stay watched.
    notifier_->setEnabled(false);
  }
  if (wait.afterNs >= 0) {
    // Rounded up: waking before the time would find nothing to do and wait again.
    timer_->start(static_cast<int>((wait.afterNs + 999'999) / 1'000'000));
  } else {
    timer_->stop();
  }
}

}  // namespace pixelune
