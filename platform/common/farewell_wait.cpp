#include "farewell_wait.h"

#include <algorithm>

namespace pixelune {
namespace {

// How often the farewell's progress and bound are looked at while nothing is ready.
constexpr std::int64_t kStepNs = 10'000'000;

std::int64_t Shorter(std::int64_t waitNs, std::int64_t afterNs) {
  return afterNs >= 0 ? std::min(waitNs, afterNs) : waitNs;
}

bool DueBy(std::int64_t afterNs, std::int64_t waitNs) {
  return afterNs >= 0 && afterNs <= waitNs;
}

}  // namespace

void SeeFarewellOut(AppContext& ctx) {
  Clock& clock = ctx.services.clock;
  // Bounded by steps too, should the run's clock not be the real one.
  for (std::int64_t steps = 4 * (kFarewellNs / kStepNs);
       !ctx.farewell.Advance(clock.MonotonicNs()) && steps > 0; --steps) {
    const SerialChannel::Wait serial = ctx.serial.NextWait();
    const DisplayDriver::Wait driver = ctx.drivers.NextWait();
    const std::int64_t waitNs =
        std::max<std::int64_t>(Shorter(Shorter(kStepNs, serial.afterNs), driver.afterNs), 0);
    const FarewellReady ready = WaitFarewellStep(serial, driver, waitNs);
    if (ready.serial || (ready.timedOut && DueBy(serial.afterNs, waitNs))) ctx.serial.Pump();
    if (ready.driver || (ready.timedOut && DueBy(driver.afterNs, waitNs))) ctx.drivers.Pump();
  }
}

}  // namespace pixelune
