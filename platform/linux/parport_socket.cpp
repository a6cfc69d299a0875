#include "parport_socket.h"

#include <fcntl.h>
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
  if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// True when a module is listening there now.
bool SomeoneListens(const sockaddr_un& addr) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool live = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return live;
}

}  // namespace

std::unique_ptr<ParportSocketServer> ParportSocketServer::Listen(const std::string& path,
                                                                 std::string& error) {
  sockaddr_un addr;
  if (!MakeAddress(path, addr)) {
    error = path + " : chemin trop long pour une socket";
    return nullptr;
  }
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      error = path + " existe et n'est pas une socket";
      return nullptr;
    }
    if (SomeoneListens(addr)) {
      error = path + " est d\xC3\xA9j\xC3\xA0 utilis\xC3\xA9 par un autre module virtuel";
      return nullptr;
    }
    ::unlink(path.c_str());
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(fd, 4) != 0) {
    error = path + " : " + SystemErrorText(errno);
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<ParportSocketServer>(new ParportSocketServer(fd, path));
}

ParportSocketServer::ParportSocketServer(int listener, std::string path)
    : listener_(listener), path_(std::move(path)) {}

ParportSocketServer::~ParportSocketServer() {
  if (peer_ >= 0) ::close(peer_);
  ::close(listener_);
  ::unlink(path_.c_str());
}

void ParportSocketServer::Read(std::vector<std::uint8_t>& out) {
  if (peer_ < 0) {
    peer_ = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    haveHalf_ = false;
    if (peer_ < 0) return;
  }
  std::uint8_t buf[4096];
  for (;;) {
    const ssize_t n = ::read(peer_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {  // the writer has gone; a half record goes with it
      ::close(peer_);
      peer_ = -1;
      haveHalf_ = false;
      return;
    }
    for (ssize_t i = 0; i < n; ++i) {
      if (haveHalf_) {
        out.push_back(half_);
        out.push_back(buf[i]);
        haveHalf_ = false;
      } else {
        half_ = buf[i];
        haveHalf_ = true;
      }
    }
  }
}

}  // namespace pixelune
