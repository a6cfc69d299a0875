/*
 * Turns the LCDproc server's waits into DescriptorPump's form, and syncs again at each change the
 * server reports.
 */
#include "lcdproc_pump.h"

namespace pixelune {

// The base is built before server_ is bound, so the callbacks can run only from the constructor's
// body on.
LcdprocPump::LcdprocPump(lcdproc::Server& server, QObject* parent)
    : DescriptorPump(QStringLiteral("LcdprocPump"),
                     {.waits =
                          [this](std::vector<WatchedDescriptor>& out) {
                            serverWaits_.clear();
                            server_.Waits(serverWaits_);
                            for (const auto& w : serverWaits_)
                              out.push_back({w.descriptor, w.read, w.write});
                          },
                      .pump = [this] { server_.Pump(); }},
                     parent),
      server_(server) {
  waitChanged_ = server_.OnWaitChanged([this] { Sync(); });
  Sync();
}

}  // namespace pixelune
