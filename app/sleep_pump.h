#pragma once
// Watches logind's announcements for the window: a notifier for each way the system bus can
// be ready and a single-shot timer for its deadlines and for the goodbye page's progress
// before a sleep. Without a system bus it watches nothing.
#include <QObject>

#include "shell/farewell.h"

class QSocketNotifier;
class QTimer;

namespace pixelune {

class Clock;

class SleepPump : public QObject {
  Q_OBJECT
 public:
  SleepPump(SleepCycle& sleep, const Clock& clock, QObject* parent);

 private:
  void Run();
  void Sync();

  SleepCycle& sleep_;
  const Clock& clock_;
  QSocketNotifier* readable_ = nullptr;
  QSocketNotifier* writable_ = nullptr;
  QTimer* timer_ = nullptr;
};

}  // namespace pixelune
