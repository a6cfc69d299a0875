#include "lcdproc_pump.h"

#include <QSocketNotifier>

namespace pixelune {

LcdprocPump::LcdprocPump(lcdproc::Server& server, QObject* parent)
    : QObject(parent), server_(server) {
  setObjectName(QStringLiteral("LcdprocPump"));
  server_.OnWaitChanged([this] { Sync(); });
  Sync();
}

LcdprocPump::~LcdprocPump() {
  server_.OnWaitChanged(nullptr);
}

void LcdprocPump::Run() {
  if (running_) return;
  running_ = true;
  server_.Pump();  // tells Sync() what to wait for next
  running_ = false;
}

void LcdprocPump::Sync() {
  waits_.clear();
  server_.Waits(waits_);
  std::map<int, bool> wanted;
  for (const auto& w : waits_) wanted[w.descriptor] = w.write;
  for (auto it = watched_.begin(); it != watched_.end();) {
    if (wanted.count(it->first)) {
      ++it;
      continue;
    }
    // Closed already or about to be: never left watched. Deleted later, as one of them
    // may be the notifier whose signal is running.
    for (QSocketNotifier* n : {it->second.read, it->second.write}) {
      n->setEnabled(false);
      n->deleteLater();
    }
    it = watched_.erase(it);
  }
  for (const auto& [fd, write] : wanted) {
    Pair& p = watched_[fd];
    if (!p.read) {
      p.read = new QSocketNotifier(fd, QSocketNotifier::Read, this);
      p.write = new QSocketNotifier(fd, QSocketNotifier::Write, this);
      connect(p.read, &QSocketNotifier::activated, this, &LcdprocPump::Run);
      connect(p.write, &QSocketNotifier::activated, this, &LcdprocPump::Run);
    }
    p.read->setEnabled(true);
    p.write->setEnabled(write);
  }
}

}  // namespace pixelune
