#include "farewell_wait.h"

#include "win_api.h"

namespace pixelune {

bool WaitFarewellStep(const std::vector<DescriptorWait>& waits, std::int64_t waitNs,
                      std::vector<char>& fired) {
  // A COM port has no handle to wait on here: the serial channel's deadline says when to
  // come back; LCDd's socket is polled.
  std::vector<WSAPOLLFD> fds;
  std::vector<std::size_t> waitOf;  // each polled socket's place in waits
  for (std::size_t i = 0; i < waits.size(); ++i) {
    const DescriptorWait& w = waits[i];
    if (w.descriptor < 0 || (!w.read && !w.write)) continue;
    WSAPOLLFD fd{};
    fd.fd = static_cast<SOCKET>(static_cast<unsigned>(w.descriptor));
    fd.events = static_cast<SHORT>((w.read ? POLLIN : 0) | (w.write ? POLLOUT : 0));
    fds.push_back(fd);
    waitOf.push_back(i);
  }
  const auto ms = static_cast<INT>((waitNs + 999'999) / 1'000'000);
  if (fds.empty()) {
    ::Sleep(static_cast<DWORD>(ms));
    return true;
  }
  const int ready = ::WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), ms);
  for (std::size_t j = 0; ready > 0 && j < fds.size(); ++j) fired[waitOf[j]] = fds[j].revents != 0;
  return ready <= 0;
}

}  // namespace pixelune
