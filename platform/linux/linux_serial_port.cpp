#include "linux_serial_port.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pixelune {
namespace {

std::string Fail(int fd, const std::string& reason) {
  ::close(fd);
  return reason;
}

}  // namespace

LinuxSerialPort::~LinuxSerialPort() {
  Close();
}

std::string LinuxSerialPort::Open(const std::string& devicePath) {
  Close();
  // O_NONBLOCK: neither the open (waiting for carrier) nor a write may hold the UI thread.
  const int fd =
      ::open(devicePath.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | O_APPEND);
  if (fd < 0) return std::strerror(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Fail(fd, std::strerror(errno));
  if (S_ISREG(st.st_mode)) {
    fd_ = fd;
    tty_ = false;
    return {};
  }
  if (!::isatty(fd)) return Fail(fd, "not a serial device");
  // Two writers on one display would interleave their frames.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    return Fail(fd, errno == EWOULDBLOCK ? "in use by another program" : std::strerror(errno));
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) return Fail(fd, std::strerror(errno));
  ::cfmakeraw(&tio);  // no output processing: every byte goes out as it is
  tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS | CSIZE);
  tio.c_cflag |= CS8 | CLOCAL;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  ::cfsetispeed(&tio, B9600);
  ::cfsetospeed(&tio, B9600);
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) return Fail(fd, std::strerror(errno));
  ::tcflush(fd, TCOFLUSH);  // nothing left over from an earlier writer
  fd_ = fd;
  tty_ = true;
  return {};
}

void LinuxSerialPort::Close() {
  if (fd_ >= 0) ::close(fd_);  // also releases the lock
  fd_ = -1;
  tty_ = false;
}

long LinuxSerialPort::Write(const std::uint8_t* data, std::size_t size) {
  if (fd_ < 0) return -1;
  if (size == 0) return 0;
  if (tty_) {
    int queued = 0;
    if (::ioctl(fd_, TIOCOUTQ, &queued) == 0) {
      if (queued >= kMaxQueued) return 0;
      size = std::min(size, static_cast<std::size_t>(kMaxQueued - queued));
    }
  }
  for (;;) {
    const ssize_t n = ::write(fd_, data, size);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;  // EIO, ENODEV, ENXIO...: the device is gone
  }
}

}  // namespace pixelune
