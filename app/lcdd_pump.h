#pragma once
// Drives the LCDd connection from the window's event loop: a notifier for each way the socket
// can be ready, enabled only when the client waits for it, and a single-shot timer for its
// deadlines and its next try. Connected and idle, it watches nothing: the refresh tick reads
// LCDd's answers.
#include <QObject>

#include "output/lcdd_display.h"

class QSocketNotifier;
class QTimer;

namespace pixelune {

class LcddPump : public QObject {
  Q_OBJECT
 public:
  LcddPump(LcddDisplay& lcdd, QObject* parent);
  ~LcddPump() override;

  QTimer* Timer() const { return timer_; }

 private:
  void Run();
  void Sync();
  void Watch(QSocketNotifier*& notifier, int descriptor, bool wanted, int type);

  LcddDisplay& lcdd_;
  QSocketNotifier* readable_ = nullptr;
  QSocketNotifier* writable_ = nullptr;
  QTimer* timer_ = nullptr;
};

}  // namespace pixelune
