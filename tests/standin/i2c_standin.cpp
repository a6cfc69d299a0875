// A stand-in for /dev/i2c-N, preloaded into a program under test. Opening the device named by
// PIXELUNE_I2C_STANDIN ("/dev/i2c-42=/path/to/socket") connects to a virtual module's socket
// instead. I2C_SLAVE sets the address as i2c-dev does; every write() is one transfer of all
// its bytes to that address and every read() a probe of it, failing with ENXIO when no slave
// answers there, as i2c-dev does. Everything else goes to the C library untouched.
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "i2c_socket_wire.h"

namespace {

constexpr int kMaxFd = 4096;

// Per descriptor: 0 not the stand-in's, 1 opened without I2C_SLAVE yet, else the slave
// address + 2. Zero to start with, so nothing needs setting up before the first call.
std::atomic<int> g_slave[kMaxFd];

template <class Fn>
Fn Next(const char* name) {
  return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

bool Ours(int fd) {
  return fd >= 0 && fd < kMaxFd && g_slave[fd].load() != 0;
}

// The slave address set on an open stand-in, or -1 before I2C_SLAVE.
int Slave(int fd) {
  return g_slave[fd].load() - 2;
}

// The socket standing in for `path`, or -2 when the path is not the stand-in's device.
int OpenStandIn(const char* path) {
  const char* mapping = std::getenv("PIXELUNE_I2C_STANDIN");
  if (!mapping || !path) return -2;
  const std::string s = mapping;
  const std::size_t eq = s.find('=');
  if (eq == std::string::npos || s.compare(0, eq, path) != 0 || eq != std::strlen(path)) return -2;
  const std::string socketPath = s.substr(eq + 1);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (socketPath.size() >= sizeof addr.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || fd >= kMaxFd) {
    // No module listening: as if the bus's adapter were gone.
    using CloseFn = int (*)(int);
    Next<CloseFn>("close")(fd);
    errno = ENODEV;
    return -1;
  }
  g_slave[fd].store(1);
  return fd;
}

// One message to the module and its answer: true when the slave acknowledged.
bool Exchange(int fd, char kind, int address, const void* bytes, std::size_t size) {
  const std::string m =
      pixelune::i2c_wire::Encode(kind, address, {static_cast<const std::uint8_t*>(bytes), size});
  std::size_t sent = 0;
  while (sent < m.size()) {
    const ssize_t n = ::send(fd, m.data() + sent, m.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      errno = ENODEV;
      return false;
    }
    sent += static_cast<std::size_t>(n);
  }
  char answer = 0;
  ssize_t n;
  do n = ::recv(fd, &answer, 1, 0);
  while (n < 0 && errno == EINTR);
  if (n != 1) {
    errno = ENODEV;
    return false;
  }
  if (answer != pixelune::i2c_wire::kAck) {
    errno = ENXIO;
    return false;
  }
  return true;
}

int OpenWith(const char* path, int flags, mode_t mode, const char* name) {
  const int fd = OpenStandIn(path);
  if (fd != -2) return fd;
  using OpenFn = int (*)(const char*, int, ...);
  return Next<OpenFn>(name)(path, flags, mode);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list ap;
    va_start(ap, flags);
    mode = static_cast<mode_t>(va_arg(ap, int));
    va_end(ap);
  }
  return OpenWith(path, flags, mode, "open");
}

int open64(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list ap;
    va_start(ap, flags);
    mode = static_cast<mode_t>(va_arg(ap, int));
    va_end(ap);
  }
  return OpenWith(path, flags, mode, "open64");
}

int __open_2(const char* path, int flags) {
  return OpenWith(path, flags, 0, "open");
}

int __open64_2(const char* path, int flags) {
  return OpenWith(path, flags, 0, "open64");
}

int openat(int dirfd, const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list ap;
    va_start(ap, flags);
    mode = static_cast<mode_t>(va_arg(ap, int));
    va_end(ap);
  }
  if (path[0] == '/') {
    const int fd = OpenStandIn(path);
    if (fd != -2) return fd;
  }
  using OpenatFn = int (*)(int, const char*, int, ...);
  return Next<OpenatFn>("openat")(dirfd, path, flags, mode);
}

int close(int fd) {
  if (Ours(fd)) g_slave[fd].store(0);
  using CloseFn = int (*)(int);
  return Next<CloseFn>("close")(fd);
}

int ioctl(int fd, unsigned long request, ...) {
  va_list ap;
  va_start(ap, request);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  if (!Ours(fd)) {
    using IoctlFn = int (*)(int, unsigned long, ...);
    return Next<IoctlFn>("ioctl")(fd, request, arg);
  }
  if (request == I2C_SLAVE || request == I2C_SLAVE_FORCE) {
    const auto address = reinterpret_cast<unsigned long>(arg);
    if (address > 0x7F) {
      errno = EINVAL;
      return -1;
    }
    g_slave[fd].store(static_cast<int>(address) + 2);
    return 0;
  }
  if (request == I2C_FUNCS) {
    *static_cast<unsigned long*>(arg) = I2C_FUNC_I2C;
    return 0;
  }
  errno = ENOTTY;
  return -1;
}

ssize_t write(int fd, const void* buf, size_t n) {
  if (!Ours(fd)) {
    using WriteFn = ssize_t (*)(int, const void*, size_t);
    return Next<WriteFn>("write")(fd, buf, n);
  }
  // Without I2C_SLAVE i2c-dev would address 0x00, where no backpack answers.
  const int slave = Slave(fd);
  if (slave < 0) {
    errno = ENXIO;
    return -1;
  }
  if (n > pixelune::i2c_wire::kMaxLength) n = pixelune::i2c_wire::kMaxLength;
  return Exchange(fd, pixelune::i2c_wire::kWrite, slave, buf, n) ? static_cast<ssize_t>(n) : -1;
}

ssize_t read(int fd, void* buf, size_t n) {
  if (!Ours(fd)) {
    using ReadFn = ssize_t (*)(int, void*, size_t);
    return Next<ReadFn>("read")(fd, buf, n);
  }
  const int slave = Slave(fd);
  if (slave < 0 || !Exchange(fd, pixelune::i2c_wire::kProbe, slave, nullptr, 0)) {
    if (slave < 0) errno = ENXIO;
    return -1;
  }
  // An expander at rest reads its pins high.
  std::memset(buf, 0xFF, n);
  return static_cast<ssize_t>(n);
}

}  // extern "C"
