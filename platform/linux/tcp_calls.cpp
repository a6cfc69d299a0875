// The Linux side of the shared TCP code: plain descriptors and errno.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "system_error.h"
#include "tcp_sockets.h"

namespace pixelune::tcp {

// Must be read right after the call that failed, since a later call may overwrite errno.
int LastError() {
  return errno;
}

int BadSocketCode() {
  return EBADF;
}

ErrorKind KindOf(int code) {
  switch (code) {
    case EINTR:
      return ErrorKind::kInterrupted;
    // Where both names have one value, as on Linux, a second label would be a duplicate case,
    // hence the preprocessor test.
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
      return ErrorKind::kWouldBlock;
    // A first non-blocking connect gives EINPROGRESS, and a repeated one gives EALREADY while the
    // first is still under way.
    case EINPROGRESS:
    case EALREADY:
      return ErrorKind::kInProgress;
    case ENOTCONN:
      return ErrorKind::kNotConnected;
    default:
      return ErrorKind::kOther;
  }
}

std::string Reason(int code) {
  return SystemErrorReason(code);
}

int NewSocket(int family) {
  return ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

// 0 when connected at once, 1 when still under way, -1 on failure with errno set. After 1, the
// outcome comes from PendingError once the socket is writable.
int ConnectTo(int socket, const void* address, int length) {
  if (::connect(socket, static_cast<const sockaddr*>(address), static_cast<socklen_t>(length)) == 0)
    return 0;
  return errno == EINPROGRESS ? 1 : -1;
}

// Reading SO_ERROR also clears it, so a second call can return 0 after a failed connect. 0 also
// comes back while the connect is still under way.
int PendingError(int socket) {
  int status = 0;
  socklen_t size = sizeof status;
  if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &status, &size) != 0) return errno;
  return status;
}

// 0 when the socket has a peer; otherwise -1, with ENOTCONN in errno for an unconnected one.
int PeerKnown(int socket) {
  sockaddr_storage peer{};
  socklen_t size = sizeof peer;
  return ::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &size);
}

int ListenOn(int family, const void* address, int length) {
  const int fd = NewSocket(family);
  if (fd < 0) return -1;
  // Lets a restarted program bind its port again while connections of the previous run linger in
  // TIME_WAIT.
  const int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  if (::bind(fd, static_cast<const sockaddr*>(address), static_cast<socklen_t>(length)) != 0 ||
      ::listen(fd, 64) != 0) {
    // close may change errno, and the caller still needs the cause from bind or listen.
    const int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

int AcceptOne(int listener) {
  for (;;) {
    // Linux does not pass the listener's non-blocking flag on to accepted sockets, so it is asked
    // for here.
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      NoDelay(fd);
      return fd;
    }
    // A connection that died while waiting is skipped; anything else waits for next time.
    if (errno == ECONNABORTED || errno == EPROTO || errno == EINTR) continue;
    return -1;
  }
}

// 0 means the peer has finished sending. EINTR is not retried here: it comes back as -1, and
// KindOf names it kInterrupted.
long Receive(int socket, void* data, std::size_t size) {
  return static_cast<long>(::recv(socket, data, size, 0));
}

// May take fewer bytes than asked, so the caller goes on from the count returned.
long Send(int socket, const void* data, std::size_t size) {
  // MSG_NOSIGNAL: a peer gone away is a failed write, not the end of the run.
  return static_cast<long>(::send(socket, data, size, MSG_NOSIGNAL));
}

void NoDelay(int socket) {
  const int yes = 1;
  ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}

void ShutdownSend(int socket) {
  ::shutdown(socket, SHUT_WR);
}

void CloseSocket(int socket) {
  ::close(socket);
}

}  // namespace pixelune::tcp
