#include "farewell_wait.h"

#include "win_api.h"

namespace pixelune {

FarewellReady WaitFarewellStep(const SerialChannel::Wait&, const DisplayDriver::Wait& driver,
                               std::int64_t waitNs) {
  // A COM port has no handle to wait on here: the serial channel says when to come back,
  // LCDd's socket is polled.
  const short events =
      static_cast<short>((driver.readable ? POLLIN : 0) | (driver.writable ? POLLOUT : 0));
  const auto ms = static_cast<DWORD>((waitNs + 999'999) / 1'000'000);
  if (events == 0 || driver.descriptor < 0) {
    ::Sleep(ms);
    return {.timedOut = true};
  }
  WSAPOLLFD fd{};
  fd.fd = static_cast<SOCKET>(static_cast<unsigned>(driver.descriptor));
  fd.events = events;
  const int ready = ::WSAPoll(&fd, 1, static_cast<INT>(ms));
  return {.driver = ready > 0 && fd.revents != 0, .timedOut = ready == 0};
}

}  // namespace pixelune
