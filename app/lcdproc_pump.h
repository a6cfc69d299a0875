#pragma once
// Waits for the LCDproc server's sockets in the window's event loop: a read notifier per
// connection and for the listener, a write notifier only while answers wait to go out. The
// server decides everything; this only wakes it.
#include <QObject>
#include <map>
#include <vector>

#include "lcdproc/server.h"

class QSocketNotifier;

namespace pixelune {

class LcdprocPump : public QObject {
  Q_OBJECT
 public:
  LcdprocPump(lcdproc::Server& server, QObject* parent);
  ~LcdprocPump() override;

 private:
  struct Pair {
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;
  };
  void Sync();
  void Wake();
  void Run();

  lcdproc::Server& server_;
  std::map<int, Pair> watched_;
  std::vector<lcdproc::Server::Wait> waits_;
  bool scheduled_ = false;
};

}  // namespace pixelune
