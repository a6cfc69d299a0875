#include "farewell_wait.h"

#include <algorithm>

#include "win_api.h"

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
  // Bounded by steps too, should the run's clock not be the real one. A COM port has no
  // handle to wait on here: the serial channel says when to come back, LCDd's socket is
  // polled.
  for (std::int64_t steps = 4 * (kFarewellNs / kStepNs);
       !ctx.farewell.Advance(clock.MonotonicNs()) && steps > 0; --steps) {
    const SerialChannel::Wait serial = ctx.serial.NextWait();
    const DisplayDriver::Wait driver = ctx.drivers.NextWait();
    const std::int64_t waitNs =
        std::max<std::int64_t>(Shorter(Shorter(kStepNs, serial.afterNs), driver.afterNs), 0);
    const short events =
        static_cast<short>((driver.readable ? POLLIN : 0) | (driver.writable ? POLLOUT : 0));
    int ready = 0;
    WSAPOLLFD fd{};
    if (events != 0 && driver.descriptor >= 0) {
      fd.fd = static_cast<SOCKET>(static_cast<unsigned>(driver.descriptor));
      fd.events = events;
      ready = ::WSAPoll(&fd, 1, static_cast<INT>((waitNs + 999'999) / 1'000'000));
    } else {
      ::Sleep(static_cast<DWORD>((waitNs + 999'999) / 1'000'000));
    }
    if (serial.afterNs >= 0 && serial.afterNs <= waitNs) ctx.serial.Pump();
    if ((ready > 0 && fd.revents != 0) || (driver.afterNs >= 0 && driver.afterNs <= waitNs))
      ctx.drivers.Pump();
  }
}

}  // namespace pixelune
