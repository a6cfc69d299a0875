/*
 * Answers fixed-size requests over a Unix socket from one background thread. Start checks the
 * class name and the private folder, clears a dead socket, binds the listener and launches Run,
 * which polls a wake pipe, the listener and the clients together. Bytes from a client gather in
 * its pending buffer until TakeRequest finds a whole record, and the handler's result goes
 * straight back. The destructor wakes and joins the thread before closing the descriptors, so Run
 * never polls a closed one. The counters are atomic because other threads may read them while Run
 * counts.
 */
#include "window_message_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "system_error.h"

namespace pixelune {
namespace {

using Clock = std::chrono::steady_clock;
// A client that starts a record and does not finish it within this time is dropped.
constexpr auto kRecordTime = std::chrono::seconds(1);

struct Client {
  int fd = -1;
  std::vector<std::uint8_t> pending;
  // Arrival time of the unfinished record in pending; it has no meaning while pending is empty.
  Clock::time_point startedAt{};
  Clock::time_point activeAt{};  // the last bytes it sent, or its connection
};

// The added millisecond makes up for truncation: a deadline 0.4 ms ahead gives 0 + 1 = 1, so poll
// does not spin on a zero timeout. A deadline 5 ms past gives -4, returned as 0 because poll takes
// a negative timeout as endless.
int MsUntil(Clock::time_point when, Clock::time_point now) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - now).count() + 1;
  return left < 0 ? 0 : static_cast<int>(left);
}

// A partial send counts as failure, so a client that does not read its replies cannot block the
// shared thread. MSG_NOSIGNAL turns a vanished peer into an error instead of a SIGPIPE.
bool SendAll(int fd, const std::uint8_t* data, std::size_t size) {
  return ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(size);
}

}  // namespace

std::unique_ptr<WindowMessageServer> WindowMessageServer::Start(const std::string& windowClass,
                                                                Handler handler, std::string& error,
                                                                WindowServerOptions options) {
  if (!wire::ValidClassName(windowClass)) {
    error = "\xC2\xAB " + windowClass + " \xC2\xBB ne peut pas nommer une fen\xC3\xAAtre";
    return nullptr;
  }
  const std::string root = options.root.empty() ? wire::DefaultPrivateRoot() : options.root;
  const std::string dir = root + "/windows";
  const uid_t me = ::getuid();
  if (error = wire::PreparePrivateDir(root, dir, me, true); !error.empty()) return nullptr;

  const std::string path = dir + "/" + windowClass;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) {
    error = path + " : chemin trop long pour une socket";
    return nullptr;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);

  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      error = path + " existe et n'est pas une socket";
      return nullptr;
    }
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const bool live =
        probe >= 0 && ::connect(probe, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    if (probe >= 0) ::close(probe);
    if (live) {
      error = "la fen\xC3\xAAtre \xC2\xAB " + windowClass +
              " \xC2\xBB a d\xC3\xA9j\xC3\xA0 un programme qui r\xC3\xA9pond (" + path + ")";
      return nullptr;
    }
    ::unlink(path.c_str());  // left behind by a server that died
  }

  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  int wake[2] = {-1, -1};
  if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
      ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 16) != 0 ||
      ::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = path + " : " + SystemErrorText(errno);
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  auto server = std::unique_ptr<WindowMessageServer>(
      new WindowMessageServer(fd, wake[0], wake[1], path, std::move(handler), options));
  // The device and inode identify this very socket, so the destructor can tell it from a later one
  // at the same path.
  if (::lstat(path.c_str(), &st) == 0) {
    server->dev_ = st.st_dev;
    server->ino_ = st.st_ino;
  }
  server->thread_ = std::thread([s = server.get()] { s->Run(); });
  return server;
}

WindowMessageServer::WindowMessageServer(int listener, int wakeRead, int wakeWrite,
                                         std::string path, Handler handler,
                                         WindowServerOptions options)
    : listener_(listener),
      wakeRead_(wakeRead),
      wakeWrite_(wakeWrite),
      path_(std::move(path)),
      handler_(std::move(handler)),
      options_(std::move(options)) {}

