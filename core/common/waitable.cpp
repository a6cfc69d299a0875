/*
 * Collects waits and deadlines before a poll and pumps the ready parts after it; PumpReady relies
 * on what the last Gather stored.
 */
#include "common/waitable.h"

#include <algorithm>

namespace pixelune {

std::int64_t WaitList::Gather() {
  waits_.clear();
  ends_.clear();
  deadlines_.clear();
  std::int64_t first = kNeverNs;
  for (const Waitable* part : parts_) {
    part->Waits(waits_);
    ends_.push_back(waits_.size());
    deadlines_.push_back(part->DeadlineNs());
    first = std::min(first, deadlines_.back());
  }
  return first;
}

void WaitList::PumpReady(const std::function<bool(std::size_t)>& fired, std::int64_t nowNs) {
  std::size_t from = 0;
  for (std::size_t p = 0; p < parts_.size(); ++p) {
    bool ready = nowNs >= deadlines_[p];
    for (std::size_t i = from; i < ends_[p] && !ready; ++i) ready = fired(i);
    // Moves on even when the deadline skipped the descriptor checks, keeping the next part's
    // indexes right.
    from = ends_[p];
    if (ready) parts_[p]->Pump();
  }
}

}  // namespace pixelune
