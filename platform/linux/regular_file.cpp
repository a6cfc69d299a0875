#include "regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace pixelune {

int OpenRegularFile(const std::string& path, struct stat& st, bool noFollow) {
  // O_PATH opens nothing: no FIFO partner is waited for, no device is started.
  const int handle = ::open(path.c_str(), O_PATH | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0));
  if (handle < 0) return -1;
  if (::fstat(handle, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(handle);
    errno = EINVAL;
    return -1;
  }
  // The same file, not the name again: it cannot have been swapped in between.
  const std::string self = "/proc/self/fd/" + std::to_string(handle);
  int fd = ::open(self.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    // No /proc: the name again, checked to be the file just looked at.
    fd = ::open(path.c_str(),
                O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0));
  }
  const int err = errno;
  ::close(handle);
  if (fd < 0) {
    errno = err;
    return -1;
  }
  struct stat now {};
  if (::fstat(fd, &now) != 0 || !S_ISREG(now.st_mode) || now.st_dev != st.st_dev ||
      now.st_ino != st.st_ino) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  st = now;
  return fd;
}

}  // namespace pixelune
