#include "descriptor_pump.h"

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>

#include "platform/clock.h"

namespace pixelune {

DescriptorPump::DescriptorPump(const QString& name, Parts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)) {
  setObjectName(name);
  if (parts_.nextDueNs) {
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &DescriptorPump::Run);
  }
}

void DescriptorPump::Wake() {
  // Each run is bounded, and the window's own events come between two.
  if (scheduled_) return;
  scheduled_ = true;
  QMetaObject::invokeMethod(this, &DescriptorPump::Run, Qt::QueuedConnection);
}

void DescriptorPump::Run() {
  scheduled_ = false;
  parts_.pump();
  Sync();
}

void DescriptorPump::Sync() {
  waits_.clear();
  parts_.waits(waits_);
  std::map<int, std::pair<bool, bool>> wanted;  // read, write
  for (const auto& w : waits_) wanted[w.descriptor] = {w.read, w.write};
  for (auto it = watched_.begin(); it != watched_.end();) {
    if (wanted.count(it->first)) {
      ++it;
      continue;
    }
    // Closed already or about to be, and the next connection or run may get the same number:
    // never left watched. Deleted later, as one may be the notifier whose signal is running.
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
      connect(p.read, &QSocketNotifier::activated, this, &DescriptorPump::Wake);
      connect(p.write, &QSocketNotifier::activated, this, &DescriptorPump::Wake);
    }
    p.read->setEnabled(ways.first);
    p.write->setEnabled(ways.second);
  }
  if (!timer_) return;
  const std::int64_t due = parts_.nextDueNs();
  if (due == kNeverNs) {
    timer_->stop();
    return;
  }
  const std::int64_t in = std::max<std::int64_t>(due - parts_.clock->MonotonicNs(), 0);
  // Rounded up: waking before the time would find nothing to do and wait again.
  timer_->start(static_cast<int>(std::min<std::int64_t>((in + 999'999) / 1'000'000, 3'600'000)));
}

}  // namespace pixelune
