#pragma once
#include "platform/clock.h"

namespace pixelune {

class WindowsClock : public Clock {
 public:
  WindowsClock();
  std::int64_t MonotonicNs() const override;
  void Pause(std::int64_t ns) override;
  LocalDateTime Now() const override;
  LocalDateTime NowInSecond(std::int64_t& nsIntoSecond) const override;

 private:
  std::int64_t frequency_ = 1;  // performance counter ticks per second
};

}  // namespace pixelune
