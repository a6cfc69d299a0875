#include "tcp_sockets.h"

#ifdef _WIN32
#include "win_api.h"
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <optional>

#include "common/text_lines.h"

namespace pixelune::tcp {
namespace {

// What a failed call's code says; nothing for an interrupted call, which is made again.
std::optional<IoResult> FailureOf(int code) {
  switch (KindOf(code)) {
    case ErrorKind::kInterrupted:
      return std::nullopt;
    case ErrorKind::kWouldBlock:
      return IoResult::WouldBlock();
    default:
      return IoResult::Failed(Reason(code));
  }
}

}  // namespace

IoResult Read(int socket, void* data, std::size_t size) {
  for (;;) {
    const long n = Receive(socket, data, size);
    if (n > 0) return IoResult::Moved(static_cast<std::size_t>(n));
    if (n == 0) return size == 0 ? IoResult::Moved() : IoResult::Closed();
    if (auto failed = FailureOf(LastError())) return *failed;
  }
}

IoResult Write(int socket, const void* data, std::size_t size) {
  for (;;) {
    const long n = Send(socket, data, size);
    if (n >= 0) return IoResult::Moved(static_cast<std::size_t>(n));
    if (auto failed = FailureOf(LastError())) return *failed;
  }
}

}  // namespace pixelune::tcp

namespace pixelune {

IoResult StreamSocket::Connect(const std::string& host, std::uint16_t port) {
  Close();
  // A numeric address only: resolving a name could hold up the loop.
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
    return IoResult::Failed("l'adresse doit \xEAtre num\xE9rique (127.0.0.1, ::1)");
  }
  socket_ = tcp::NewSocket(address.ss_family);
  if (socket_ < 0) return IoResult::Failed(tcp::Reason(tcp::LastError()));
  tcp::NoDelay(socket_);
  switch (tcp::ConnectTo(socket_, &address, length)) {
    case 0:
      return IoResult::Moved();
    case 1:
      return IoResult::WouldBlock();
    default:
      return FailAndClose(tcp::LastError());
  }
}

IoResult StreamSocket::Finish() {
  if (socket_ < 0) return IoResult::Failed(tcp::Reason(tcp::BadSocketCode()));
  int code = tcp::PendingError(socket_);
  if (code == 0) {
    // Writable only once connected: until then the attempt is still going.
    if (tcp::PeerKnown(socket_) == 0) return IoResult::Moved();
    code = tcp::LastError();
  }
  switch (tcp::KindOf(code)) {
    case tcp::ErrorKind::kInProgress:
    case tcp::ErrorKind::kNotConnected:
      return IoResult::WouldBlock();
    default:
      return FailAndClose(code);
  }
}

IoResult StreamSocket::FailAndClose(int code) {
  IoResult failed = IoResult::Failed(tcp::Reason(code));
  Close();
  return failed;
}

IoResult StreamSocket::Read(std::uint8_t* data, std::size_t size) {
  if (socket_ < 0) return IoResult::Closed();
  return tcp::Read(socket_, data, size);
}

IoResult StreamSocket::Write(const std::uint8_t* data, std::size_t size) {
  if (socket_ < 0) return IoResult::Closed();
  return tcp::Write(socket_, data, size);
}

void StreamSocket::Close() {
  if (socket_ >= 0) tcp::CloseSocket(socket_);
  socket_ = -1;
}

IoResult StreamListener::Listen(const std::string& address, std::uint16_t port) {
  Stop();
  // An address spelt out in full: "" or "0" would quietly mean every interface, and "127.1"
  // is rarely what was meant. IPv6 goes through getaddrinfo for its scope ("fe80::1%eth0").
  in_addr v4{};
  const IoResult invalid = IoResult::Failed("adresse " + Excerpt(address) + " invalide");
  if (address.empty() ||
      (address.find(':') == std::string::npos && ::inet_pton(AF_INET, address.c_str(), &v4) != 1))
    return invalid;
  // A numeric address only: a name to resolve could hold up the loop.
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (::getaddrinfo(address.c_str(), service.c_str(), &hints, &found) != 0 || !found)
    return invalid;
  const int s =
      tcp::ListenOn(found->ai_family, found->ai_addr, static_cast<int>(found->ai_addrlen));
  const int code = s < 0 ? tcp::LastError() : 0;
  ::freeaddrinfo(found);
  if (s < 0) return IoResult::Failed(tcp::Reason(code));
  socket_ = s;
  return IoResult::Moved();
}

void StreamListener::Stop() {
  if (socket_ >= 0) tcp::CloseSocket(socket_);
  socket_ = -1;
}

int StreamListener::Accept() {
  return socket_ < 0 ? -1 : tcp::AcceptOne(socket_);
}

IoResult StreamListener::Read(int connection, char* buffer, std::size_t size) {
  return tcp::Read(connection, buffer, size);
}

IoResult StreamListener::Write(int connection, const char* bytes, std::size_t size) {
  return tcp::Write(connection, bytes, size);
}

void StreamListener::Close(int connection) {
  if (connection < 0) return;
  // The last answer (a huh? before the end) leaves before the close, which resets the
  // connection when the client sent more than was read.
  tcp::ShutdownSend(connection);
  tcp::CloseSocket(connection);
}

}  // namespace pixelune
