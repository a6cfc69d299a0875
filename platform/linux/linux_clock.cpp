#include "linux_clock.h"

#include <ctime>

namespace pixelune {

std::int64_t LinuxClock::MonotonicNs() const {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void LinuxClock::Pause(std::int64_t ns) {
  if (ns <= 0) return;
  const std::int64_t end = MonotonicNs() + ns;
  if (ns >= 1'000'000) {
    timespec ts{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    while (::clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, &ts) != 0) {
    }
  }
  while (MonotonicNs() < end) {
  }
}

LocalDateTime LinuxClock::Now() const {
  std::int64_t ns = 0;
  return NowInSecond(ns);
}

LocalDateTime LinuxClock::NowInSecond(std::int64_t& nsIntoSecond) const {
  // The refresh asks several times a second; the broken-down time changes once a second.
  // (localtime_r reads the zone once per process, so the same second always gives the same
  // answer.)
  thread_local std::time_t lastSecond = -1;
  thread_local LocalDateTime last;
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  nsIntoSecond = ts.tv_nsec;
  const std::time_t t = ts.tv_sec;
  if (t == lastSecond) return last;
  std::tm tm{};
  ::localtime_r(&t, &tm);
  last = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  lastSecond = t;
  return last;
}

}  // namespace pixelune
