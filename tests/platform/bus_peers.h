#pragma once
// Private D-Bus buses for the tests: a session bus for the media player bridge's, a "system"
// bus of the tests' own configuration for the sleep tests'. Each is ended by its pid.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "peer_program.h"
#include "window_peer.h"

namespace pixelune::testkit {

// A session bus of our own, so no desktop's players interfere; ended by its pid.
class PrivateBus {
 public:
  PrivateBus() {
    Spawned launcher(
        {"dbus-daemon", "--session", "--fork", "--nopidfile", "--print-address=1", "--print-pid=1"},
        {});
    address_ = launcher.ReadLine();
    pid_ = std::atoi(launcher.ReadLine().c_str());
    launcher.Wait();
  }
  // A bus of the given configuration listening on `socket`, a path in the test's own folder.
  PrivateBus(const std::string& configFile, const std::string& socket) {
    Spawned launcher({"dbus-daemon", "--config-file=" + configFile, "--address=unix:path=" + socket,
                      "--fork", "--nopidfile", "--print-address=1", "--print-pid=1"},
                     {});
    address_ = launcher.ReadLine();
    pid_ = std::atoi(launcher.ReadLine().c_str());
    launcher.Wait();
  }
  ~PrivateBus() {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  bool Ok() const { return !address_.empty() && pid_ > 0; }
  const std::string& Address() const { return address_; }

 private:
  std::string address_;
  pid_t pid_ = -1;
};

}  // namespace pixelune::testkit
