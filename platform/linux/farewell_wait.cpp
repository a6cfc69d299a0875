#include "farewell_wait.h"

#include <poll.h>

#include <algorithm>
#include <array>

namespace pixelune {
namespace {

// How often the farewell's progress and bound are looked at while nothing is ready.
constexpr std::int64_t kStepNs = 10'000'000;

std::int64_t Shorter(std::int64_t waitNs, std::int64_t afterNs) {
  return afterNs >= 0 ? std::min(waitNs, afterNs) : waitNs;
}

}  // namespace

void SeeFarewellOut(AppContext& ctx) {
  Clock& clock = ctx.services.clock;
  // Bounded by steps too, should the run's clock not be the real one.
  for (std::int64_t steps = 4 * (kFarewellNs / kStepNs);
       !ctx.farewell.Advance(clock.MonotonicNs()) && steps > 0; --steps) {
    const SerialChannel::Wait serial = ctx.serial.NextWait();
    const DisplayDriver::Wait driver = ctx.drivers.NextWait();
    const std::int64_t waitNs = Shorter(Shorter(kStepNs, serial.afterNs), driver.afterNs);
    const short driverEvents =
        static_cast<short>((driver.readable ? POLLIN : 0) | (driver.writable ? POLLOUT : 0));
    std::array<pollfd, 2> fds{{{serial.descriptor, POLLOUT, 0},
                               {driverEvents != 0 ? driver.descriptor : -1, driverEvents, 0}}};
    const timespec timeout{0, static_cast<long>(std::max<std::int64_t>(waitNs, 0))};
    const int ready = ::ppoll(fds.data(), fds.size(), &timeout, nullptr);
    if (fds[0].revents != 0 || (ready == 0 && serial.afterNs >= 0 && serial.afterNs <= waitNs))
      ctx.serial.Pump();
    if (fds[1].revents != 0 || (ready == 0 && driver.afterNs >= 0 && driver.afterNs <= waitNs))
      ctx.drivers.Pump();
  }
}

}  // namespace pixelune
