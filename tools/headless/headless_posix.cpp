// The Linux half of pixelune-headless: signals as requests, one ppoll for every wait.
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "common/cp1252.h"
#include "headless.h"
#include "system_error.h"

namespace pixelune {
namespace {

volatile sig_atomic_t gStopSignal = 0;
volatile sig_atomic_t gReloadSignal = 0;

void OnSignal(int signal) {
  if (signal == SIGHUP)
    gReloadSignal = 1;
  else
    gStopSignal = 1;
}

// A descriptor wanted for neither way is still polled: its hangup shows without asking.
pollfd PollOf(const DescriptorWait& w) {
  return {w.descriptor, static_cast<short>((w.read ? POLLIN : 0) | (w.write ? POLLOUT : 0)), 0};
}

timespec TimespecOf(std::int64_t ns) {
  return {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

}  // namespace

struct HeadlessRun::SystemWaits {
  // The signal mask while waiting: the stop and reload signals are let in only there.
  sigset_t waitMask{};
  std::vector<pollfd> fds;  // reused from wait to wait
};

void HeadlessRun::SystemWaitsEnd::operator()(SystemWaits* waits) const {
  delete waits;
}

bool HeadlessRun::PrepareRequests() {
  system_.reset(new SystemWaits);
  // The stop and reload signals only raise flags, and they are let in only while the loop
  // waits (ppoll's mask), so they are handled between two refreshes, never inside one.
  sigset_t signals;
  sigemptyset(&signals);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, s);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  if (::sigprocmask(SIG_BLOCK, &signals, &system_->waitMask) != 0 ||
      ::sigaction(SIGINT, &action, nullptr) != 0 || ::sigaction(SIGTERM, &action, nullptr) != 0 ||
      ::sigaction(SIGHUP, &action, nullptr) != 0) {
    prompts_.Line(std::string("impossible de pr\xE9parer les signaux : ") +
                  Utf8ToCp1252(SystemErrorText(errno)));
    return false;
  }
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigdelset(&system_->waitMask, s);
  ::signal(SIGPIPE, SIG_IGN);  // a virtual module that went away must not end the run
  return true;
}

std::int64_t HeadlessRun::ThreadCpuNs() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

bool HeadlessRun::Loop() {
  SystemWaits& sys = *system_;
  const ReloadRequest reload{[] { return std::exchange(gReloadSignal, 0) != 0; },
                             [] { return gReloadSignal != 0; }};
  for (;;) {
    // What the last pass found wrong, as stderr lines once its work is done.
    prompts_.ShowTold();
    if (gStopSignal != 0) return true;
    std::int64_t now = 0;
    std::int64_t waitNs = TickAndWaitNs(reload, now);
    // One wait for everything: the tick, the network's change announcements, what each of the
    // run's parts waits for (the serial port's room or hangup and its next try, LCDd, the
    // system's sleep announcements, the LCDproc clients, the user's variables), the signals.
    waitNs = GatherWaits(now, waitNs);
    sys.fds.clear();
    sys.fds.push_back({adapters_.ChangeDescriptor(), POLLIN, 0});
    for (const DescriptorWait& w : waits_.Waits()) sys.fds.push_back(PollOf(w));
    const timespec timeout = TimespecOf(waitNs);
    WaitBegins();
    const int ready = ::ppoll(sys.fds.data(), sys.fds.size(), &timeout, &sys.waitMask);
    WaitEnded();
    if (ready < 0) {
      if (errno == EINTR) continue;  // a signal: its flag is looked at first thing
      prompts_.Line(std::string("poll : ") + Utf8ToCp1252(SystemErrorText(errno)));
      return false;
    }
    if (sys.fds[0].revents != 0) adapters_.TakeChanges();
    PumpWaits([&sys](std::size_t i) { return sys.fds[i + 1].revents != 0; });
  }
}

}  // namespace pixelune
