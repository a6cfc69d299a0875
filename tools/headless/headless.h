#pragma once
// pixelune-headless: the display driven from "param.ini" and a profile file, without a window.
// The run itself is the same on every system; how it waits, and how it is asked to stop or to
// reread its files, is each system's own (headless_posix.cpp, headless_windows.cpp).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "common/subscription.h"
#include "shell/app_context.h"
#include "shell/profiles.h"
#include "stderr_prompts.h"
#ifdef _WIN32
#include "windows_network_adapters.h"
#else
#include "linux_network_adapters.h"
#endif

namespace pixelune {

inline constexpr const char* kDefaultProfileName = "lines.txt";

#ifdef _WIN32
using RunAdapters = WindowsNetworkAdapters;
// The event that `pixelune-headless --recharger` sets to have the run of this session reread
// its files, as SIGHUP does on Linux.
inline constexpr wchar_t kReloadEventName[] = L"Local\\Pixelune.headless.recharger";
#else
using RunAdapters = LinuxNetworkAdapters;
#endif

class HeadlessRun {
 public:
  // profilePath empty: "lines.txt" in the settings folder.
  HeadlessRun(AppContext& ctx, RunAdapters& adapters, StderrPrompts& prompts,
              std::string profilePath);

  // Opens the display and refreshes it until asked to stop; a reload request rereads both
  // files. Returns the exit code.
  int Run();

 private:
  // The system's half, defined beside its loop.
  struct SystemWaits;
  struct SystemWaitsEnd {
    void operator()(SystemWaits* waits) const;
  };

  // Sets up the stop and reload requests; false (told on stderr) when they cannot be.
  bool PrepareRequests();
  bool Start();
  void Reload();
  // Until asked to stop (true) or a failure of the loop itself (false).
  bool Loop();
  void Stop();
  // The system's reload request: Take() clears it and says whether there was one (before
  // the reload, so a request made meanwhile is kept for the next), Waiting() only looks.
  struct ReloadRequest {
    std::function<bool()> take;
    std::function<bool()> waiting;
  };
  // The tick when it is due, a reload asked for first; how long the loop may then wait at
  // most, from nowNs (set to the moment the wait starts from).
  std::int64_t TickAndWaitNs(const ReloadRequest& reload, std::int64_t& nowNs);
  // Reads the profile; nullopt (and the reason on stderr) when it cannot be used.
  std::optional<Profile> ReadProfile();
  std::optional<LcdSettings> ReadSettings();
  void OpenDisplay();
  void ApplyProfile();
  // Listens for LCDproc clients as the settings say; a failure is told on stderr, and so is
  // listening on every interface, once for each address it starts on.
  void ApplyLcdproc();
  // What the run's waiting parts ask for (waits_.Waits()), for the wait that starts at
  // nowNs; returns how long it may last at most, the tick's waitNs or a part's deadline.
  std::int64_t GatherWaits(std::int64_t nowNs, std::int64_t waitNs);
  // After it: the parts whose descriptor fired (fired(i) for waits_.Waits()[i]) or whose
  // deadline came, in their order.
  void PumpWaits(const std::function<bool(std::size_t)>& fired);
  // The clients' count on stderr: at most once a second, and only when it changed.
  void TellClients(std::int64_t nowNs);
  int IntervalMs() const;
  // The next refresh one period from now.
  void ArmTimer();
  // With PIXELUNE_TICK_STATS set (the bench's measure), the longest refresh and the longest
  // pass between two waits, on stderr at the end.
  void TellTickStats();
  void CountTick(std::int64_t wallNs, std::int64_t cpuNs);
  // Around the loop's one wait, for the longest pass between two waits.
  void WaitBegins();
  void WaitEnded();
  // The CPU time this thread has used (each system's own file): a tick's own work, whatever
  // the machine's load.
  static std::int64_t ThreadCpuNs();
  static constexpr std::int64_t kLongTickNs = 2'000'000;  // what the statistics count apart

  AppContext& ctx_;
  RunAdapters& adapters_;
  StderrPrompts& prompts_;
  std::string profilePath_;
  Profile profile_;
  std::unique_ptr<SystemWaits, SystemWaitsEnd> system_;
  std::int64_t periodNs_ = 0;
  std::int64_t nextTickNs_ = 0;
  WaitList waits_;            // every waiting part of the run, asked again before each wait
  std::string exposureTold_;  // the address:port last said to be open to every machine
  std::optional<std::size_t> clientsToTell_;
  std::optional<std::size_t> clientsTold_;
  std::int64_t clientsToldNs_ = 0;
  bool tickStats_ = false;
  std::uint64_t ticks_ = 0;
  std::uint64_t longTicks_ = 0;
  std::int64_t longestTickNs_ = 0;
  std::int64_t longestTickCpuNs_ = 0;
  std::int64_t longestPassNs_ = 0;
  std::int64_t passFromNs_ = -1;  // when the last wait ended
  Subscription clientsChanged_;   // last: it goes first, before what its callback uses
};

}  // namespace pixelune
