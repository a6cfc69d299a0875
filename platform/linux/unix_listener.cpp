/*
 * Turns a filesystem path into a bound, listening stream socket. Whatever already occupies the
 * path is examined first: only a socket on which a connection attempt fails is unlinked, because
 * bind refuses a name that exists. Every failure returns -1 with the reason in French.
 */
#include "unix_listener.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "system_error.h"

namespace pixelune {
namespace {

bool MakeAddress(const std::string& path, sockaddr_un& addr) {
  addr = {};
  addr.sun_family = AF_UNIX;
  // Strictly shorter than sun_path, so the size() + 1 bytes copied below fit with their final NUL.
  if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool SomeoneListens(const sockaddr_un& addr) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool live = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return live;
}

}  // namespace

int ListenUnixSocket(const std::string& path, int backlog, std::string& error) {
  sockaddr_un addr;
  if (!MakeAddress(path, addr)) {
    error = path + " : chemin trop long pour une socket";
    return -1;
  }
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      error = path + " existe et n'est pas une socket";
      return -1;
    }
    if (SomeoneListens(addr)) {
      error = path + " est d\xC3\xA9j\xC3\xA0 utilis\xC3\xA9 par un autre module virtuel";
      return -1;
    }
    ::unlink(path.c_str());
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(fd, backlog) != 0) {
    // The reason is built before close, which could overwrite errno.
    error = path + " : " + SystemErrorText(errno);
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace pixelune
