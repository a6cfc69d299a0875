#include "linux_window_messages.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "window_message_wire.h"

namespace pixelune {
namespace {

using Clock = std::chrono::steady_clock;

enum class Io { Done, Closed, TimedOut };

// Waits for `fd` to become readable until `deadline`; false when the time ran out.
bool WaitReadable(int fd, Clock::time_point deadline) {
  for (;;) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return false;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    timespec ts{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    pollfd p{fd, POLLIN, 0};
    const int n = ::ppoll(&p, 1, &ts, nullptr);
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return true;  // let the read report the error
  }
}

// Reads exactly `size` bytes before `deadline`.
Io ReadExactly(int fd, std::uint8_t* out, std::size_t size, Clock::time_point deadline) {
  std::size_t got = 0;
  while (got < size) {
    if (!WaitReadable(fd, deadline)) return Io::TimedOut;
    const ssize_t n = ::recv(fd, out + got, size - got, MSG_DONTWAIT);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      return Io::Closed;
    }
  }
  return Io::Done;
}

// A kept connection is usable while nothing is waiting on it: a closed peer shows as
// readable, and bytes nobody asked for mean the two ends are out of step.
bool StillUsable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 0;
}

}  // namespace

LinuxWindowMessages::~LinuxWindowMessages() {
  for (auto& [name, peer] : peers_) Drop(peer);
}

void LinuxWindowMessages::Drop(Peer& peer) {
  if (peer.fd >= 0) ::close(peer.fd);
  peer.fd = -1;
}

void LinuxWindowMessages::MarkAbsent(Peer& peer) {
  Drop(peer);
  peer.absentUntil = Clock::now() + options_.absence;
}

bool LinuxWindowMessages::Absent(const Peer& peer) const {
  return Clock::now() < peer.absentUntil;
}

void LinuxWindowMessages::BeginTick() {
  ticking_ = true;
  tickEnd_.reset();
}

bool LinuxWindowMessages::Slow(const std::string& windowClass) {
  const auto it = peers_.find(windowClass);
  return it != peers_.end() && Absent(it->second);
}

LinuxWindowMessages::TimePoint LinuxWindowMessages::Deadline() {
  const TimePoint now = Clock::now();
  // The budget runs from the tick's first call, not from work the tick did before it.
  if (ticking_ && !tickEnd_) tickEnd_ = now + options_.budget;
  const TimePoint own = now + options_.deadline;
  return tickEnd_ && *tickEnd_ < own ? *tickEnd_ : own;
}

LinuxWindowMessages::Reach LinuxWindowMessages::Connect(const std::string& windowClass, Peer& peer,
                                                        TimePoint deadline) {
  Drop(peer);
  if (!wire::ValidClassName(windowClass)) return Reach::NotFound;
  const std::string root = options_.root.empty() ? wire::DefaultPrivateRoot() : options_.root;
  const std::string dir = root + "/windows";
  const uid_t me = ::getuid();
  if (!wire::PreparePrivateDir(root, dir, me, false).empty()) return Reach::NotFound;

  const std::string path = dir + "/" + windowClass;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return Reach::NotFound;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != me)
    return Reach::NotFound;

  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return Reach::NotFound;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    const int err = errno;
    ::close(fd);
    // A full queue means a server that stopped accepting; anything else (a socket left
    // behind by a server that died, a file removed meanwhile) means no window.
    return err == EAGAIN ? Reach::Missed : Reach::NotFound;
  }
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != me) {
    ::close(fd);
    return Reach::NotFound;
  }
  std::array<std::uint8_t, wire::kGreeting.size()> hello{};
  switch (ReadExactly(fd, hello.data(), hello.size(), deadline)) {
    case Io::Done:
      if (hello != wire::kGreeting) break;
      peer.fd = fd;
      return Reach::Found;
    case Io::TimedOut:
      ::close(fd);
      return Reach::Missed;
    case Io::Closed:
      break;
  }
  ::close(fd);
  return Reach::NotFound;
}

bool LinuxWindowMessages::FindWindow(const std::string& windowClass) {
  const auto deadline = Deadline();
  Peer& peer = peers_[windowClass];
  if (Absent(peer)) return false;
  if (peer.fd >= 0 && StillUsable(peer.fd)) return true;
  switch (Connect(windowClass, peer, deadline)) {
    case Reach::Found:
      return true;
    case Reach::Missed:
      MarkAbsent(peer);
      return false;
    case Reach::NotFound:
      return false;
  }
  return false;
}

std::optional<std::int64_t> LinuxWindowMessages::SendUserMessage(const std::string& windowClass,
                                                                 int command,
                                                                 std::int64_t argument) {
  const auto deadline = Deadline();
  Peer& peer = peers_[windowClass];
  if (Absent(peer)) return std::nullopt;
  const auto record = wire::EncodeRequest({wire::kUserMessage, argument, command});

  // A kept connection may have been closed by a server that restarted since the last tick:
  // then one fresh connection is tried within the same deadline.
  bool fresh = false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (peer.fd < 0 || !StillUsable(peer.fd)) {
      const Reach r = Connect(windowClass, peer, deadline);
      if (r == Reach::Missed) MarkAbsent(peer);
      if (r != Reach::Found) return std::nullopt;
      fresh = true;
    }
    const ssize_t sent = ::send(peer.fd, record.data(), record.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent == static_cast<ssize_t>(record.size())) break;
    const bool lost = sent < 0 && errno != EAGAIN;
    Drop(peer);
    if (!lost || fresh) {
      if (!lost) MarkAbsent(peer);  // its queue is full: it has stopped reading
      return std::nullopt;
    }
  }

  std::array<std::uint8_t, wire::kReplySize> reply{};
  switch (ReadExactly(peer.fd, reply.data(), reply.size(), deadline)) {
    case Io::Done:
      return wire::DecodeReply(reply.data());
    case Io::TimedOut:
      // A late answer would be taken for the next one's, so the connection goes with it.
      MarkAbsent(peer);
      return std::nullopt;
    case Io::Closed:
      Drop(peer);
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace pixelune
