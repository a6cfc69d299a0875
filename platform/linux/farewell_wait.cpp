/*
 * Makes one wait of the farewell loop with ppoll, whose timespec keeps the nanoseconds: 10,000,000
 * becomes 0 s and 10,000,000 ns.
 */
#include "farewell_wait.h"

#include <poll.h>

namespace pixelune {

bool WaitFarewellStep(const std::vector<DescriptorWait>& waits, std::int64_t waitNs,
                      std::vector<char>& fired) {
  std::vector<pollfd> fds;
  fds.reserve(waits.size());
  for (const DescriptorWait& w : waits)
    fds.push_back(
        {w.descriptor, static_cast<short>((w.read ? POLLIN : 0) | (w.write ? POLLOUT : 0)), 0});
  const timespec timeout{waitNs / 1'000'000'000, static_cast<long>(waitNs % 1'000'000'000)};
  const int ready = ::ppoll(fds.data(), fds.size(), &timeout, nullptr);
  // Errors and hang-ups count too, since poll reports them unasked.
  for (std::size_t i = 0; i < fds.size(); ++i) fired[i] = fds[i].revents != 0;
  return ready == 0;
}

}  // namespace pixelune
