#pragma once
// A TCP port on the loopback that nobody listens on now, for a test's own server.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <random>

namespace pixelune::testkit {

// Taken below the kernel's ephemeral range: a port from that range may be handed to another
// program's bind(0) or outgoing connection between this check and the test server's listen,
// and the test's client then talks to a stranger, or the server cannot listen at all.
inline int FreePort() {
  int low = 32768;
  std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low;
  const int first = 10000, last = low > first + 1000 ? low - 1 : 30000;
  std::mt19937 pick(std::random_device{}());
  std::uniform_int_distribution<int> in(first, last);
  for (int tries = 0; tries < 200; ++tries) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(in(pick)));
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    if (free) return ntohs(a.sin_port);
  }
  return 0;
}

// A blocking connection to the loopback port (at another loopback address if given, such as
// 127.0.0.2); -1 when nothing listens.
inline int ConnectLoopback(int port, const char* address = "127.0.0.1") {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  ::inet_pton(AF_INET, address, &a.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  ::close(fd);
  return -1;
}

// True when something listens on the loopback port (at that loopback address) now.
inline bool Accepts(int port, const char* address = "127.0.0.1") {
  const int fd = ConnectLoopback(port, address);
  if (fd >= 0) ::close(fd);
  return fd >= 0;
}

}  // namespace pixelune::testkit
