#include "linux_sleep_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#ifdef PIXELUNE_HAVE_SDBUS
#include <systemd/sd-bus.h>
#endif

#include <algorithm>
#include <cstdint>
#include <limits>

namespace pixelune {

#ifdef PIXELUNE_HAVE_SDBUS

namespace {

constexpr const char* kLogin = "org.freedesktop.login1";
constexpr const char* kManagerPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
// A flood of messages cannot hold the loop: the rest waits for the next pass.
constexpr int kMessagesPerPump = 64;

}  // namespace

struct LinuxSleepWatch::Calls {
  static int PrepareForSleep(sd_bus_message* m, void* self, sd_bus_error* error);
  static int Inhibited(sd_bus_message* m, void* self, sd_bus_error* error);
};

LinuxSleepWatch::~LinuxSleepWatch() {
  Drop();
}

void LinuxSleepWatch::Drop() {
  ReleaseLock();
  match_ = sd_bus_slot_unref(match_);
  asking_ = sd_bus_slot_unref(asking_);
  // Not flushed: a bus that stopped reading must not hold the end of the run.
  if (bus_) bus_ = sd_bus_close_unref(bus_);
}

bool LinuxSleepWatch::Start() {
  if (bus_) return true;
  // sd_bus_open_system reads DBUS_SYSTEM_BUS_ADDRESS itself; the connection and its greeting
  // go on as the loop pumps.
  if (sd_bus_open_system(&bus_) < 0) {
    bus_ = nullptr;
    return false;
  }
  if (sd_bus_match_signal_async(bus_, &match_, kLogin, kManagerPath, kManager, "PrepareForSleep",
                                &Calls::PrepareForSleep, nullptr, this) < 0) {
    Drop();
    return false;
  }
  TakeLock();
  return true;
}

int LinuxSleepWatch::Calls::PrepareForSleep(sd_bus_message* m, void* self, sd_bus_error*) {
  int start = 0;
  if (sd_bus_message_read(m, "b", &start) < 0) return 0;
  static_cast<LinuxSleepWatch*>(self)->changes_.push_back(start ? Change::kSuspending
                                                                : Change::kResumed);
  return 0;
}

int LinuxSleepWatch::Calls::Inhibited(sd_bus_message* m, void* self, sd_bus_error*) {
  auto* watch = static_cast<LinuxSleepWatch*>(self);
  watch->asking_ = sd_bus_slot_unref(watch->asking_);
  // Refused (no logind, no right to it): the sleep is not delayed, the page is still written.
  if (sd_bus_message_is_method_error(m, nullptr)) return 0;
  int fd = -1;
  if (sd_bus_message_read(m, "h", &fd) < 0 || fd < 0) return 0;
  // The message owns its descriptor; the lock is a copy of our own.
  watch->lock_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  return 0;
}

void LinuxSleepWatch::TakeLock() {
  if (!bus_ || lock_ >= 0 || asking_) return;
  sd_bus_call_method_async(bus_, &asking_, kLogin, kManagerPath, kManager, "Inhibit",
                           &Calls::Inhibited, this, "ssss", "sleep", "Pixelune",
                           "Affiche la page d'au revoir avant la mise en veille", "delay");
}

void LinuxSleepWatch::ReleaseLock() {
  // An answer still on its way is dropped with its slot: the lock it brings is never kept.
  asking_ = sd_bus_slot_unref(asking_);
  if (lock_ >= 0) ::close(lock_);
  lock_ = -1;
}

void LinuxSleepWatch::Waits(std::vector<DescriptorWait>& out) const {
  if (!bus_) return;
  const int events = sd_bus_get_events(bus_);
  if (events <= 0) return;
  out.push_back({sd_bus_get_fd(bus_), (events & POLLIN) != 0, (events & POLLOUT) != 0});
}

std::int64_t LinuxSleepWatch::DeadlineNs() const {
  std::uint64_t dueUs = 0;
  if (!bus_ || sd_bus_get_timeout(bus_, &dueUs) < 0 ||
      dueUs == std::numeric_limits<std::uint64_t>::max())
    return kNeverNs;
  // sd-bus counts on the monotonic clock too, in microseconds.
  return static_cast<std::int64_t>(std::min<std::uint64_t>(dueUs, INT64_MAX / 1000)) * 1000;
}

std::vector<SleepWatch::Change> LinuxSleepWatch::Pump() {
  for (int i = 0; bus_ && i < kMessagesPerPump; ++i) {
    const int r = sd_bus_process(bus_, nullptr);
    if (r == 0) break;
    if (r < 0) {
      // The bus went away: the run goes on without it, as when there was none.
      Drop();
      break;
    }
  }
  std::vector<Change> out;
  out.swap(changes_);
  return out;
}

#else  // no sd-bus: nothing to watch

LinuxSleepWatch::~LinuxSleepWatch() = default;
void LinuxSleepWatch::Drop() {}
bool LinuxSleepWatch::Start() {
  return false;
}
void LinuxSleepWatch::Waits(std::vector<DescriptorWait>&) const {}
std::int64_t LinuxSleepWatch::DeadlineNs() const {
  return kNeverNs;
}
std::vector<SleepWatch::Change> LinuxSleepWatch::Pump() {
  return {};
}
void LinuxSleepWatch::TakeLock() {}
void LinuxSleepWatch::ReleaseLock() {}

#endif

}  // namespace pixelune
