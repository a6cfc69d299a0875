#pragma once
// Wakes a core part that waits on a changing set of descriptors (the LCDproc server's
// connections, the user's commands' pipes) and, if it has one, a deadline, from the window's
// event loop: a read and a write notifier per descriptor, enabled as the part asks, and a
// single-shot timer. The part decides everything; this only wakes it, once per pass of the
// loop however many of its descriptors are ready.
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "platform/clock.h"

class QSocketNotifier;
class QTimer;

namespace pixelune {

struct WatchedDescriptor {
  int descriptor = -1;
  bool read = true;
  bool write = false;
};

class DescriptorPump : public QObject {
  Q_OBJECT
 public:
  struct Parts {
    std::function<void(std::vector<WatchedDescriptor>&)> waits;
    std::function<void()> pump;
    // The next moment the part must run without any descriptor ready; empty when it has none.
    std::function<std::int64_t()> nextDueNs;
    const Clock* clock = nullptr;
  };
  DescriptorPump(const QString& name, Parts parts, QObject* parent);

  // Watches what the part waits on now; the part calls it when that changes.
  void Sync();

 private:
  struct Pair {
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;
  };
  void Wake();
  void Run();

  Parts parts_;
  std::map<int, Pair> watched_;
  std::vector<WatchedDescriptor> waits_;
  QTimer* timer_ = nullptr;
  bool scheduled_ = false;
};

}  // namespace pixelune
