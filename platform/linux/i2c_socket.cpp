/*
 * Plays the slave's side of the bus for several masters at once. The epoll set holds the listener
 * and the accepted masters, so its one descriptor tells the caller when to call Read. Read gives
 * each master's bytes to that master's own Reader, answers each whole message with one byte and
 * passes the writes on. A master enters the epoll set and masters_ together, and Drop takes it out
 * of both.
 */
#include "i2c_socket.h"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "system_error.h"
#include "unix_listener.h"

namespace pixelune {
namespace {

// Masters beyond this are turned away: a stray script cannot exhaust the module's files.
constexpr std::size_t kMaxMasters = 16;

}  // namespace

std::unique_ptr<I2cSocketServer> I2cSocketServer::Listen(const std::string& path, int address,
                                                         std::string& error) {
  const int fd = ListenUnixSocket(path, 8, error);
  if (fd < 0) return nullptr;
  const int ep = ::epoll_create1(EPOLL_CLOEXEC);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = fd;
  if (ep < 0 || ::epoll_ctl(ep, EPOLL_CTL_ADD, fd, &ev) != 0) {
    // The text is built before the closes, which could change errno.
    error = path + " : " + SystemErrorText(errno);
    if (ep >= 0) ::close(ep);
    ::close(fd);
    ::unlink(path.c_str());
    return nullptr;
  }
  // The constructor is private, out of make_unique's reach. From here the object owns both
  // descriptors and the socket file.
  return std::unique_ptr<I2cSocketServer>(new I2cSocketServer(fd, ep, path, address));
}

// Received addresses have 7 bits, so the stored one is cut to match: 0xBC becomes 0x3C.
I2cSocketServer::I2cSocketServer(int listener, int epoll, std::string path, int address)
    : listener_(listener), epoll_(epoll), path_(std::move(path)), address_(address & 0x7F) {}

I2cSocketServer::~I2cSocketServer() {
  for (const auto& [fd, reader] : masters_) ::close(fd);
  ::close(epoll_);
  ::close(listener_);
  ::unlink(path_.c_str());
}

void I2cSocketServer::Drop(int fd) {
  ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
  ::close(fd);
  // This destroys the master's Reader, so Read must not touch its reference after calling Drop.
  masters_.erase(fd);
}

void I2cSocketServer::Read(std::vector<std::uint8_t>& out) {
  // Room for 16 masters and the listener, so one wait can report them all.
  epoll_event events[kMaxMasters + 1];
  const int n = ::epoll_wait(epoll_, events, static_cast<int>(kMaxMasters + 1), 0);
  for (int i = 0; i < n; ++i) {
    const int fd = events[i].data.fd;
    if (fd == listener_) {
      for (;;) {
        const int peer = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (peer < 0) break;
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = peer;
        // A master over the limit is accepted, then closed: left in the queue, it would keep the
        // listener readable and wake the caller again and again.
        if (masters_.size() >= kMaxMasters || ::epoll_ctl(epoll_, EPOLL_CTL_ADD, peer, &ev) != 0) {
          ::close(peer);
          continue;
        }
        masters_[peer];
      }
      continue;
    }
    const auto it = masters_.find(fd);
    if (it == masters_.end()) continue;
    char buf[16384];
    // One receive per master and call. Anything beyond the buffer stays in the socket, and the
    // level-triggered epoll reports it next time.
    const ssize_t got = ::recv(fd, buf, sizeof buf, 0);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    if (got <= 0) {
      Drop(fd);
      continue;
    }
    i2c_wire::Reader& reader = it->second;
    reader.Feed({buf, static_cast<std::size_t>(got)});
    std::string answers;
    i2c_wire::Message m;
    while (reader.Next(m)) {
      // The address decides only the answer: a write to another address gets kNak and is still
      // appended to `out`. Probes stop at the next line.
      answers += m.address == address_ ? i2c_wire::kAck : i2c_wire::kNak;
      if (m.kind != i2c_wire::kWrite) continue;
      const std::string whole =
          i2c_wire::Encode(m.kind, m.address,
                           {reinterpret_cast<const std::uint8_t*>(m.bytes.data()), m.bytes.size()});
      out.insert(out.end(), whole.begin(), whole.end());
    }
    // A master that breaks the format, or does not take its answers, is let go.
    if (reader.Broken() || (!answers.empty() && ::send(fd, answers.data(), answers.size(),
                                                       MSG_NOSIGNAL | MSG_DONTWAIT) !=
                                                    static_cast<ssize_t>(answers.size())))
      Drop(fd);
  }
}

}  // namespace pixelune
