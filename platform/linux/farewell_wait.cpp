#include "farewell_wait.h"

#include <poll.h>

#include <algorithm>
#include <vector>

namespace pixelune {
namespace {

// How often the farewell's progress and bound are looked at while nothing is ready.
constexpr std::int64_t kStepNs = 10'000'000;

}  // namespace

void SeeFarewellOut(AppContext& ctx) {
  Clock& clock = ctx.services.clock;
  WaitList waits({&ctx.serial, &ctx.drivers});
  std::vector<pollfd> fds;
  // Bounded by steps too, should the run's clock not be the real one.
  for (std::int64_t steps = 4 * (kFarewellNs / kStepNs);
       !ctx.farewell.Advance(clock.MonotonicNs()) && steps > 0; --steps) {
    const std::int64_t now = clock.MonotonicNs();
    const std::int64_t waitNs = std::clamp<std::int64_t>(waits.Gather() - now, 0, kStepNs);
    fds.clear();
    for (const DescriptorWait& w : waits.Waits())
      fds.push_back(
          {w.descriptor, static_cast<short>((w.read ? POLLIN : 0) | (w.write ? POLLOUT : 0)), 0});
    const timespec timeout{0, static_cast<long>(waitNs)};
    const int ready = ::ppoll(fds.data(), fds.size(), &timeout, nullptr);
    // A wait that ran out has reached its end, whatever the run's clock says.
    const std::int64_t after = clock.MonotonicNs();
    waits.PumpReady([&fds](std::size_t i) { return fds[i].revents != 0; },
                    ready == 0 ? std::max(after, now + waitNs) : after);
  }
}

}  // namespace pixelune
