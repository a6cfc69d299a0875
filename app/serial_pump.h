#pragma once
// Drives the serial channel from the event loop without polling: a socket notifier on the
// port's descriptor, enabled only while bytes wait for it, and a single-shot timer for what
// has a time (a lost device's next try, a port keeping its driver queue short). Idle, it
// costs no wakeup at all.
#include <QObject>

#include "common/subscription.h"
#include "output/serial_channel.h"

class QSocketNotifier;
class QTimer;

namespace pixelune {

class SerialPump : public QObject {
  Q_OBJECT
 public:
  SerialPump(SerialChannel& channel, QObject* parent);

  // What the loop waits on now (for tests): the notifier may be null or disabled.
  QSocketNotifier* Notifier() const { return notifier_; }
  QTimer* Timer() const { return timer_; }

 private:
  void Run();
  void Sync();

  SerialChannel& channel_;
  QSocketNotifier* notifier_ = nullptr;
  QTimer* timer_ = nullptr;
  Subscription waitChanged_;  // last: it goes first, before what Sync() uses
};

}  // namespace pixelune
