// The Winsock side of the shared TCP code: handles cast to int, WSAGetLastError.
#include <algorithm>

#include "tcp_sockets.h"
#include "win_api.h"
#include "win_text.h"

namespace pixelune::tcp {
namespace {

SOCKET AsSocket(int s) {
  return static_cast<SOCKET>(static_cast<unsigned>(s));
}

int Capped(std::size_t size) {
  return static_cast<int>(std::min<std::size_t>(size, 1 << 30));
}

}  // namespace

int LastError() {
  return ::WSAGetLastError();
}

int BadSocketCode() {
  return WSAEBADF;
}

ErrorKind KindOf(int code) {
  switch (code) {
    case WSAEINTR:
      return ErrorKind::kInterrupted;
    case WSAEWOULDBLOCK:
      return ErrorKind::kWouldBlock;
    case WSAEINPROGRESS:
    case WSAEALREADY:
      return ErrorKind::kInProgress;
    case WSAENOTCONN:
      return ErrorKind::kNotConnected;
    default:
      return ErrorKind::kOther;
  }
}

std::string Reason(int code) {
  return WinErrorReason(static_cast<unsigned long>(code));
}

int NewSocket(int family) {
  const SOCKET s = ::WSASocketW(family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return -1;
  u_long on = 1;
  if (::ioctlsocket(s, FIONBIO, &on) != 0) {
    const int err = ::WSAGetLastError();
    ::closesocket(s);
    ::WSASetLastError(err);
    return -1;
  }
  return static_cast<int>(s);
}

int ConnectTo(int socket, const void* address, int length) {
  if (::connect(AsSocket(socket), static_cast<const sockaddr*>(address), length) == 0) return 0;
  const int err = ::WSAGetLastError();
  return err == WSAEWOULDBLOCK || err == WSAEINPROGRESS ? 1 : -1;
}

int PendingError(int socket) {
  int status = 0;
  int size = sizeof status;
  if (::getsockopt(AsSocket(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&status),
                   &size) != 0)
    return ::WSAGetLastError();
  return status == WSAEWOULDBLOCK ? WSAEINPROGRESS : status;
}

int PeerKnown(int socket) {
  sockaddr_storage peer{};
  int size = sizeof peer;
  return ::getpeername(AsSocket(socket), reinterpret_cast<sockaddr*>(&peer), &size) == 0 ? 0 : -1;
}

int ListenOn(int family, const void* address, int length) {
  const int s = NewSocket(family);
  if (s < 0) return -1;
  // Windows' SO_REUSEADDR would let another program take the port over: exclusive instead.
  const BOOL yes = TRUE;
  ::setsockopt(AsSocket(s), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
               sizeof yes);
  if (::bind(AsSocket(s), static_cast<const sockaddr*>(address), length) != 0 ||
      ::listen(AsSocket(s), 64) != 0) {
    const int err = ::WSAGetLastError();
    ::closesocket(AsSocket(s));
    ::WSASetLastError(err);
    return -1;
  }
  return s;
}

int AcceptOne(int listener) {
  for (;;) {
    const SOCKET s = ::accept(AsSocket(listener), nullptr, nullptr);
    if (s != INVALID_SOCKET) {
      // Accepted sockets inherit the listener's non-blocking mode.
      NoDelay(static_cast<int>(s));
      return static_cast<int>(s);
    }
    // A connection that died while waiting is skipped; anything else waits for next time.
    const int err = ::WSAGetLastError();
    if (err == WSAECONNRESET || err == WSAECONNABORTED || err == WSAEINTR) continue;
    return -1;
  }
}

long Receive(int socket, void* data, std::size_t size) {
  return ::recv(AsSocket(socket), static_cast<char*>(data), Capped(size), 0);
}

long Send(int socket, const void* data, std::size_t size) {
  return ::send(AsSocket(socket), static_cast<const char*>(data), Capped(size), 0);
}

void NoDelay(int socket) {
  const BOOL yes = TRUE;
  ::setsockopt(AsSocket(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes),
               sizeof yes);
}

void ShutdownSend(int socket) {
  ::shutdown(AsSocket(socket), SD_SEND);
}

void CloseSocket(int socket) {
  ::closesocket(AsSocket(socket));
}

}  // namespace pixelune::tcp
