/*
 * Runs a TCP client connection that never waits inside a call. Connect starts the attempt, Finish
 * is called after kPending until it reports an outcome, and Read and Write then move the bytes.
 * They share fd_, where -1 means no socket. A failed attempt closes the socket, but a failed Read
 * or Write leaves it open until Close, the next Connect or the destructor.
 */
#include "linux_tcp_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "system_error.h"

namespace pixelune {

TcpSocket::Progress LinuxTcpSocket::Connect(const std::string& host, std::uint16_t port,
                                            std::string& error) {
  Close();
  sockaddr_storage address{};
  socklen_t length = 0;
  // inet_pton resolves no names, so this one is translated by hand and no lookup can hold up the
  // caller.
  const std::string numeric = host == "localhost" ? "127.0.0.1" : host;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
  // Both pointers view the same zeroed storage. "::1" fails here and is parsed as IPv6 below; the
  // family written by either branch is what socket() receives.
  if (::inet_pton(AF_INET, numeric.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    length = sizeof(sockaddr_in);
  } else if (::inet_pton(AF_INET6, numeric.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    length = sizeof(sockaddr_in6);
  } else {
    error = "l'adresse doit \xC3\xAAtre num\xC3\xA9rique (127.0.0.1, ::1)";
    return Progress::kFailed;
  }
  fd_ = ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    error = SystemErrorText(errno);
    return Progress::kFailed;
  }
  const int one = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), length) == 0)
    return Progress::kConnected;
  if (errno == EINPROGRESS) return Progress::kPending;
  // The text is made before Close, which could change errno.
  error = SystemErrorText(errno);
  Close();
  return Progress::kFailed;
}

TcpSocket::Progress LinuxTcpSocket::Finish(std::string& error) {
  if (fd_ < 0) {
    error = SystemErrorText(EBADF);
    return Progress::kFailed;
  }
  int status = 0;
  socklen_t size = sizeof status;
  // Reading SO_ERROR also clears it, so the result is kept in status for the message below.
  if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &status, &size) != 0) status = errno;
  if (status == 0) {
    // Writable only once connected: until then the attempt is still going.
    sockaddr_storage peer{};
    socklen_t peerSize = sizeof peer;
    if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0)
      return Progress::kConnected;
    if (errno == ENOTCONN) return Progress::kPending;
    status = errno;
  }
  if (status == EINPROGRESS || status == EALREADY) return Progress::kPending;
  error = SystemErrorText(status);
  Close();
  return Progress::kFailed;
}

long LinuxTcpSocket::Read(std::uint8_t* data, std::size_t size, std::string& error) {
  if (fd_ < 0) return -1;
  for (;;) {
    const ssize_t n = ::recv(fd_, data, size, 0);
    if (n > 0) return static_cast<long>(n);
    // End of stream returns -1 like a failure, but with an empty error to tell them apart. size
    // must be above zero, since recv also returns 0 for an empty buffer.
    if (n == 0) {
      error.clear();
      return -1;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    error = SystemErrorText(errno);
    return -1;
  }
}

long LinuxTcpSocket::Write(const std::uint8_t* data, std::size_t size, std::string& error) {
  if (fd_ < 0) return -1;
  for (;;) {
    // No SIGPIPE for a peer that went away: the error says so.
    const ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL);
    // This may be less than size: if 300 of 1000 bytes were taken, the caller still has 700 to
    // send.
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    error = SystemErrorText(errno);
    return -1;
  }
}

void LinuxTcpSocket::Close() {
  if (fd_ >= 0) ::close(fd_);
  // Resetting to -1 lets Close be called again, as the destructor does, without closing a reused
  // descriptor number.
  fd_ = -1;
}

}  // namespace pixelune
