/*
 * Accepts one writer at a time on a Unix socket and turns its byte stream into whole two-byte
 * records, going back to the listener when the writer leaves.
 */
#include "parport_socket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "unix_listener.h"

namespace pixelune {

std::unique_ptr<ParportSocketServer> ParportSocketServer::Listen(const std::string& path,
                                                                 std::string& error) {
  const int fd = ListenUnixSocket(path, 4, error);
  if (fd < 0) return nullptr;
  // The constructor is private, so std::make_unique could not call it.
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
      // Fd() now gives the listener again, and a later Read can take the next writer. Records
      // already appended to out stay there.
      peer_ = -1;
      haveHalf_ = false;
      return;
    }
    for (ssize_t i = 0; i < n; ++i) {
      // A read may end mid-record: of three bytes, two are appended and the third waits in half_
      // for the first byte of the next read.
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
