#include "sources/date_time.h"

namespace pixelune {
namespace {

enum : std::size_t { kDate, kTime };
constexpr TokenRule kTokens[] = {{"%%date"}, {"%%time"}};

constexpr std::int64_t kSecondNs = 1'000'000'000;

}  // namespace

std::span<const TokenRule> DateTimeSource::Tokens() const {
  return kTokens;
}

bool DateTimeSource::BeginLine() {
  if (!clock_ || !regional_) return false;
  // One reading of the clock per line: the date and the time of one line never straddle
  // midnight.
  std::int64_t into = -1;
  now_ = clock_->NowInSecond(into);
  const std::int64_t mono = clock_->MonotonicNs();
  read_ = true;
  if (into < 0 || into >= kSecondNs) {
    secondDueNs_ = dateDueNs_ = mono;  // a clock that cannot say: every tick
    return true;
  }
  secondDueNs_ = mono + (kSecondNs - into);
  // The date moves at midnight; waking at each hour also follows a clock that was set or a
  // change of time zone.
  const std::int64_t toHour = (59 - now_.minute) * 60 + (59 - now_.second);
  dateDueNs_ = secondDueNs_ + (toHour > 0 ? toHour : 0) * kSecondNs;
  return true;
}

std::string_view DateTimeSource::Read(std::size_t token, int) {
  if (token == kDate) return date_.For(now_, [&] { return regional_->ShortDate(now_); });
  return time_.For(now_, [&] { return regional_->Time(now_); });
}

std::int64_t DateTimeSource::NextChangeNs(std::size_t token, std::int64_t nowNs) const {
  if (!clock_ || !regional_) return kNeverNs;  // the tokens stay as typed
  // Nothing read yet: the first tick shows it.
  if (!read_) return nowNs;
  return token == kDate ? dateDueNs_ : secondDueNs_;
}

}  // namespace pixelune
