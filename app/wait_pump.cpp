#include "wait_pump.h"

#include <QTimer>
#include <algorithm>

namespace pixelune {

WaitPump::WaitPump(Waitable& part, const Clock& clock, Style style, QObject* parent)
    : QObject(parent),
      part_(part),
      clock_(clock),
      style_(std::move(style)),
      timer_(new QTimer(this)) {
  setObjectName(style_.name);
  if (!style_.timerName.isEmpty()) timer_->setObjectName(style_.timerName);
  timer_->setSingleShot(true);
  timer_->setTimerType(style_.timerType);
  connect(timer_, &QTimer::timeout, this, &WaitPump::Run);
  waitChanged_ = part_.OnWaitChanged([this] { Sync(); });
  Sync();
}

WaitPump::~WaitPump() = default;

void WaitPump::Ready() {
  if (!style_.queued) return Run();
  if (scheduled_) return;
  scheduled_ = true;
  QMetaObject::invokeMethod(this, &WaitPump::Run, Qt::QueuedConnection);
}

void WaitPump::Run() {
  scheduled_ = false;
  pumping_ = true;  // what the pump changes is watched once, after it
  part_.Pump();
  pumping_ = false;
  Sync();
}

void WaitPump::Sync() {
  if (pumping_) return;
  waits_.clear();
  part_.Waits(waits_);
  // The sets are small (a client each at most): looked through rather than indexed, so a
  // sync at every frame allocates nothing.
  const auto wanted = [this](int fd) {
    std::pair<bool, bool> ways;  // read, write
    bool in = false;
    for (const DescriptorWait& w : waits_) {
      if (w.descriptor != fd) continue;
      in = true;
      ways.first = ways.first || w.read;
      ways.second = ways.second || w.write;
    }
    return std::pair{in, ways};
  };
  for (auto it = watched_.begin(); it != watched_.end();) {
    if (wanted(it->first).first) {
      ++it;
      continue;
    }
    // Deleted later: one may be the notifier whose signal is running.
    for (QSocketNotifier* n : {it->second.read, it->second.write}) {
      if (!n) continue;
      n->setEnabled(false);
      n->deleteLater();
    }
    it = watched_.erase(it);
  }
  // A descriptor wanted for neither way stays in the set for its hangup alone, which a
  // notifier cannot watch: its notifiers wait, disabled, for the next time it is wanted.
  for (const DescriptorWait& w : waits_) {
    if (w.descriptor < 0) continue;
    const auto ways = wanted(w.descriptor).second;
    Ways& n = watched_[w.descriptor];
    Arm(n.read, w.descriptor, QSocketNotifier::Read, ways.first);
    Arm(n.write, w.descriptor, QSocketNotifier::Write, ways.second);
  }
  const std::int64_t due = part_.DeadlineNs();
  if (due == kNeverNs) {
    timer_->stop();
    return;
  }
  const std::int64_t in = std::max<std::int64_t>(due - clock_.MonotonicNs(), 0);
  // Rounded up: waking before the time would find nothing to do and wait again. A far
  // deadline is looked at again within the hour.
  timer_->start(static_cast<int>(std::min<std::int64_t>((in + 999'999) / 1'000'000, 3'600'000)));
}

void WaitPump::Arm(QSocketNotifier*& notifier, int descriptor, QSocketNotifier::Type type,
                   bool wanted) {
  if (!notifier) {
    if (!wanted) return;
    notifier = new QSocketNotifier(descriptor, type, this);
    if (type == QSocketNotifier::Write && !style_.writableName.isEmpty())
      notifier->setObjectName(style_.writableName);
    connect(notifier, &QSocketNotifier::activated, this, &WaitPump::Ready);
  }
  notifier->setEnabled(wanted);
}

QSocketNotifier* WaitPump::Notifier(QSocketNotifier::Type type) const {
  for (const auto& [fd, ways] : watched_)
    if (QSocketNotifier* n = type == QSocketNotifier::Read ? ways.read : ways.write) return n;
  return nullptr;
}

}  // namespace pixelune
