#pragma once
#include <string>

#include "platform/clock.h"

namespace pixelune {

// The user's regional formats. All texts are Windows-1252.
class RegionalSettings {
 public:
  virtual ~RegionalSettings() = default;
  virtual std::string DecimalSeparator() const = 0;
  virtual std::string GroupSeparator() const = 0;
  // Digit group sizes from the right, as the C library's lconv::grouping: each byte is a
  // size, the last one repeats, CHAR_MAX stops grouping; empty means no grouping.
  virtual std::string Grouping() const { return "\3"; }
  virtual std::string ShortDate(const LocalDateTime& t) const = 0;
  virtual std::string Time(const LocalDateTime& t) const = 0;
};

}  // namespace pixelune
