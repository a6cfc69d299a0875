// pixelune-sensors: publishes lm-sensors readings, CPU speed and CPU load in Motherboard
// Monitor's two shared-memory layouts until SIGINT or SIGTERM.
#include <signal.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "bridge.h"
#include "chips.h"
#include "command_line.h"
#include "run_lock.h"
#include "segments.h"
#include "system_error.h"

namespace pixelune::sensors {
namespace {

// Used for messages on the terminal and in the version line, so both show the same name.
constexpr const char* kProgram = "pixelune-sensors";
constexpr const char* kData = mbm_wire::kDataSegment;
constexpr const char* kNames = mbm_wire::kNamesSegment;

// Nothing comes back only when the file cannot be opened; an empty file gives an empty string. Run
// turns errno into its message straight after a failure, so keep other system calls out of that
// path.
std::optional<std::string> ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A map file that cannot be used is still bad use, but the whole usage would bury its line.
int BadMap(const std::string& problem) {
  // Prints the problem alone, where main answers bad options with the usage text as well.
  cli::Say(kProgram, problem);
  return cli::kExitBadUse;
}

// CPU speed and the load since the previous sample.
class Cpu {
 public:
  // The cpufreq file is tried first. If it is missing or holds no usable number, control falls
  // through to /proc/cpuinfo, and without either there is no speed.
  std::optional<std::int32_t> Mhz() const {
    if (auto text = ReadText("/sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq"))
      if (auto mhz = MhzFromCpufreq(*text)) return mhz;
    if (auto text = ReadText("/proc/cpuinfo")) return MhzFromCpuinfo(*text);
    return std::nullopt;
  }
  // Each call moves last_ forward, so the result covers the time since the previous call. Call it
  // once per rewrite: a second call would measure only the instant between the two.
  double Load() {
    const CpuTimes now = Times();
    const double load = LoadPercent(last_, now);
    last_ = now;
    return load;
  }

 private:
  // An unreadable or unparsable /proc/stat counts as zero times, the same value last_ starts with.
  static CpuTimes Times() {
    const auto text = ReadText("/proc/stat");
    return text ? ParseProcStat(*text).value_or(CpuTimes{}) : CpuTimes{};
  }
  CpuTimes last_;  // zero at first: the first load is the average since boot
};

int Run(const Options& o) {
  std::optional<SensorMap> map;
  if (!o.mapFile.empty()) {
    const auto text = ReadText(o.mapFile);
    if (!text) return BadMap("impossible de lire " + o.mapFile + " : " + SystemErrorText(errno));
    auto parsed = ParseMap(*text);
    if (auto* problem = std::get_if<std::string>(&parsed))
      return BadMap(o.mapFile + " : " + *problem);
    map = std::get<SensorMap>(std::move(parsed));
  }

  Chips chips;
  if (const std::string error = chips.Init(); !error.empty()) return cli::Failed(kProgram, error);
  std::vector<Reading> readings = chips.Read();
  // Assigned once and kept for the whole run. That works because Chips::Read returns the same
  // inputs in the same order each time, with only the values changing.
  const auto slots = AssignSlots(readings, map);
  Cpu cpu;
  // Returns before the lock is taken, so --list also works while another bridge is publishing.
  if (o.list) {
    std::fputs(ListText(readings, slots, cpu.Mhz(), cpu.Load()).c_str(), stdout);
    return 0;
  }
  // Lives until Run returns, after both segments are removed. Released earlier, the lock would let
  // a new bridge publish segments that this run then deletes.
  RunLock lock;
  if (const std::string why = lock.Take(o.prefix); !why.empty()) return cli::Failed(kProgram, why);
  if (readings.empty())
    cli::Say(kProgram, std::string(kNoChips) +
                           " (lancez sensors-detect en root) ; seules la fr\xC3\xA9quence et la "
                           "charge du processeur sont publi\xC3\xA9"
                           "es");
  if (map)
    for (const MapEntry& e : UnmatchedEntries(readings, *map))
      cli::Say(kProgram, o.mapFile + " : aucun capteur " + KindKey(e.slot.first) + " \xC2\xAB " +
                             e.sensor + " \xC2\xBB trouv\xC3\xA9 ; l'emplacement reste vide");

  // The stop signals are taken only while waiting, so a rewrite is never cut in half.
  sigset_t stop;
  sigemptyset(&stop);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stop, s);
  sigprocmask(SIG_BLOCK, &stop, nullptr);

  SegmentWriter writer(o.prefix);
  cli::Say(kProgram, "publie " + writer.ObjectName(kData) + " et " + writer.ObjectName(kNames) +
                         " toutes les " + std::to_string(o.intervalMs) + " ms");
  // The part below a second goes into nanoseconds: 1500 ms becomes 1 s and 500 * 1000000 =
  // 500000000 ns.
  const timespec wait{o.intervalMs / 1000, static_cast<long>(o.intervalMs % 1000) * 1000000L};
  int status = 0;
  for (bool first = true;; first = false) {
    // The first pass publishes the readings already taken for the slot assignment.
    if (!first) readings = chips.Read();
    const Published p = Compose(readings, slots, o.overrides, cpu.Mhz(), cpu.Load());
    // Names first: a reader that finds the data segment finds the names too.
    std::string error = writer.Publish(kNames, NamesImage(p));
    if (error.empty()) error = writer.Publish(kData, DataImage(p));
    if (!error.empty()) {
      cli::Say(kProgram, error);
      status = cli::kExitFailed;
      break;
    }
    // Returns the signal number on a stop, or fails with EAGAIN once the interval is over, which
    // is the normal way to the next rewrite.
    const int sig = sigtimedwait(&stop, nullptr, &wait);
    if (sig > 0) break;
    if (sig < 0 && errno != EAGAIN && errno != EINTR) {
      cli::Say(kProgram, SystemErrorText(errno));
      status = cli::kExitFailed;
      break;
    }
  }
  // The reverse of the publishing order: while the data segment exists, the names do too.
  writer.Remove(kData);
  writer.Remove(kNames);
  return status;
}

}  // namespace
}  // namespace pixelune::sensors

int main(int argc, char** argv) {
  using namespace pixelune::sensors;
  namespace cli = pixelune::cli;
  auto parsed = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (auto* problem = std::get_if<std::string>(&parsed))
    return cli::BadUse(kProgram, *problem, Usage());
  const Options& o = std::get<Options>(parsed);
  if (o.help) {
    std::fputs(Usage().c_str(), stdout);
    return cli::kExitOk;
  }
  if (o.version) {
    std::printf("%s %s\n", kProgram, PIXELUNE_VERSION);
    return cli::kExitOk;
  }
  return Run(o);
}
