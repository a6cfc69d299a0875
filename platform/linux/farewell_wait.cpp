#include "farewell_wait.h"

#include <poll.h>

#include <array>

namespace pixelune {

FarewellReady WaitFarewellStep(const SerialChannel::Wait& serial, const DisplayDriver::Wait& driver,
                               std::int64_t waitNs) {
  const short driverEvents =
      static_cast<short>((driver.readable ? POLLIN : 0) | (driver.writable ? POLLOUT : 0));
  std::array<pollfd, 2> fds{{{serial.descriptor, POLLOUT, 0},
                             {driverEvents != 0 ? driver.descriptor : -1, driverEvents, 0}}};
  const timespec timeout{waitNs / 1'000'000'000, static_cast<long>(waitNs % 1'000'000'000)};
  const int ready = ::ppoll(fds.data(), fds.size(), &timeout, nullptr);
  return {.serial = fds[0].revents != 0, .driver = fds[1].revents != 0, .timedOut = ready == 0};
}

}  // namespace pixelune
