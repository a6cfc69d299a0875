#include "headless.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/cp1252.h"
#include "output/hd44780.h"
#include "shell/shell.h"
#include "system_error.h"

#ifndef PIXELUNE_EXAMPLES_DIR
#define PIXELUNE_EXAMPLES_DIR "/usr/share/doc/pixelune/examples"
#endif

namespace pixelune {
namespace {

// One byte at 9600 baud, 8N1: ten bits.
constexpr std::int64_t kByteNs = 1'041'667;
// Time given to the last frame (the cleared display) to leave at the end.
constexpr std::int64_t kFinalDrainNs = 2'000'000'000;

std::string Native(const std::string& path) {
  return Utf8ToCp1252(path);
}

volatile sig_atomic_t gStopSignal = 0;
volatile sig_atomic_t gReloadSignal = 0;

void OnSignal(int signal) {
  if (signal == SIGHUP)
    gReloadSignal = 1;
  else
    gStopSignal = 1;
}

// Bytes waiting in the driver of a tty; 0 for anything else.
int QueuedInDriver(int fd) {
  int queued = 0;
  if (fd < 0 || ::ioctl(fd, TIOCOUTQ, &queued) != 0) return 0;
  return queued;
}

}  // namespace

HeadlessRun::HeadlessRun(AppContext& ctx, LinuxSerialPort& port, LinuxNetworkAdapters& adapters,
                         StderrPrompts& prompts, std::string profilePath)
    : ctx_(ctx),
      port_(port),
      adapters_(adapters),
      prompts_(prompts),
      profilePath_(std::move(profilePath)) {
  if (profilePath_.empty()) profilePath_ = ctx_.services.fs.SettingsDir() + kDefaultProfileName;
}

int HeadlessRun::Run() {
  // The stop and reload signals only raise flags, and they are let in only while the loop
  // waits (ppoll's mask), so they are handled between two refreshes, never inside one.
  sigset_t signals;
  sigemptyset(&signals);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, s);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  if (::sigprocmask(SIG_BLOCK, &signals, &waitMask_) != 0 ||
      ::sigaction(SIGINT, &action, nullptr) != 0 || ::sigaction(SIGTERM, &action, nullptr) != 0 ||
      ::sigaction(SIGHUP, &action, nullptr) != 0) {
    prompts_.Line(std::string("impossible de pr\xE9parer les signaux : ") +
                  Utf8ToCp1252(SystemErrorText(errno)));
    return cli::kExitFailed;
  }
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigdelset(&waitMask_, s);
  ::signal(SIGPIPE, SIG_IGN);  // a virtual module that went away must not end the run
  if (!Start()) return cli::kExitFailed;
  const bool stopped = Loop();
  Stop();
  return stopped ? cli::kExitOk : cli::kExitFailed;
}

bool HeadlessRun::Start() {
  FileSystem& fs = ctx_.services.fs;
  const std::string dir = fs.SettingsDir();
  if (!ctx_.store.SettingsFilePresent()) {
    prompts_.Message("Param\xE8tres absents",
                     "Le fichier de param\xE8tres " + Native(ctx_.store.SettingsPath()) +
                         " est introuvable.\n\rPour le cr\xE9"
                         "er, lancez une fois pixelune (son assistant "
                         "l'\xE9"
                         "crit), ou copiez l'exemple " PIXELUNE_EXAMPLES_DIR "/param.ini dans " +
                         Native(dir) + " et adaptez-le.",
                     PromptIcon::Critical, PromptButtons::Ok);
    return false;
  }
  if (!ctx_.store.LoadSettings(ctx_.settings)) {
    std::string where = Native(ctx_.store.SettingsPath());
    where.insert(where.begin(), '(');
    where.push_back(')');
    prompts_.Line(where);
    return false;
  }
  // The window's start-up notices, one line each.
  if (ctx_.settings.rep_winamp.empty())
    prompts_.Line(
        "Le chemin de winamp n'est pas renseign\xE9 : les variables de Winamp sont "
        "d\xE9sactiv\xE9"
        "es.");
  if (ctx_.settings.rep_seti.empty())
    prompts_.Line(
        "Le chemin de seti n'est pas renseign\xE9 : les variables de seti sont "
        "d\xE9sactiv\xE9"
        "es.");
  // The sensor probe says on one line when the bridge is not running.
  if (ctx_.mbm)
    ctx_.mbm->ProbeMbm();
  else
    prompts_.Line(
        "Motherboard Monitor absent : les variables des capteurs restent telles qu'elles sont "
        "\xE9"
        "crites.");
  ctx_.expander.SetDriveEntries(ctx_.disks.FillDriveList());

  auto profile = ReadProfile();
  if (!profile) return false;
  profile_ = *profile;

  OpenDisplay();
  ctx_.settings.barFill.assign(1, '#');
  ctx_.settings.barEmpty.assign(1, ' ');
  ApplyProfile();
  ArmTimer();
  return true;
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
    prompts_.Line("Impossible de lire " + Native(path) + ".");
    return std::nullopt;
  }
  auto parsed = ParseSettings(*bytes);
  if (!parsed)
    prompts_.Line("Le fichier de param\xE8tres " + Native(path) + " comporte une erreur.");
  return parsed;
}

