#pragma once
// pixelune-headless: the display driven from "param.ini" and a profile file, without a window.
#include <poll.h>
#include <signal.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "linux_network_adapters.h"
#include "shell/app_context.h"
#include "shell/profiles.h"
#include "stderr_prompts.h"

namespace pixelune {

inline constexpr const char* kDefaultProfileName = "lines.txt";

class HeadlessRun {
 public:
  // profilePath empty: "lines.txt" in the settings folder.
  HeadlessRun(AppContext& ctx, LinuxNetworkAdapters& adapters, StderrPrompts& prompts,
              std::string profilePath);

  // Opens the display and refreshes it until SIGINT or SIGTERM; SIGHUP rereads both files.
  // Returns the exit code.
  int Run();

 private:
  bool Start();
  void Reload();
  // Until SIGINT or SIGTERM (true) or a failure of the loop itself (false).
  bool Loop();
  void Stop();
  // Reads the profile; nullopt (and the reason on stderr) when it cannot be used.
  std::optional<Profile> ReadProfile();
  std::optional<LcdSettings> ReadSettings();
  void OpenDisplay();
  void ApplyProfile();
  // Listens for LCDproc clients as the settings say; a failure is told on stderr, and so is
  // listening on every interface, once for each address it starts on.
  void ApplyLcdproc();
  void AddLcdprocWaits();
  // The user's variables' descriptors, after the others.
  void AddUserVariableWaits();
  // The clients' count on stderr: at most once a second, and only when it changed.
  void TellClients(std::int64_t nowNs);
  int IntervalMs() const;
  // The next refresh one period from now.
  void ArmTimer();

  AppContext& ctx_;
  LinuxNetworkAdapters& adapters_;
  StderrPrompts& prompts_;
  std::string profilePath_;
  Profile profile_;
  // The signal mask while waiting: the stop and reload signals are let in only there.
  sigset_t waitMask_{};
  std::int64_t periodNs_ = 0;
  std::int64_t nextTickNs_ = 0;
  std::vector<pollfd> fds_;  // reused from wait to wait
  std::vector<lcdproc::Server::Wait> lcdprocWaits_;
  std::vector<UserVariableWait> userWaits_;
  std::size_t userFrom_ = 0;  // the first of their descriptors in fds_
  std::string exposureTold_;  // the address:port last said to be open to every machine
  std::optional<std::size_t> clientsToTell_;
  std::optional<std::size_t> clientsTold_;
  std::int64_t clientsToldNs_ = 0;
};

}  // namespace pixelune
