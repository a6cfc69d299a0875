#include "linux_tcp_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "common/cp1252.h"
#include "common/text_lines.h"
#include "system_error.h"

namespace pixelune {

LinuxTcpListener::~LinuxTcpListener() {
  Stop();
}

std::string LinuxTcpListener::Listen(const std::string& address, std::uint16_t port) {
  Stop();
  // An address spelt out in full: "" or "0" would quietly mean every interface, and "127.1"
  // is rarely what was meant. IPv6 goes through getaddrinfo for its scope ("fe80::1%eth0").
  in_addr v4{};
  if (address.empty() ||
      (address.find(':') == std::string::npos && ::inet_pton(AF_INET, address.c_str(), &v4) != 1))
    return "adresse " + Excerpt(address) + " invalide";
  // A numeric address only: a name to resolve could hold up the loop.
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (::getaddrinfo(address.empty() ? nullptr : address.c_str(), service.c_str(), &hints, &found) !=
          0 ||
      !found)
    return "adresse " + Excerpt(address) + " invalide";
  const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    const int err = errno;
    ::freeaddrinfo(found);
    return Utf8ToCp1252(SystemErrorText(err));
  }
  const int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  if (::bind(fd, found->ai_addr, found->ai_addrlen) != 0 || ::listen(fd, 64) != 0) {
    const int err = errno;
    ::freeaddrinfo(found);
    ::close(fd);
    return Utf8ToCp1252(SystemErrorText(err));
  }
  ::freeaddrinfo(found);
  fd_ = fd;
  return {};
}

void LinuxTcpListener::Stop() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int LinuxTcpListener::Accept() {
  if (fd_ < 0) return -1;
  for (;;) {
    const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      const int yes = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
      return fd;
    }
    // A connection that died while waiting is skipped; anything else waits for next time.
    if (errno == ECONNABORTED || errno == EPROTO || errno == EINTR) continue;
    return -1;
  }
}

long LinuxTcpListener::Read(int connection, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::recv(connection, buffer, size, 0);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? kWouldBlock : kFailed;
  }
}

long LinuxTcpListener::Write(int connection, const char* bytes, std::size_t size) {
  for (;;) {
    // MSG_NOSIGNAL: a client gone away is a failed write, not the end of the run.
    const ssize_t n = ::send(connection, bytes, size, MSG_NOSIGNAL);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? kWouldBlock : kFailed;
  }
}

void LinuxTcpListener::Close(int connection) {
  if (connection < 0) return;
  // The last answer (a huh? before the end) leaves before the close, which resets the
  // connection when the client sent more than was read.
  ::shutdown(connection, SHUT_WR);
  ::close(connection);
}

}  // namespace pixelune