void HeadlessRun::OpenDisplay() {
  // A device lost on the way comes back only as a reconnect takes it, a reload included: its
  // pseudo-terminal number may since have gone to another program.
  if (ctx_.serial.State() != SerialChannel::Link::kLost)
    ctx_.serial.OpenSerialChannel(ctx_.settings);
  StartupDisplayInit(ctx_.settings, ctx_.parallel);
}

void HeadlessRun::ApplyProfile() {
  ctx_.engine.ApplyLines(profile_.templates, profile_.modes);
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
  auto settings = ReadSettings();
  auto profile = ReadProfile();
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
    if (settings->TypeLCD != old.TypeLCD || settings->COM != old.COM)
      ctx_.serial.CloseSerialChannel();
    ctx_.settings = *settings;
    OpenDisplay();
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

bool HeadlessRun::SerialWantsWrite() const {
  return ctx_.serial.State() == SerialChannel::Link::kOpen && ctx_.serial.HasPending() &&
         port_.Fd() >= 0 && QueuedInDriver(port_.Fd()) < LinuxSerialPort::kMaxQueued;
}

int HeadlessRun::SerialWaitMs() const {
  if (ctx_.serial.State() != SerialChannel::Link::kOpen || !ctx_.serial.HasPending()) return -1;
  // The port takes no more while its driver holds its share: wait until that much has left
  // the wire instead of polling a descriptor that reports room all along.
  const int over = QueuedInDriver(port_.Fd()) - LinuxSerialPort::kMaxQueued + 1;
  if (over <= 0) return -1;
  return static_cast<int>((over * kByteNs + 999'999) / 1'000'000);
}

bool HeadlessRun::Loop() {
  Clock& clock = ctx_.services.clock;
  for (;;) {
    if (gStopSignal != 0) return true;
    std::int64_t now = clock.MonotonicNs();
    if (now >= nextTickNs_) {
      // Reloads wait for the tick, so a storm of SIGHUP costs one reload per refresh at most.
      if (gReloadSignal != 0) {
        gReloadSignal = 0;
        Reload();
      }
      ctx_.engine.RefreshTick();
      // A lost device is tried again on its own clock; the ticks give it the chance.
      if (ctx_.serial.State() == SerialChannel::Link::kLost) ctx_.serial.Pump();
      // Ticks missed while the machine was busy are not made up: one refresh shows now.
      nextTickNs_ += periodNs_;
      now = clock.MonotonicNs();
      if (nextTickNs_ <= now) nextTickNs_ = now + periodNs_;
    }
    // One wait for everything: the next refresh, the serial port's room, the network's
    // change announcements, the signals. The port is watched only while bytes wait.
    std::int64_t waitNs = nextTickNs_ - now;
    const int serialMs = SerialWaitMs();
    const bool serialTimed = serialMs >= 0 && serialMs * 1'000'000LL < waitNs;
    if (serialTimed) waitNs = serialMs * 1'000'000LL;
    pollfd fds[2] = {{adapters_.ChangeDescriptor(), POLLIN, 0}, {-1, POLLOUT, 0}};
    if (SerialWantsWrite()) fds[1].fd = port_.Fd();
    const timespec timeout{static_cast<time_t>(waitNs / 1'000'000'000),
                           static_cast<long>(waitNs % 1'000'000'000)};
    const int ready = ::ppoll(fds, 2, &timeout, &waitMask_);
    if (ready < 0) {
      if (errno == EINTR) continue;  // a signal: its flag is looked at first thing
      prompts_.Line(std::string("poll : ") + Utf8ToCp1252(SystemErrorText(errno)));
      return false;
    }
    if (fds[0].revents != 0) adapters_.TakeChanges();
    if (fds[1].revents != 0 || (ready == 0 && serialTimed)) ctx_.serial.Pump();
  }
}

void HeadlessRun::Drain(std::int64_t deadlineNs) {
  Clock& clock = ctx_.services.clock;
  while (ctx_.serial.State() == SerialChannel::Link::kOpen && clock.MonotonicNs() < deadlineNs) {
    ctx_.serial.Pump();
    const int queued = QueuedInDriver(port_.Fd());
    if (!ctx_.serial.HasPending() && queued == 0) return;
    const auto leftMs = static_cast<int>((deadlineNs - clock.MonotonicNs()) / 1'000'000);
    if (!ctx_.serial.HasPending() || !SerialWantsWrite()) {
      // Only the driver's share is left, or it is full: wait while it goes out.
      const auto waitMs = static_cast<int>((std::max(queued, 1) * kByteNs) / 1'000'000) + 1;
      pollfd none{-1, 0, 0};
      ::poll(&none, 0, std::min(waitMs, std::max(leftMs, 0)));
      continue;
    }
    pollfd out{port_.Fd(), POLLOUT, 0};
    ::poll(&out, 1, std::max(leftMs, 0));
  }
}

void HeadlessRun::Stop() {
  // Leave the display empty: every line blank, as the window shows empty templates.
  ctx_.engine.ApplyLines({"", "", "", ""}, {"0", "0", "0", "0"});
  ctx_.engine.RefreshTick();
  Drain(ctx_.services.clock.MonotonicNs() + kFinalDrainNs);
  ctx_.serial.CloseSerialChannel();
}

}  // namespace pixelune