WindowMessageServer::~WindowMessageServer() {
  // One byte makes the read end readable, which ends poll even during an endless wait; join then
  // lets a handler call in progress finish.
  const char stop = 1;
  [[maybe_unused]] const ssize_t n = ::write(wakeWrite_, &stop, 1);
  if (thread_.joinable()) thread_.join();
  // Remove the name only while it is still ours: a newer server may have taken it over.
  struct stat st {};
  if (::lstat(path_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_)
    ::unlink(path_.c_str());
  ::close(listener_);
  ::close(wakeRead_);
  ::close(wakeWrite_);
}

void WindowMessageServer::Run() {
  const uid_t me = ::getuid();
  std::vector<Client> clients;
  std::vector<pollfd> fds;
  // Closes the remaining clients on either return from the loop. Being declared after the vector,
  // it is destroyed before it.
  struct CloseAll {
    std::vector<Client>& clients;
    ~CloseAll() {
      for (const Client& c : clients) ::close(c.fd);
    }
  } closeAll{clients};
  for (;;) {
    // Slot 0 is the wake pipe, slot 1 the listener, and client i sits at i + 2; the code below
    // relies on this order.
    fds.assign({{wakeRead_, POLLIN, 0}, {listener_, POLLIN, 0}});
    // Stays at -1, an endless wait, without clients; otherwise the nearest deadline wins: 9000 ms
    // of idle time and 400 ms for an unfinished record give 400.
    int timeoutMs = -1;
    const auto now = Clock::now();
    for (const Client& c : clients) {
      fds.push_back({c.fd, POLLIN, 0});
      int ms = MsUntil(c.activeAt + options_.idleTimeout, now);
      if (!c.pending.empty()) ms = std::min(ms, MsUntil(c.startedAt + kRecordTime, now));
      timeoutMs = timeoutMs < 0 ? ms : std::min(timeoutMs, ms);
    }
    if (::poll(fds.data(), fds.size(), timeoutMs) < 0 && errno != EINTR) return;
    if (fds[0].revents != 0) return;

    // Removal waits until after the loop, so that client indexes keep matching the slots in fds.
    std::vector<bool> drop(clients.size(), false);
    for (std::size_t i = 0; i < clients.size(); ++i) {
      Client& c = clients[i];
      if (fds[i + 2].revents != 0) {
        std::uint8_t buf[512];
        const ssize_t n = ::recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
          drop[i] = true;  // gone, perhaps in the middle of a record
          continue;
        }
        if (n > 0) {
          c.activeAt = Clock::now();
          // Only the first bytes of a record start its clock, so sending it in small pieces does
          // not extend the time allowed.
          if (c.pending.empty()) c.startedAt = c.activeAt;
          c.pending.insert(c.pending.end(), buf, buf + n);
        }
        std::size_t used = 0;
        while (!drop[i]) {
          // One read may complete several records: of 50 pending bytes, two requests of 20 are
          // answered, used reaches 40 and 10 bytes stay for later.
          const wire::Taken t = wire::TakeRequest(c.pending.data() + used, c.pending.size() - used);
          if (t.what == wire::Take::NeedMore) break;
          used += wire::kRequestSize;
          if (t.what == wire::Take::Close) {
            drop[i] = true;
            break;
          }
          const auto reply = wire::EncodeReply(handler_(t.request));
          // Counted before the send, so a reply that could not be delivered is included.
          answered_.fetch_add(1);
          if (!SendAll(c.fd, reply.data(), reply.size())) drop[i] = true;
        }
        c.pending.erase(c.pending.begin(), c.pending.begin() + static_cast<std::ptrdiff_t>(used));
        // The bytes left over begin another record, which gets its own full second.
        if (!c.pending.empty() && used > 0) c.startedAt = Clock::now();
      }
      const auto after = Clock::now();
      if (!c.pending.empty() && after - c.startedAt > kRecordTime) drop[i] = true;
      if (after - c.activeAt > options_.idleTimeout) drop[i] = true;
    }
    // Going backwards, an erase shifts only entries already visited, and drop still matches the
    // rest.
    for (std::size_t i = clients.size(); i-- > 0;) {
      if (!drop[i]) continue;
      ::close(clients[i].fd);
      clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(i));
    }

    if (fds[1].revents != 0) {
      for (;;) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) break;
        ucred cred{};
        socklen_t len = sizeof cred;
        const bool sameUser =
            ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == me;
        // A failed greeting closes the connection without counting it as refused.
        if (!sameUser || !SendAll(fd, wire::kGreeting.data(), wire::kGreeting.size())) {
          if (!sameUser) refused_.fetch_add(1);
          ::close(fd);
          continue;
        }
        // Comes after the user check and the greeting, so a rejected connection pushes nobody out.
        // The empty test keeps min_element from yielding end() if maxClients is zero or less.
        if (!clients.empty() && static_cast<int>(clients.size()) >= options_.maxClients) {
          // Full: the connection idle the longest makes room.
          const auto idlest = std::min_element(
              clients.begin(), clients.end(),
              [](const Client& a, const Client& b) { return a.activeAt < b.activeAt; });
          ::close(idlest->fd);
          clients.erase(idlest);
        }
        accepted_.fetch_add(1);
        const auto at = Clock::now();
        clients.push_back({fd, {}, at, at});
      }
    }
  }
}

}  // namespace pixelune
