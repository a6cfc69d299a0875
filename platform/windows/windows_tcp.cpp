#include "windows_tcp.h"

#include <algorithm>

#include "common/cp1252.h"
#include "common/text_lines.h"
#include "win_api.h"
#include "win_text.h"

namespace pixelune {
namespace {

SOCKET AsSocket(int s) {
  return static_cast<SOCKET>(static_cast<unsigned>(s));
}

int AsInt(SOCKET s) {
  return static_cast<int>(s);
}

// A fresh socket, non-blocking and not inherited by child processes.
SOCKET NewSocket(int family) {
  const SOCKET s = ::WSASocketW(family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return s;
  u_long on = 1;
  if (::ioctlsocket(s, FIONBIO, &on) != 0) {
    ::closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

void NoDelay(SOCKET s) {
  const BOOL yes = TRUE;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof yes);
}

}  // namespace

bool StartWinsock() {
  static const bool started = [] {
    WSADATA data{};
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

TcpSocket::Progress WindowsTcpSocket::Connect(const std::string& host, std::uint16_t port,
                                              std::string& error) {
  Close();
  sockaddr_storage address{};
  int length = 0;
  const std::string numeric = host == "localhost" ? "127.0.0.1" : host;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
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
  const SOCKET s = NewSocket(address.ss_family);
  if (s == INVALID_SOCKET) {
    error = WinErrorText(static_cast<unsigned long>(::WSAGetLastError()));
    return Progress::kFailed;
  }
  socket_ = AsInt(s);
  NoDelay(s);
  if (::connect(s, reinterpret_cast<const sockaddr*>(&address), length) == 0)
    return Progress::kConnected;
  const int err = ::WSAGetLastError();
  if (err == WSAEWOULDBLOCK || err == WSAEINPROGRESS) return Progress::kPending;
  error = WinErrorText(static_cast<unsigned long>(err));
  Close();
  return Progress::kFailed;
}

TcpSocket::Progress WindowsTcpSocket::Finish(std::string& error) {
  if (socket_ < 0) {
    error = WinErrorText(WSAEBADF);
    return Progress::kFailed;
  }
  const SOCKET s = AsSocket(socket_);
  int status = 0;
  int size = sizeof status;
  if (::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&status), &size) != 0)
    status = ::WSAGetLastError();
  if (status == 0) {
    sockaddr_storage peer{};
    int peerSize = sizeof peer;
    if (::getpeername(s, reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0)
      return Progress::kConnected;
    status = ::WSAGetLastError();
    if (status == WSAENOTCONN) return Progress::kPending;
  }
  if (status == WSAEWOULDBLOCK || status == WSAEINPROGRESS || status == WSAEALREADY)
    return Progress::kPending;
  error = WinErrorText(static_cast<unsigned long>(status));
  Close();
  return Progress::kFailed;
}

long WindowsTcpSocket::Read(std::uint8_t* data, std::size_t size, std::string& error) {
  if (socket_ < 0) return -1;
  const int n = ::recv(AsSocket(socket_), reinterpret_cast<char*>(data),
                       static_cast<int>(std::min<std::size_t>(size, 1 << 30)), 0);
  if (n > 0) return n;
  if (n == 0) {
    error.clear();
    return -1;
  }
  const int err = ::WSAGetLastError();
  if (err == WSAEWOULDBLOCK) return 0;
  error = WinErrorText(static_cast<unsigned long>(err));
  return -1;
}

long WindowsTcpSocket::Write(const std::uint8_t* data, std::size_t size, std::string& error) {
  if (socket_ < 0) return -1;
  const int n = ::send(AsSocket(socket_), reinterpret_cast<const char*>(data),
                       static_cast<int>(std::min<std::size_t>(size, 1 << 30)), 0);
  if (n >= 0) return n;
  const int err = ::WSAGetLastError();
  if (err == WSAEWOULDBLOCK) return 0;
  error = WinErrorText(static_cast<unsigned long>(err));
  return -1;
}

void WindowsTcpSocket::Close() {
  if (socket_ >= 0) ::closesocket(AsSocket(socket_));
  socket_ = -1;
}

std::string WindowsTcpListener::Listen(const std::string& address, std::uint16_t port) {
  Stop();
  // An address spelt out in full: "" or "0" would quietly mean every interface.
  in_addr v4{};
  if (address.empty() ||
      (address.find(':') == std::string::npos && ::inet_pton(AF_INET, address.c_str(), &v4) != 1))
    return "adresse " + Excerpt(address) + " invalide";
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (::getaddrinfo(address.c_str(), service.c_str(), &hints, &found) != 0 || !found)
    return "adresse " + Excerpt(address) + " invalide";
  const SOCKET s = NewSocket(found->ai_family);
  if (s == INVALID_SOCKET) {
    const int err = ::WSAGetLastError();
    ::freeaddrinfo(found);
    return Utf8ToCp1252(WinErrorText(static_cast<unsigned long>(err)));
  }
  // Windows' SO_REUSEADDR would let another program take the port over: exclusive instead.
  const BOOL yes = TRUE;
  ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
  if (::bind(s, found->ai_addr, static_cast<int>(found->ai_addrlen)) != 0 || ::listen(s, 64) != 0) {
    const int err = ::WSAGetLastError();
    ::freeaddrinfo(found);
    ::closesocket(s);
    return Utf8ToCp1252(WinErrorText(static_cast<unsigned long>(err)));
  }
  ::freeaddrinfo(found);
  socket_ = AsInt(s);
  return {};
}

void WindowsTcpListener::Stop() {
  if (socket_ >= 0) ::closesocket(AsSocket(socket_));
  socket_ = -1;
}

int WindowsTcpListener::Accept() {
  if (socket_ < 0) return -1;
  for (;;) {
    const SOCKET s = ::accept(AsSocket(socket_), nullptr, nullptr);
    if (s != INVALID_SOCKET) {
      // Accepted sockets inherit the listener's non-blocking mode.
      NoDelay(s);
      return AsInt(s);
    }
    // A connection that died while waiting is skipped; anything else waits for next time.
    const int err = ::WSAGetLastError();
    if (err == WSAECONNRESET || err == WSAECONNABORTED || err == WSAEINTR) continue;
    return -1;
  }
}

long WindowsTcpListener::Read(int connection, char* buffer, std::size_t size) {
  const int n = ::recv(AsSocket(connection), buffer,
                       static_cast<int>(std::min<std::size_t>(size, 1 << 30)), 0);
  if (n >= 0) return n;
  return ::WSAGetLastError() == WSAEWOULDBLOCK ? kWouldBlock : kFailed;
}

long WindowsTcpListener::Write(int connection, const char* bytes, std::size_t size) {
  const int n = ::send(AsSocket(connection), bytes,
                       static_cast<int>(std::min<std::size_t>(size, 1 << 30)), 0);
  if (n >= 0) return n;
  return ::WSAGetLastError() == WSAEWOULDBLOCK ? kWouldBlock : kFailed;
}

void WindowsTcpListener::Close(int connection) {
  if (connection < 0) return;
  // The last answer leaves before the close, which resets the connection when the client
  // sent more than was read.
  ::shutdown(AsSocket(connection), SD_SEND);
  ::closesocket(AsSocket(connection));
}

}  // namespace pixelune
