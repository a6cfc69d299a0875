#include "farewell_wait.h"

#include <algorithm>
#include <vector>

#include "win_api.h"

namespace pixelune {
namespace {

// How often the farewell's progress and bound are looked at while nothing is ready.
constexpr std::int64_t kStepNs = 10'000'000;

}  // namespace

void SeeFarewellOut(AppContext& ctx) {
  Clock& clock = ctx.services.clock;
  WaitList waits({&ctx.serial, &ctx.drivers});
  std::vector<WSAPOLLFD> fds;
  std::vector<std::size_t> fdOf;  // each wait's place in fds, or npos
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // Bounded by steps too, should the run's clock not be the real one. A COM port has no
  // handle to wait on here: the serial channel's deadline says when to come back, LCDd's
  // socket is polled.
  for (std::int64_t steps = 4 * (kFarewellNs / kStepNs);
       !ctx.farewell.Advance(clock.MonotonicNs()) && steps > 0; --steps) {
    const std::int64_t now = clock.MonotonicNs();
    const std::int64_t waitNs = std::clamp<std::int64_t>(waits.Gather() - now, 0, kStepNs);
    fds.clear();
    fdOf.assign(waits.Waits().size(), kNone);
    for (std::size_t i = 0; i < waits.Waits().size(); ++i) {
      const DescriptorWait& w = waits.Waits()[i];
      if (w.descriptor < 0 || (!w.read && !w.write)) continue;
      fdOf[i] = fds.size();
      WSAPOLLFD fd{};
      fd.fd = static_cast<SOCKET>(static_cast<unsigned>(w.descriptor));
      fd.events = static_cast<SHORT>((w.read ? POLLIN : 0) | (w.write ? POLLOUT : 0));
      fds.push_back(fd);
    }
    const auto ms = static_cast<INT>((waitNs + 999'999) / 1'000'000);
    int ready = 0;
    if (!fds.empty())
      ready = ::WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), ms);
    else
      ::Sleep(static_cast<DWORD>(ms));
    // A wait that ran out has reached its end, whatever the run's clock says.
    const std::int64_t after = clock.MonotonicNs();
    waits.PumpReady(
        [&](std::size_t i) { return fdOf[i] != kNone && ready > 0 && fds[fdOf[i]].revents != 0; },
        ready <= 0 ? std::max(after, now + waitNs) : after);
  }
}

}  // namespace pixelune
