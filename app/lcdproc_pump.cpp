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

void LcdprocPump::Wake() {
  // However many of its sockets are ready, the server runs once per pass of the event loop:
  // each run is bounded, and the window's own events come between two.
  if (scheduled_) return;
  scheduled_ = true;
  QMetaObject::invokeMethod(this, &LcdprocPump::Run, Qt::QueuedConnection);
}

void LcdprocPump::Run() {
  scheduled_ = false;
  server_.Pump();  // tells Sync() what to wait for next
}

void LcdprocPump::Sync() {
  waits_.clear();
  server_.Waits(waits_);
  std::map<int, std::pair<bool, bool>> wanted;  // read, write
  for (const auto& w : waits_) wanted[w.descriptor] = {w.read, w.write};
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
  for (const auto& [fd, ways] : wanted) {
    Pair& p = watched_[fd];
    if (!p.read) {
      p.read = new QSocketNotifier(fd, QSocketNotifier::Read, this);
      p.write = new QSocketNotifier(fd, QSocketNotifier::Write, this);
      connect(p.read, &QSocketNotifier::activated, this, &LcdprocPump::Wake);
      connect(p.write, &QSocketNotifier::activated, this, &LcdprocPump::Wake);
    }
    p.read->setEnabled(ways.first);
    p.write->setEnabled(ways.second);
  }
}

}  // namespace pixelune
