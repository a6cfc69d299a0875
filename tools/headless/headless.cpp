#include "headless.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "common/cp1252.h"
#include "farewell_wait.h"
#include "lcdproc/listen_address.h"
#include "shell/shell.h"
#include "shell/start.h"

#ifndef PIXELUNE_EXAMPLES_DIR
#define PIXELUNE_EXAMPLES_DIR "/usr/share/doc/pixelune/examples"
#endif
#ifndef PIXELUNE_SOURCE_EXAMPLES_DIR
#define PIXELUNE_SOURCE_EXAMPLES_DIR PIXELUNE_EXAMPLES_DIR
#endif

namespace pixelune {
namespace {

// A storm of connections must not flood the journal: the count's line comes this seldom.
constexpr std::int64_t kClientsLineNs = 1'000'000'000;

std::string Native(const std::string& path) {
  return Utf8ToCp1252(path);
}

}  // namespace

HeadlessRun::HeadlessRun(AppContext& ctx, RunAdapters& adapters, StderrPrompts& prompts,
                         std::string profilePath)
    : ctx_(ctx),
      adapters_(adapters),
      prompts_(prompts),
      profilePath_(std::move(profilePath)),
      waits_(ctx.Waitables()) {
  if (profilePath_.empty()) profilePath_ = ctx_.services.fs.SettingsDir() + kDefaultProfileName;
  tickStats_ = std::getenv("PIXELUNE_TICK_STATS") != nullptr;
}

int HeadlessRun::Run() {
  if (!PrepareRequests()) return cli::kExitFailed;
  if (!Start()) return cli::kExitFailed;
  const bool stopped = Loop();
  Stop();
  return stopped ? cli::kExitOk : cli::kExitFailed;
}

bool HeadlessRun::Start() {
  FileSystem& fs = ctx_.services.fs;
  const std::string dir = fs.SettingsDir();
  if (!ctx_.store.SettingsFilePresent()) {
    // The installed example, or in a build the source tree's: only one that is there is named.
    std::string copy;
    for (const char* examples : {PIXELUNE_EXAMPLES_DIR, PIXELUNE_SOURCE_EXAMPLES_DIR}) {
      const std::string example = std::string(examples) + "/" + kSettingsFileName;
      if (!fs.IsFile(example)) continue;
      copy = ", ou copiez l'exemple " + Native(example) + " dans " + Native(dir) + " et adaptez-le";
      break;
    }
    prompts_.Message("Param\xE8tres absents",
                     "Le fichier de param\xE8tres " + Native(ctx_.store.SettingsPath()) +
                         " est introuvable.\n\rPour le cr\xE9"
                         "er, lancez une fois pixelune (son assistant l'\xE9"
                         "crit)" +
                         copy + ".",
                     PromptIcon::Critical, PromptButtons::Ok);
    return false;
  }
  bool loaded = false;
  StartSteps steps;
  // The window's start-up notices, one line each. The sensor probe says on one line when the
  // bridge is not running.
  steps.tell = [this](StartNotice notice) {
    switch (notice) {
      case StartNotice::kNoWinampPath:
        prompts_.Line(
            "Le chemin de winamp n'est pas renseign\xE9 : les variables de Winamp sont "
            "d\xE9sactiv\xE9"
            "es.");
        break;
      case StartNotice::kNoSetiPath:
        prompts_.Line(
            "Le chemin de seti n'est pas renseign\xE9 : les variables de seti sont "
            "d\xE9sactiv\xE9"
            "es.");
        break;
      case StartNotice::kNoSensors:
        prompts_.Line(
            "Motherboard Monitor absent : les variables des capteurs restent telles qu'elles "
            "sont \xE9"
            "crites.");
        break;
    }
  };
  steps.beforeDisplay = [this, &loaded] {
    loaded = true;
    ctx_.expander.SetDriveEntries(ctx_.disks.FillDriveList());
    if (ReloadPages(ctx_.pages, ctx_.services.fs, profilePath_)) return true;
    auto profile = ReadProfile();
    if (!profile) return false;
    profile_ = *profile;
    return true;
  };
  if (!RunStartSequence(ctx_, steps)) {
    if (!loaded) {
      std::string where = Native(ctx_.store.SettingsPath());
      where.insert(where.begin(), '(');
      where.push_back(')');
      prompts_.Line(where);
    }
    return false;
  }
  ApplyProfile();
  // The clients' count on stderr as it changes, in place of the window's status bar.
  clientsToldNs_ = ctx_.services.clock.MonotonicNs() - kClientsLineNs;
  clientsChanged_ = ctx_.lcdproc.OnClientsChanged([this](std::size_t count) {
    clientsToTell_ = count;
    TellClients(ctx_.services.clock.MonotonicNs());
  });
  ApplyLcdproc();
  ArmTimer();
  // Without a goodbye page the display is cleared, at a sleep as at the stop.
  ctx_.sleep.Start(Farewell::Blank::kClear);
  return true;
}

void HeadlessRun::ApplyLcdproc() {
  const std::string error = ctx_.ApplyLcdprocServer();
  if (!error.empty()) prompts_.Line(error);
  const std::string address = lcdproc::ListenAddress(ctx_.settings);
  const std::string exposure = ctx_.lcdproc.Listening() && lcdproc::ListensEverywhere(address)
                                   ? address + ":" + std::to_string(ctx_.settings.lcdproc_port)
                                   : std::string();
  if (!exposure.empty() && exposure != exposureTold_) prompts_.Line(lcdproc::kListensEverywhere);
  exposureTold_ = exposure;
}

std::optional<Profile> HeadlessRun::ReadProfile() {
  const auto bytes = ctx_.services.fs.ReadFile(profilePath_, kMaxTextFileBytes);
  if (!bytes) {
    prompts_.Message("Profil",
                     "Impossible de lire le profil " + Native(profilePath_) +
                         ".\n\rIl compte huit lignes : le mod\xE8le puis le mode de d\xE9"
                         "filement "
                         "de chacune des quatre lignes ; pixelune l'\xE9"
                         "crit par Profile > "
                         "Enregistrer, et " PIXELUNE_EXAMPLES_DIR "/lines.txt en est un exemple.",
                     PromptIcon::Critical, PromptButtons::Ok);
    return std::nullopt;
  }
  auto profile = ParseProfile(*bytes);
  if (!profile)
    prompts_.Message(
        "Profil",
        "Le profil " + Native(profilePath_) + " est incomplet : il doit compter huit lignes.",
        PromptIcon::Critical, PromptButtons::Ok);
  return profile;
}

std::optional<LcdSettings> HeadlessRun::ReadSettings() {
  const std::string path = ctx_.store.SettingsPath();
  const auto bytes = ctx_.services.fs.ReadFile(path, kMaxTextFileBytes);
  if (!bytes) {
    const std::string why = ctx_.services.fs.ReadFailure(path, kMaxTextFileBytes);
    prompts_.Line(why.empty() ? "Impossible de lire " + Native(path) + "."
                              : SettingsUnreadableText(path, why));
    return std::nullopt;
  }
  std::vector<std::string> refused;
  auto parsed = ParseSettings(*bytes, &refused);
  if (!parsed)
    prompts_.Line("Le fichier de param\xE8tres " + Native(path) + " comporte une erreur.");
  else
    for (const std::string& text : refused) prompts_.Line(text);
  return parsed;
}

void HeadlessRun::OpenDisplay() {
  ctx_.OpenDisplay(DisplayDriver::OpenKind::kReload);
}

void HeadlessRun::ApplyProfile() {
  ctx_.engine.ApplyLines(profile_.templates, profile_.modes);
  ctx_.pages.SetCurrentLines(profile_.templates, profile_.modes);
}

int HeadlessRun::IntervalMs() const {
  // As the window starts: its scrolling slider sets the timer only when it moves away from
  // its design position.
  const int scrolling = ctx_.settings.scrolling;
  return scrolling == kScrollingSlider.design ? kDesignTimerMs : scrolling;
}

void HeadlessRun::ArmTimer() {
  periodNs_ = static_cast<std::int64_t>(IntervalMs()) * 1'000'000;
  nextTickNs_ = ctx_.services.clock.MonotonicNs() + periodNs_;
}

void HeadlessRun::Reload() {
  LoadUserVariables(ctx_);
  auto settings = ReadSettings();
  std::optional<Profile> profile =
      ReloadPages(ctx_.pages, ctx_.services.fs, profilePath_) ? Profile{} : ReadProfile();
  if (!settings) prompts_.Line("Les param\xE8tres en cours sont gard\xE9s.");
  if (!profile)
    prompts_.Line(
        "Les lignes en cours sont gard\xE9"
        "es.");
  if (!settings && !profile) return;
  if (settings) {
    const LcdSettings old = ctx_.settings;
    settings->barFill = old.barFill;
    settings->barEmpty = old.barEmpty;
    // Another type or port: the channel is opened again on the new one.
    if (settings->TypeLCD != old.TypeLCD || settings->COM != old.COM) ctx_.serial.Close();
    ctx_.settings = *settings;
    TrustSensorBridge(ctx_);
    OpenDisplay();
    ApplyLcdproc();
    // Reloads run at a tick, which then counts the next one at the new period.
    periodNs_ = static_cast<std::int64_t>(IntervalMs()) * 1'000'000;
  } else if (!ctx_.serial.IsOpen()) {
    OpenDisplay();  // a port that failed at start gets another try
  }
  if (profile) profile_ = *profile;
  ApplyProfile();
  // Only what happened: a file that was kept has had its line above.
  prompts_.Line(settings && profile ? "Configuration relue."
                : settings          ? "Param\xE8tres relus."
                                    : "Profil relu.");
}

std::int64_t HeadlessRun::TickAndWaitNs(const ReloadRequest& reload, std::int64_t& nowNs) {
  Clock& clock = ctx_.services.clock;
  std::int64_t now = clock.MonotonicNs();
  if (now >= nextTickNs_) {
    // Reloads wait for the tick, so a storm of requests costs one reload per refresh at most.
    // Asleep, the goodbye page stays: a reload waits for the waking.
    const bool reloaded = !ctx_.farewell.Holding() && reload.take();
    if (reloaded) Reload();
    // A tick that can change nothing is not run: it would show and send the same frame.
    if (reloaded || ctx_.NextRefreshNs(now) <= now) {
      const std::int64_t tickFrom = tickStats_ ? clock.MonotonicNs() : 0;
      const std::int64_t cpuFrom = tickStats_ ? ThreadCpuNs() : 0;
      ctx_.engine.RefreshTick();
      if (tickStats_) CountTick(clock.MonotonicNs() - tickFrom, ThreadCpuNs() - cpuFrom);
    }
    // Ticks missed while the machine was busy are not made up: one refresh shows now.
    now = clock.MonotonicNs();
    nextTickNs_ = NextGridTickNs(nextTickNs_, periodNs_, now + 1, now + 1);
  }
  // The first tick at which the display can change; a reload still waiting makes it the next.
  const std::int64_t due =
      reload.waiting() && !ctx_.farewell.Holding() ? now : ctx_.NextRefreshNs(now);
  std::int64_t waitNs = NextGridTickNs(nextTickNs_, periodNs_, nextTickNs_, due) - now;
  TellClients(now);
  if (clientsToTell_) waitNs = std::min(waitNs, clientsToldNs_ + kClientsLineNs - now);
  waitNs = std::max<std::int64_t>(waitNs, 0);
  nowNs = now;
  return waitNs;
}

std::int64_t HeadlessRun::GatherWaits(std::int64_t nowNs, std::int64_t waitNs) {
  return std::clamp<std::int64_t>(waits_.Gather() - nowNs, 0, waitNs);
}

void HeadlessRun::PumpWaits(const std::function<bool(std::size_t)>& fired) {
  waits_.PumpReady(fired, ctx_.services.clock.MonotonicNs());
}

void HeadlessRun::TellClients(std::int64_t nowNs) {
  if (!clientsToTell_ || nowNs - clientsToldNs_ < kClientsLineNs) return;
  const std::size_t count = *std::exchange(clientsToTell_, std::nullopt);
  if (count == clientsTold_) return;  // back where it was told: nothing to say
  clientsTold_ = count;
  clientsToldNs_ = nowNs;
  prompts_.Line("Clients LCDproc : " + std::to_string(count));
}

void HeadlessRun::Stop() {
  // The clients' count is a line of the run; the departures at the server's end are not.
  clientsChanged_.Cancel();
  // The goodbye page, or without one the display left empty as it always was here: a
  // service that stops must not leave its last values frozen on the display. The pages stop
  // taking turns first, so none comes back over it.
  ctx_.pages.SetPages({});
  ctx_.farewell.Begin(Farewell::Blank::kClear, ctx_.services.clock.MonotonicNs());
  SeeFarewellOut(ctx_);
  if (DisplayDriver* d = ctx_.drivers.Current()) d->Close();
  prompts_.ShowTold();
  TellTickStats();
}

void HeadlessRun::WaitBegins() {
  if (tickStats_ && passFromNs_ >= 0)
    longestPassNs_ = std::max(longestPassNs_, ctx_.services.clock.MonotonicNs() - passFromNs_);
}

void HeadlessRun::WaitEnded() {
  if (tickStats_) passFromNs_ = ctx_.services.clock.MonotonicNs();
}

void HeadlessRun::CountTick(std::int64_t wallNs, std::int64_t cpuNs) {
  ++ticks_;
  if (wallNs > kLongTickNs) ++longTicks_;
  longestTickNs_ = std::max(longestTickNs_, wallNs);
  longestTickCpuNs_ = std::max(longestTickCpuNs_, cpuNs);
}

void HeadlessRun::TellTickStats() {
  if (!tickStats_) return;
  prompts_.Line(
      "rafra\xEE"
      "chissements : " +
      std::to_string(ticks_) + ", le plus long : " + std::to_string(longestTickNs_ / 1000) +
      " \xB5s (processeur : " + std::to_string(longestTickCpuNs_ / 1000) +
      " \xB5s), plus de 2 ms : " + std::to_string(longTicks_) +
      ", passe la plus longue hors attente : " + std::to_string(longestPassNs_ / 1000) + " \xB5s");
}

}  // namespace pixelune
