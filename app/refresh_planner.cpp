#include "refresh_planner.h"

#include <QAbstractEventDispatcher>

#include "engine/display_lines.h"

namespace pixelune {

RefreshPlanner::RefreshPlanner(QTimer& refresh, const Clock& clock,
                               std::function<std::int64_t(std::int64_t)> due,
                               std::function<void()> tick, QObject* parent)
    : QObject(parent),
      refresh_(refresh),
      clock_(clock),
      due_(std::move(due)),
      tick_(std::move(tick)) {
  wake_.setSingleShot(true);
  wake_.setTimerType(Qt::PreciseTimer);
  connect(&wake_, &QTimer::timeout, this, &RefreshPlanner::Wake);
  // Whatever the loop handled (a click, a client's screen, a link that came back) is
  // looked at before it sleeps again.
  if (auto* dispatcher = QAbstractEventDispatcher::instance(thread()))
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &RefreshPlanner::Plan);
}

void RefreshPlanner::Plan() {
  if (!asleep_ && !refresh_.isActive()) return;  // stopped by its owner
  const std::int64_t now = clock_.MonotonicNs();
  const std::int64_t period = static_cast<std::int64_t>(refresh_.interval()) * 1'000'000;
  if (!asleep_) gridNs_ = now;  // called from the tick: the timer's phase
  const std::int64_t at = NextGridTickNs(gridNs_, period, now + 1, due_(now));
  if (at <= now + period) {
    // The next tick comes soon enough: the timer runs.
    if (asleep_) Wake();
    return;
  }
  if (asleep_ && at >= wakeAtNs_) return;
  asleep_ = true;
  refresh_.stop();
  wakeAtNs_ = at;
  wake_.start(static_cast<int>((at - now + 999'999) / 1'000'000));
}

void RefreshPlanner::Wake() {
  wake_.stop();
  asleep_ = false;
  refresh_.start();
  tick_();
}

void RefreshPlanner::Stop() {
  wake_.stop();
  asleep_ = false;
}

}  // namespace pixelune
