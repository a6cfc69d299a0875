#include "farewell_wait.h"

#include <algorithm>

namespace pixelune {
namespace {

// How often the farewell's progress and bound are looked at while nothing is ready.
constexpr std::int64_t kStepNs = 10'000'000;

}  // namespace

void SeeFarewellOut(AppContext& ctx) {
  Clock& clock = ctx.services.clock;
  WaitList waits({&ctx.serial, &ctx.drivers});
  std::vector<char> fired;
  // Bounded by steps too, should the run's clock not be the real one.
  for (std::int64_t steps = 4 * (kFarewellNs / kStepNs);
       !ctx.farewell.Advance(clock.MonotonicNs()) && steps > 0; --steps) {
    const std::int64_t now = clock.MonotonicNs();
    const std::int64_t waitNs = std::clamp<std::int64_t>(waits.Gather() - now, 0, kStepNs);
    fired.assign(waits.Waits().size(), 0);
    const bool timedOut = WaitFarewellStep(waits.Waits(), waitNs, fired);
    // A wait that ran out has reached its end, whatever the run's clock says.
    const std::int64_t after = clock.MonotonicNs();
    waits.PumpReady([&fired](std::size_t i) { return fired[i] != 0; },
                    timedOut ? std::max(after, now + waitNs) : after);
  }
}

}  // namespace pixelune
