#pragma once
#include "platform/clock.h"

namespace pixelune {

class LinuxClock : public Clock {
 public:
  std::int64_t MonotonicNs() const override;
  // Short waits spin on the monotonic clock (sleeping overshoots by tens of
  // microseconds); waits of a millisecond or more sleep.
  void Pause(std::int64_t ns) override;
  LocalDateTime Now() const override;
  LocalDateTime NowInSecond(std::int64_t& nsIntoSecond) const override;
};

}  // namespace pixelune
