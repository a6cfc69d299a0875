// A stand-in for logind on a test's private system bus: owns org.freedesktop.login1, grants
// Inhibit with a pipe whose other end it keeps (a lock is let go when that end hangs up),
// and emits PrepareForSleep when told on standard input:
//   sleep / wake   emit PrepareForSleep(true / false), answer "ok"
//   locks          answer the locks held, "<count>" then " what:who:mode" for each
// It prints "ready" once it owns the name.
#include <fcntl.h>
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Lock {
  int fd;
  std::string text;
};

std::vector<Lock> gLocks;

int Inhibit(sd_bus_message* m, void*, sd_bus_error*) {
  const char *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
  const int r = sd_bus_message_read(m, "ssss", &what, &who, &why, &mode);
  if (r < 0) return r;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return -errno;
  sd_bus_reply_method_return(m, "h", ends[1]);
  ::close(ends[1]);
  gLocks.push_back({ends[0], std::string(what) + ":" + who + ":" + mode});
  return 1;
}

const sd_bus_vtable kManager[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Inhibit", "ssss", "h", Inhibit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("PrepareForSleep", "b", 0),
    SD_BUS_VTABLE_END,
};

void DropReleased() {
  for (auto it = gLocks.begin(); it != gLocks.end();) {
    pollfd p{it->fd, POLLIN, 0};
    if (::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR))) {
      ::close(it->fd);
      it = gLocks.erase(it);
    } else {
      ++it;
    }
  }
}

void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main() {
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) < 0) return 1;
  sd_bus_slot* slot = nullptr;
  if (sd_bus_add_object_vtable(bus, &slot, "/org/freedesktop/login1",
                               "org.freedesktop.login1.Manager", kManager, nullptr) < 0)
    return 1;
  if (sd_bus_request_name(bus, "org.freedesktop.login1", 0) < 0) return 1;
  Say("ready");
  std::string input;
  for (;;) {
    while (sd_bus_process(bus, nullptr) > 0) {
    }
    DropReleased();
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {sd_bus_get_fd(bus), POLLIN, 0}};
    const int events = sd_bus_get_events(bus);
    if (events > 0) fds[1].events = static_cast<short>(events);
    // Locks let go are noticed within this time.
    if (::poll(fds, 2, 20) < 0) return 1;
    if (fds[0].revents == 0) continue;
    char buf[256];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) return 0;
    input.append(buf, static_cast<std::size_t>(n));
    for (std::size_t nl; (nl = input.find('\n')) != std::string::npos; input.erase(0, nl + 1)) {
      const std::string command = input.substr(0, nl);
      if (command == "sleep" || command == "wake") {
        sd_bus_emit_signal(bus, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                           "PrepareForSleep", "b", command == "sleep" ? 1 : 0);
        sd_bus_flush(bus);
        Say("ok");
      } else if (command == "locks") {
        DropReleased();
        std::string answer = std::to_string(gLocks.size());
        for (const Lock& l : gLocks) answer += " " + l.text;
        Say(answer);
      } else {
        Say("?");
      }
    }
  }
}
