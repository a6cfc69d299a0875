// The Windows half of pixelune-headless: Ctrl-C, Ctrl-Break and the console's closing as the
// stop request, a named event (pixelune-headless --recharger) as the reload request, and one
// wait for the sockets (WSAPoll, then their events) and those handles together.
#include <algorithm>
#include <atomic>
#include <utility>

#include "common/cp1252.h"
#include "headless.h"
#include "win_api.h"
#include "win_text.h"

namespace pixelune {
namespace {

HANDLE gStop = nullptr;  // set by the console's handler
// The same request as a flag, so that a pass that finds nothing to wait for does not ask the
// system about the event.
std::atomic<bool> gStopAsked{false};
HANDLE gStopped = nullptr;  // set once the display is cleared, so a closing console waits

BOOL WINAPI OnConsole(DWORD event) {
  gStopAsked = true;
  ::SetEvent(gStop);
  // Closing the console, logging off or shutting down ends the process when this returns:
  // the cleared frame gets its time to leave first.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
    ::WaitForSingleObject(gStopped, 4000);
  return TRUE;
}

std::string LastErrorLine(const char* what) {
  return std::string(what) + " : " + Utf8ToCp1252(WinErrorText(::GetLastError()));
}

DWORD Milliseconds(std::int64_t ns) {
  // Rounded up: waking before the tick would only wait again.
  const std::int64_t ms = (ns + 999'999) / 1'000'000;
  return static_cast<DWORD>(std::min<std::int64_t>(ms, INFINITE - 1));
}

}  // namespace

struct HeadlessRun::SystemWaits {
  HANDLE reload = nullptr;
  HANDLE sockets = nullptr;  // set by any socket's event while the loop waits
  bool reloadAsked = false;
  std::vector<WSAPOLLFD> fds;     // reused from wait to wait
  std::vector<std::size_t> fdOf;  // each wait's place in fds, or npos
};

void HeadlessRun::SystemWaitsEnd::operator()(SystemWaits* waits) const {
  if (gStopped) ::SetEvent(gStopped);
  if (waits->reload) ::CloseHandle(waits->reload);
  if (waits->sockets) ::WSACloseEvent(waits->sockets);
  delete waits;
}

bool HeadlessRun::PrepareRequests() {
  system_.reset(new SystemWaits);
  gStop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  gStopped = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  system_->reload = ::CreateEventW(nullptr, FALSE, FALSE, kReloadEventName);
  system_->sockets = ::WSACreateEvent();
  if (!gStop || !gStopped || !system_->reload || system_->sockets == WSA_INVALID_EVENT) {
    prompts_.Line(LastErrorLine("impossible de pr\xE9parer les demandes d'arr\xEAt"));
    return false;
  }
  if (!::SetConsoleCtrlHandler(OnConsole, TRUE)) {
    prompts_.Line(LastErrorLine("impossible de pr\xE9parer les demandes d'arr\xEAt"));
    return false;
  }
  return true;
}

std::int64_t HeadlessRun::ThreadCpuNs() {
  FILETIME created, exited, kernel, user;
  if (!::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
  const auto ns = [](const FILETIME& f) {  // in 100 ns steps
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(f.dwHighDateTime) << 32) |
                                     f.dwLowDateTime) *
           100;
  };
  return ns(kernel) + ns(user);
}

bool HeadlessRun::Loop() {
  SystemWaits& sys = *system_;
  const ReloadRequest reload{[&sys] { return std::exchange(sys.reloadAsked, false); },
                             [&sys] { return sys.reloadAsked; }};
  for (;;) {
    // What the last pass found wrong, as stderr lines once its work is done.
    prompts_.ShowTold();
    // The reload event is taken by the wait below, which every pass that waits makes.
    if (gStopAsked) return true;
    std::int64_t now = 0;
    std::int64_t waitNs = TickAndWaitNs(reload, now);
    // The serial port has no handle to watch here: the channel's deadline says when to come
    // back. A socket wanted for neither way has nothing to wait for.
    waitNs = GatherWaits(now, waitNs);
    const std::vector<DescriptorWait>& waits = waits_.Waits();
    sys.fds.clear();
    sys.fdOf.assign(waits.size(), static_cast<std::size_t>(-1));
    for (std::size_t i = 0; i < waits.size(); ++i) {
      const DescriptorWait& w = waits[i];
      if (w.descriptor < 0 || (!w.read && !w.write)) continue;
      sys.fdOf[i] = sys.fds.size();
      WSAPOLLFD fd{};
      fd.fd = static_cast<SOCKET>(static_cast<unsigned>(w.descriptor));
      fd.events = static_cast<SHORT>((w.read ? POLLIN : 0) | (w.write ? POLLOUT : 0));
      sys.fds.push_back(fd);
    }
    // What is ready now is taken at once; otherwise the sockets' events join the handles
    // in one wait, and WSAPoll then says which socket it was.
    auto pollNow = [&sys] {
      return sys.fds.empty() ? 0 : ::WSAPoll(sys.fds.data(), static_cast<ULONG>(sys.fds.size()), 0);
    };
    int ready = pollNow();
    if (ready == SOCKET_ERROR) {
      prompts_.Line("WSAPoll : " +
                    Utf8ToCp1252(WinErrorText(static_cast<unsigned long>(::WSAGetLastError()))));
      return false;
    }
    if (ready == 0 && waitNs > 0) {
      for (std::size_t i = 0; i < waits.size(); ++i) {
        if (sys.fdOf[i] == static_cast<std::size_t>(-1)) continue;
        const DescriptorWait& w = waits[i];
        const long events = (w.read ? FD_READ | FD_ACCEPT | FD_CLOSE : 0) |
                            (w.write ? FD_WRITE | FD_CONNECT | FD_CLOSE : 0);
        ::WSAEventSelect(sys.fds[sys.fdOf[i]].fd, sys.sockets, events);
      }
      HANDLE handles[4] = {gStop, sys.reload, sys.sockets, adapters_.ChangeEvent()};
      const DWORD count = handles[3] ? 4 : 3;
      const DWORD woke = ::WaitForMultipleObjects(count, handles, FALSE, Milliseconds(waitNs));
      for (const WSAPOLLFD& fd : sys.fds) ::WSAEventSelect(fd.fd, nullptr, 0);
      if (!sys.fds.empty()) ::WSAResetEvent(sys.sockets);
      if (woke == WAIT_FAILED) {
        prompts_.Line(LastErrorLine("WaitForMultipleObjects"));
        return false;
      }
      if (woke == WAIT_OBJECT_0 + 1) sys.reloadAsked = true;
      if (woke == WAIT_OBJECT_0 + 3) adapters_.TakeChanges();
      ready = pollNow();
      if (ready == SOCKET_ERROR) ready = 0;
    }
    PumpWaits([&sys](std::size_t i) {
      return sys.fdOf[i] != static_cast<std::size_t>(-1) && sys.fds[sys.fdOf[i]].revents != 0;
    });
  }
}

}  // namespace pixelune
