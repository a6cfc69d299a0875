#include "windows_clock.h"

#include "win_api.h"

namespace pixelune {

WindowsClock::WindowsClock() {
  LARGE_INTEGER f{};
  if (::QueryPerformanceFrequency(&f) && f.QuadPart > 0) frequency_ = f.QuadPart;
}

std::int64_t WindowsClock::MonotonicNs() const {
  LARGE_INTEGER c{};
  ::QueryPerformanceCounter(&c);
  // Split so that the product cannot overflow after months of uptime.
  const std::int64_t seconds = c.QuadPart / frequency_;
  const std::int64_t rest = c.QuadPart % frequency_;
  return seconds * 1'000'000'000 + rest * 1'000'000'000 / frequency_;
}

void WindowsClock::Pause(std::int64_t ns) {
  if (ns <= 0) return;
  const std::int64_t end = MonotonicNs() + ns;
  // Sleep's granularity is the system tick: sleep the whole milliseconds, spin the rest.
  if (ns >= 1'000'000) ::Sleep(static_cast<DWORD>(ns / 1'000'000));
  while (MonotonicNs() < end) {
  }
}

LocalDateTime WindowsClock::Now() const {
  std::int64_t ns = 0;
  return NowInSecond(ns);
}

LocalDateTime WindowsClock::NowInSecond(std::int64_t& nsIntoSecond) const {
  SYSTEMTIME t{};
  ::GetLocalTime(&t);
  nsIntoSecond = static_cast<std::int64_t>(t.wMilliseconds) * 1'000'000;
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

}  // namespace pixelune
