#include "run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "system_error.h"
#include "window_message_wire.h"

namespace pixelune::sensors {
namespace {

// The pid the holder wrote; it writes it just after taking the lock, so it may be a moment late.
std::string HolderPid(int fd) {
  for (int tries = 0; tries < 20; ++tries) {
    char buf[32];
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n > 0 && buf[n - 1] == '\n') return std::string(buf, static_cast<std::size_t>(n - 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return {};
}

}  // namespace

RunLock::~RunLock() {
  if (fd_ < 0) return;
  // Removed while still held: a bridge starting now makes a fresh one.
  ::unlink(path_.c_str());
  ::close(fd_);
}

std::string RunLock::Take(const std::string& prefix) {
  const std::string root = wire::DefaultPrivateRoot();
  if (std::string why = wire::PreparePrivateDir(root, root, ::getuid(), true); !why.empty())
    return why;
  path_ = root + "/sensors-" + prefix + ".pid";
  for (;;) {
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return path_ + " : " + SystemErrorText(errno);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      const std::string pid = error == EWOULDBLOCK ? HolderPid(fd) : std::string();
      ::close(fd);
      if (error != EWOULDBLOCK) return path_ + " : " + SystemErrorText(error);
      return "un autre pixelune-sensors publie d\xC3\xA9j\xC3\xA0 ces segments" +
             (pid.empty() ? std::string() : " (pid " + pid + ")") +
             " ; arr\xC3\xAAtez-le d'abord, ou choisissez un autre --shm-prefix";
    }
    // The holder before may have removed the file between our open and our lock.
    struct stat held {
    }, named{};
    if (::fstat(fd, &held) == 0 && ::stat(path_.c_str(), &named) == 0 &&
        held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
      const std::string pid = std::to_string(::getpid()) + "\n";
      if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
        const int error = errno;
        ::close(fd);
        return path_ + " : " + SystemErrorText(error);
      }
      fd_ = fd;
      return {};
    }
    ::close(fd);
  }
}

}  // namespace pixelune::sensors
