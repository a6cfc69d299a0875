#include "linux_i2c_bus.h"

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/cp1252.h"
#include "i2c_socket_wire.h"
#include "system_error.h"

namespace pixelune {
namespace {

std::int64_t NowMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

std::string Why(int err, const std::string& native) {
  if (err == EACCES || err == EPERM) return Utf8ToCp1252(PermissionText(native, "i2c"));
  std::string why = Utf8ToCp1252(SystemErrorText(err));
  // The usual reason on a Raspberry Pi: the interface is not enabled.
  if (err == ENOENT && native.rfind("/dev/i2c-", 0) == 0)
    why += " ; activez l'I2C (sudo raspi-config nonint do_i2c 0) ou chargez i2c-dev";
  return why;
}

bool IsSocket(const std::string& native) {
  struct stat st {};
  return ::stat(native.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// A connection to a virtual module's socket, or -1 with errno set.
int ConnectVirtual(const std::string& native) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (native.size() >= sizeof addr.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(addr.sun_path, native.c_str(), native.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    const int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

constexpr const char* kModuleGone = "le module virtuel ne r\xE9pond plus";

// One message to a virtual module and its answer, within kVirtualReplyMs: empty when the
// slave took it, else why not.
std::string Exchange(int fd, const std::string& message) {
  const std::int64_t deadline = NowMs() + LinuxI2cBus::kVirtualReplyMs;
  std::size_t sent = 0;
  while (sent < message.size()) {
    const ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return kModuleGone;
    const std::int64_t left = deadline - NowMs();
    if (left <= 0) return kModuleGone;
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, static_cast<int>(left));
  }
  for (;;) {
    char answer = 0;
    const ssize_t n = ::recv(fd, &answer, 1, 0);
    if (n == 1) return answer == i2c_wire::kAck ? "" : Utf8ToCp1252(SystemErrorText(ENXIO));
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return kModuleGone;
    const std::int64_t left = deadline - NowMs();
    if (left <= 0) return kModuleGone;
    pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(left));
  }
}

}  // namespace

std::string LinuxI2cBus::Open(const std::string& path, int address) {
  Close();
  const std::string native = Cp1252ToUtf8(path);
  address_ = address & 0x7F;
  if (IsSocket(native)) {
    fd_ = ConnectVirtual(native);
    if (fd_ < 0) return Why(errno, native);
    virtual_ = true;
    return {};
  }
  fd_ = ::open(native.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd_ < 0) return Why(errno, native);
  // EBUSY: a kernel driver has taken that address; the module is not ours to drive.
  if (::ioctl(fd_, I2C_SLAVE, static_cast<unsigned long>(address_)) != 0) {
    const int err = errno;
    Close();
    return Why(err, native);
  }
  virtual_ = false;
  return {};
}

void LinuxI2cBus::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::string LinuxI2cBus::Write(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) return Utf8ToCp1252(SystemErrorText(EBADF));
  while (!bytes.empty()) {
    const std::size_t n = std::min(bytes.size(), i2c_wire::kMaxLength);
    if (virtual_) {
      if (std::string why =
              Exchange(fd_, i2c_wire::Encode(i2c_wire::kWrite, address_, bytes.first(n)));
          !why.empty())
        return why;
    } else {
      const ssize_t written = ::write(fd_, bytes.data(), n);
      if (written < 0 && errno == EINTR) continue;
      // A slave that does not acknowledge its address fails the whole transfer (ENXIO or
      // EREMOTEIO by the adapter); a USB adapter pulled out gives ENODEV.
      if (written < 0) return Utf8ToCp1252(SystemErrorText(errno));
      if (written == 0) return Utf8ToCp1252(SystemErrorText(EIO));
      bytes = bytes.subspan(static_cast<std::size_t>(written));
      continue;
    }
    bytes = bytes.subspan(n);
  }
  return {};
}

std::vector<int> LinuxI2cBus::Probe(const std::string& path, std::span<const int> candidates,
                                    std::string& error) {
  std::vector<int> found;
  const std::string native = Cp1252ToUtf8(path);
  if (IsSocket(native)) {
    const int fd = ConnectVirtual(native);
    if (fd < 0) {
      error = Why(errno, native);
      return found;
    }
    for (int address : candidates) {
      const std::string why = Exchange(fd, i2c_wire::Encode(i2c_wire::kProbe, address, {}));
      if (why.empty()) found.push_back(address);
      if (why == kModuleGone) break;
    }
    ::close(fd);
    return found;
  }
  const int fd = ::open(native.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = Why(errno, native);
    return found;
  }
  for (int address : candidates) {
    // An address a kernel driver holds is skipped: whatever is there is not a free backpack.
    if (::ioctl(fd, I2C_SLAVE, static_cast<unsigned long>(address & 0x7F)) != 0) continue;
    // Reading an expander only samples its pins: nothing changes on the display.
    std::uint8_t b = 0;
    if (::read(fd, &b, 1) == 1) found.push_back(address);
  }
  ::close(fd);
  return found;
}

}  // namespace pixelune
