#include "user_variables_pump.h"

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>

namespace pixelune {

UserVariablesPump::UserVariablesPump(UserVariables& variables, const Clock& clock, QObject* parent)
    : QObject(parent), variables_(variables), clock_(clock), timer_(new QTimer(this)) {
  setObjectName(QStringLiteral("UserVariablesPump"));
  timer_->setSingleShot(true);
  timer_->setTimerType(Qt::PreciseTimer);
  connect(timer_, &QTimer::timeout, this, &UserVariablesPump::Run);
  variables_.OnWaitChanged([this] { Sync(); });
  Sync();
}

UserVariablesPump::~UserVariablesPump() {
  variables_.OnWaitChanged(nullptr);
}

void UserVariablesPump::Wake() {
  // However many descriptors are ready, one run per pass of the event loop.
  if (scheduled_) return;
  scheduled_ = true;
  QMetaObject::invokeMethod(this, &UserVariablesPump::Run, Qt::QueuedConnection);
}

void UserVariablesPump::Run() {
  scheduled_ = false;
  variables_.Pump();
  Sync();
}

void UserVariablesPump::Sync() {
  waits_.clear();
  variables_.Waits(waits_);
  std::map<int, std::pair<bool, bool>> wanted;  // read, write
  for (const auto& w : waits_) wanted[w.descriptor] = {w.read, w.write};
  for (auto it = watched_.begin(); it != watched_.end();) {
    if (wanted.count(it->first)) {
      ++it;
      continue;
    }
    // A run that ended closed its descriptors, and the next may get the same numbers: never
    // left watched. Deleted later, as one may be the notifier whose signal is running.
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
      connect(p.read, &QSocketNotifier::activated, this, &UserVariablesPump::Wake);
      connect(p.write, &QSocketNotifier::activated, this, &UserVariablesPump::Wake);
    }
    p.read->setEnabled(ways.first);
    p.write->setEnabled(ways.second);
  }
  const std::int64_t due = variables_.NextDueNs();
  if (due == kNeverNs) {
    timer_->stop();
    return;
  }
  const std::int64_t in = std::max<std::int64_t>(due - clock_.MonotonicNs(), 0);
  // Rounded up: waking before the time would find nothing to do and wait again.
  timer_->start(static_cast<int>(std::min<std::int64_t>((in + 999'999) / 1'000'000, 3'600'000)));
}

}  // namespace pixelune
