#pragma once
#include <cstdint>
#include <limits>

namespace pixelune {

// A moment that never comes on the monotonic clock: nothing is due until something else
// happens.
inline constexpr std::int64_t kNeverNs = std::numeric_limits<std::int64_t>::max();

struct LocalDateTime {
  int year = 1970, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
  bool operator==(const LocalDateTime&) const = default;
};

// Time and waiting; tests replace it to run without real delays.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t MonotonicNs() const = 0;
  // Waits at least the given number of nanoseconds.
  virtual void Pause(std::int64_t ns) = 0;
  virtual LocalDateTime Now() const = 0;
  // Now(), with how far into that second the reading was taken (0 to 999 999 999), from one
  // reading of the clock; -1 when the clock cannot say.
  virtual LocalDateTime NowInSecond(std::int64_t& nsIntoSecond) const {
    nsIntoSecond = -1;
    return Now();
  }
};

}  // namespace pixelune
