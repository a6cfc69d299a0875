#pragma once
// Wakes a part that waits (a display's link, the LCDproc server, the user's variables, the
// system's sleep) from the window's event loop, without polling: a notifier for each way a
// descriptor is wanted, kept but disabled while the descriptor stays in the part's set and
// dropped when it leaves (a closed descriptor must not stay watched, and its number may come
// back for another file), and one single-shot timer for the deadline. The part decides
// everything; this only wakes it, and watches again what it asks after each pump and each
// change it announces. Idle, it costs no wakeup at all.
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <map>
#include <vector>

#include "common/waitable.h"
#include "platform/clock.h"

class QTimer;

namespace pixelune {

class WaitPump : public QObject {
  Q_OBJECT
 public:
  struct Style {
    QString name;
    QString timerName;     // empty: none
    QString writableName;  // the write notifiers'; empty: none
    // Pumps from a queued call, once per pass of the loop however many descriptors are
    // ready, so that the window's own events come between two bounded pumps of a part with
    // many peers. Otherwise at once.
    bool queued = false;
    Qt::TimerType timerType = Qt::CoarseTimer;
  };
  WaitPump(Waitable& part, const Clock& clock, Style style, QObject* parent);
  ~WaitPump() override;

  // Watches what the part waits on now.
  void Sync();

  // What the loop waits on now (for tests): the first notifier of that way, may be null or
  // disabled.
  QSocketNotifier* Notifier(QSocketNotifier::Type type) const;
  QTimer* Timer() const { return timer_; }

 private:
  struct Ways {
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;
  };
  void Ready();
  void Run();
  void Arm(QSocketNotifier*& notifier, int descriptor, QSocketNotifier::Type type, bool wanted);

  Waitable& part_;
  const Clock& clock_;
  Style style_;
  std::map<int, Ways> watched_;
  std::vector<DescriptorWait> waits_;  // reused from sync to sync
  QTimer* timer_ = nullptr;
  bool scheduled_ = false;
  bool pumping_ = false;
  Subscription waitChanged_;  // last: goes first
};

}  // namespace pixelune
