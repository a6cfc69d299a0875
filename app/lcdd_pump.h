#pragma once
// Drives the chosen display's own connection (LCDd's) from the window's event loop: a notifier for
// each way the socket can be ready, enabled only when the client waits for it, and a single-shot
// timer for its deadlines and its next try. Connected and idle, it watches nothing: the refresh
// tick reads LCDd's answers.
#include <QObject>

#include "common/subscription.h"
#include "shell/app_context.h"

class QSocketNotifier;
class QTimer;

namespace pixelune {

class LcddPump : public QObject {
  Q_OBJECT
 public:
  LcddPump(DisplayDrivers& drivers, QObject* parent);

  QTimer* Timer() const { return timer_; }

 private:
  void Run();
  void Sync();

  DisplayDrivers& drivers_;
  QSocketNotifier* readable_ = nullptr;
  QSocketNotifier* writable_ = nullptr;
  QTimer* timer_ = nullptr;
  Subscription waitChanged_;  // last: it goes first, before what Sync() uses
};

}  // namespace pixelune
