#pragma once
// What a waiting part asks of its loop at one moment, as one value a test compares whole.
#include <algorithm>
#include <ostream>
#include <vector>

#include "common/waitable.h"

namespace pixelune::testing {

struct WaitState {
  std::vector<DescriptorWait> waits;
  std::int64_t deadlineNs = kNeverNs;
  bool operator==(const WaitState&) const = default;
  bool Writes() const {
    return std::any_of(waits.begin(), waits.end(), [](const DescriptorWait& w) { return w.write; });
  }
};

inline WaitState WaitsOf(const Waitable& part) {
  WaitState s;
  part.Waits(s.waits);
  s.deadlineNs = part.DeadlineNs();
  return s;
}

inline std::ostream& operator<<(std::ostream& out, const WaitState& s) {
  out << "{";
  for (const DescriptorWait& w : s.waits)
    out << " " << w.descriptor << (w.read ? "r" : "") << (w.write ? "w" : "");
  out << " | ";
  if (s.deadlineNs == kNeverNs)
    out << "never";
  else
    out << s.deadlineNs;
  return out << " }";
}

}  // namespace pixelune::testing
