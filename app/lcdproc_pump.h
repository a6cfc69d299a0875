#pragma once
// Waits for the LCDproc server's sockets in the window's event loop: a read notifier per
// connection and for the listener, a write notifier only while answers wait to go out. The
// server decides everything; this only wakes it.
#include "common/subscription.h"
#include "descriptor_pump.h"
#include "lcdproc/server.h"

namespace pixelune {

class LcdprocPump : public DescriptorPump {
  Q_OBJECT
 public:
  LcdprocPump(lcdproc::Server& server, QObject* parent);

 private:
  lcdproc::Server& server_;
  std::vector<lcdproc::Server::Wait> serverWaits_;
  Subscription waitChanged_;  // last: it goes first, before what Sync() uses
};

}  // namespace pixelune
