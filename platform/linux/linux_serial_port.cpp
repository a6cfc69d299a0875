#include "linux_serial_port.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pixelune {

LinuxSerialPort::~LinuxSerialPort() { Close(); }

std::string LinuxSerialPort::Open(const std::string& devicePath) {
  Close();
  const int fd = ::open(devicePath.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) {
    const std::string error = std::strerror(errno);
    ::close(fd);
    return error;
  }
  ::cfmakeraw(&tio);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS | CSIZE);
  tio.c_cflag |= CS8 | CLOCAL;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  ::cfsetispeed(&tio, B9600);
  ::cfsetospeed(&tio, B9600);
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
    const std::string error = std::strerror(errno);
    ::close(fd);
    return error;
  }
  fd_ = fd;
  return {};
}

void LinuxSerialPort::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

long LinuxSerialPort::Write(const std::uint8_t* data, std::size_t size) {
  if (fd_ < 0) return -1;
  for (;;) {
    const ssize_t n = ::write(fd_, data, size);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;
  }
}

}  // namespace pixelune
