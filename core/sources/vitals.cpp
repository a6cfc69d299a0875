/*
 * Answers the "%%" tokens of the machine's vitals from files under /proc and /sys. BeginLine comes
 * first: it checks the needed services and sets the now_ that Read compares with each sample's due
 * time. Read finds the token's family, refreshes that whole family if it is due, then formats the
 * one value asked for from the cached members. Tokens of one family therefore share a reading, and
 * NextChangeNs reports when it falls due. Results are views into members, so a caller must use or
 * copy one before the next Read overwrites value_.
 */
#include "sources/vitals.h"

#include <algorithm>
#include <cmath>

#include "engine/number_format.h"

namespace pixelune {
namespace {

// Positions in kTokens, which must list its rules in this same order: a token added to one goes at
// the same place in the other.
enum : std::size_t {
  kCpuN,
  kCpuLoad,
  kCpuTempToken,
  kCpuFreq,
  kLoad15,
  kLoad5,
  kLoad1,
  kUptimeToken,
  kHostToken,
  kGpuTempToken,
  kGpuLoadToken,
  kNvme,
  kSata,
  kUpload,
  kDownload,
  kRateUp,
  kRateDown,
};

// "%%moy15" before "%%moy1", which would otherwise take its start.
constexpr TokenRule kTokens[] = {
    {"%%coeur", TokenForm::kNumbered, kMaxVitalCpu},
    {"%%cpu_charge"},
    {"%%cpu_temp"},
    {"%%cpu_frq"},
    {"%%moy15"},
    {"%%moy5"},
    {"%%moy1"},
    {"%%uptime"},
    {"%%hote"},
    {"%%gpu_temp"},
    {"%%gpu_charge"},
    {"%%nvme_temp", TokenForm::kNumbered, kMaxVitalDrive, ReadCost::kSlow},
    {"%%sata_temp", TokenForm::kNumbered, kMaxVitalDrive, ReadCost::kSlow},
    {"%%upload"},
    {"%%download"},
    {"%%debit_up"},
    {"%%debit_down"},
};

constexpr std::int64_t kSecondNs = 1'000'000'000;

// Tenths of a degree are all a sensor tells apart.
double Degrees(std::int64_t milli) {
  // Rounded in tenths, then scaled: 45678 becomes 456.78, then 457, then 45.7.
  return std::round(static_cast<double>(milli) / 100.0) / 10.0;
}

}  // namespace

std::span<const VitalEntry> VitalEntries() {
  // Static, because the returned span points into it. Labels are split after some escapes since a
  // hex escape takes every hex digit that follows: "\xB0" and "C" in one literal would read as a
  // single number.
  static constexpr VitalEntry kEntries[] = {
      {"cpu_charge", "Charge CPU (%, sur la derni\xE8re seconde)"},
      {"coeur1", "Charge du processeur n\xB0 1 (%)"},
      {"cpu_temp",
       "Temp\xE9rature CPU (\xB0"
       "C)"},
      {"cpu_frq", "Fr\xE9quence CPU (MHz)"},
      {"moy1", "Charge moyenne sur 1 minute"},
      {"moy5", "Charge moyenne sur 5 minutes"},
      {"moy15", "Charge moyenne sur 15 minutes"},
      {"uptime", "Temps depuis le d\xE9marrage (3j 04:12)"},
      {"hote", "Nom de la machine"},
      {"gpu_temp",
       "Temp\xE9rature GPU (\xB0"
       "C)"},
      {"gpu_charge", "Charge GPU (%)"},
      {"nvme_temp1",
       "Temp\xE9rature du disque NVMe n\xB0 1 (\xB0"
       "C)"},
      {"sata_temp1",
       "Temp\xE9rature du disque SATA n\xB0 1 (\xB0"
       "C)"},
      {"upload", "Total envoy\xE9 depuis le d\xE9marrage"},
      {"download", "Total re\xE7u depuis le d\xE9marrage"},
      {"debit_up",
       "D\xE9"
       "bit montant (par seconde)"},
      {"debit_down",
       "D\xE9"
       "bit descendant (par seconde)"},
  };
  return kEntries;
}

std::span<const TokenRule> VitalsSource::Tokens() const {
  return kTokens;
}

// Tokens of one family are refreshed by the same reading. The four traffic tokens fall to the
// default, so a new token needs its own case here.
VitalsSource::Family VitalsSource::FamilyOf(std::size_t token) {
  switch (token) {
    case kCpuN:
    case kCpuLoad:
      return kStat;
    case kCpuTempToken:
      return kCpuTemp;
    case kCpuFreq:
      return kFreq;
    case kLoad15:
    case kLoad5:
    case kLoad1:
      return kLoadAvg;
    case kUptimeToken:
      return kUptime;
    case kHostToken:
      return kHost;
    case kGpuTempToken:
      return kGpuTemp;
    case kGpuLoadToken:
      return kGpuLoad;
    case kNvme:
    case kSata:
      return kDrives;
    default:
      return kNet;
  }
}

// The time is taken once, so all the tokens of a line are judged due or not at the same instant.
bool VitalsSource::BeginLine() {
  if (!files_ || !regional_ || !clock_) return false;
  now_ = clock_->MonotonicNs();
  return true;
}

const std::string& VitalsSource::Number(std::optional<double> value) {
  // A value that cannot be read shows what a missing sensor always showed.
  value_ = NumberText(value.value_or(0), *regional_);
  return value_;
}

std::string_view VitalsSource::Read(std::size_t token, int index) {
  const Family family = FamilyOf(token);
  Sample& sample = samples_[family];
  if (sample.Due(now_)) {
    // The temperature and drive families keep this period; the others set their own below.
    std::int64_t period = kTemperatureSampleNs;
    switch (family) {
      case kStat:
        ReadStat();
        period = kCpuSampleNs;
        break;
      case kCpuTemp:
        cpuTemp_ = CpuTemperature();
        break;
      case kFreq:
        freq_ = CpuMhz();
        period = kCpuSampleNs;
        break;
      case kLoadAvg:
        loadAvg_ = ParseLoadAvg(files_->Read("/proc/loadavg").value_or(""));
        period = kLoadAvgSampleNs;
        break;
      case kUptime:
        // An uptime of 125.5 s is 5.5 s into its minute, so the next reading is due 54.5 s later.
        uptime_ = ParseUptime(files_->Read("/proc/uptime").value_or(""));
        // Minutes are shown: read again as the next one begins.
        period = uptime_ ? static_cast<std::int64_t>((60.0 - std::fmod(*uptime_, 60.0)) *
                                                     static_cast<double>(kSecondNs))
                         : kSecondNs;
        // A remainder under one nanosecond truncates to 0, which would leave the sample due at
        // once.
        period = std::max<std::int64_t>(period, 1);
        break;
      case kHost:
        host_ = Trimmed(files_->Read("/proc/sys/kernel/hostname").value_or(""));
        period = kHostNameSampleNs;
        break;
      case kGpuTemp:
        gpuTemp_ = GpuTemperature();
        break;
      case kGpuLoad:
        gpuLoad_ = GpuLoad();
        period = kCpuSampleNs;
        break;
      case kDrives:
        ReadDrives();
        break;
      case kNet:
      case kFamilies:
        ReadNet();
        period = kNetSampleNs;
        break;
    }
    // Marked as taken even when the reading failed, so a missing file is tried once per period and
    // not at each token.
    sample.Taken(now_, period);
  }

  switch (token) {
    case kCpuN:
    case kCpuLoad: {
      // Slot 0 holds the load of all CPUs together and slot n that of CPU n, so the token's number
      // serves as the index unchanged.
      const auto at = static_cast<std::size_t>(token == kCpuN ? index : 0);
      return Number(at < cpuLoads_.size() ? std::optional(std::round(cpuLoads_[at]))
                                          : std::nullopt);
    }
    case kCpuTempToken:
      return Number(cpuTemp_);
    case kCpuFreq:
      return Number(freq_);
    case kLoad15:
    case kLoad5:
    case kLoad1: {
      // The kernel writes the averages for 1, 5 and 15 minutes in that order.
      const std::size_t which = token == kLoad1 ? 0 : token == kLoad5 ? 1 : 2;
      return Number(loadAvg_ ? std::optional((*loadAvg_)[which]) : std::nullopt);
    }
    case kUptimeToken:
      value_ = UptimeText(uptime_.value_or(0));
      return value_;
    case kHostToken:
      return host_;
    case kGpuTempToken:
      return Number(gpuTemp_);
    case kGpuLoadToken:
      return Number(gpuLoad_);
    case kNvme:
    case kSata: {
      const auto& temps = token == kNvme ? nvme_ : sata_;
      // Drives are numbered from 1. A number of 0 would wrap to a huge index, which the bounds
      // test turns into no value.
      const auto at = static_cast<std::size_t>(index - 1);
      return Number(at < temps.size() ? temps[at] : std::nullopt);
    }
    case kUpload:
      value_ = ByteText(net_ ? static_cast<double>(net_->sent) : 0, *regional_);
      return value_;
    case kDownload:
      value_ = ByteText(net_ ? static_cast<double>(net_->received) : 0, *regional_);
      return value_;
    case kRateUp:
      value_ = ByteText(rateUp_, *regional_) + "/s";
      return value_;
    default:
      value_ = ByteText(rateDown_, *regional_) + "/s";
      return value_;
  }
}

// A family not read yet is due now; otherwise its value can't change before the sample is read
// again.
std::int64_t VitalsSource::NextChangeNs(std::size_t token, std::int64_t nowNs) const {
  if (!files_ || !regional_ || !clock_) return kNeverNs;  // the tokens stay as typed
  const Sample& sample = samples_[FamilyOf(token)];
  return sample.read ? sample.dueNs : nowNs;
}

// Loads come from the difference between two readings of the kernel's running counters, so the
// last reading is kept in lastStat_.
void VitalsSource::ReadStat() {
  const auto text = files_->Read("/proc/stat");
  ProcStat stat = ParseProcStat(text.value_or(""));
  if (!stat.all) {
    // Unreadable: the loads show their default until it reads again.
    cpuLoads_.clear();
    lastStat_.reset();
    return;
  }
  // The first reading has nothing before it: the share since boot stands in.
  const ProcStat before = lastStat_.value_or(ProcStat{CpuTimes{}, {}});
  cpuLoads_.assign(stat.cpus.size() + 1, 0);
  cpuLoads_[0] = BusyPercent(before.all.value_or(CpuTimes{}), *stat.all);
  for (std::size_t n = 0; n < stat.cpus.size(); ++n) {
    // A CPU number missing from the file keeps the 0 assigned above, and the CPUs after it keep
    // their own slots.
    if (!stat.cpus[n]) continue;
    // A CPU absent from the previous reading is compared with zero counters, like every CPU at the
    // first reading.
    const CpuTimes prior = n < before.cpus.size() && before.cpus[n] ? *before.cpus[n] : CpuTimes{};
    cpuLoads_[n + 1] = BusyPercent(prior, *stat.cpus[n]);
  }
  lastStat_ = std::move(stat);
}

void VitalsSource::ReadNet() {
  std::string name = interface_;
  if (name.empty()) name = DefaultRouteInterface(files_->Read("/proc/net/route").value_or(""));
  const auto counters = ParseNetDev(files_->Read("/proc/net/dev").value_or(""), name);
  // A rate needs two readings of the same interface. When the default route moves to another one,
  // subtracting their unrelated counters would give a meaningless figure.
  const bool sameLink = counters && net_ && name == netInterface_;
  rateDown_ = rateUp_ = 0;
  // Counters that went back (a link brought down and up, a 32-bit counter that wrapped) give
  // no rate for that interval rather than a negative or absurd one.
  if (sameLink && now_ > netNs_) {
    // Divided by the time really elapsed, not by the nominal period: 3,000,000 bytes over 1.5 s
    // give 2,000,000 per second.
    const double seconds = static_cast<double>(now_ - netNs_) / static_cast<double>(kSecondNs);
    if (counters->received >= net_->received)
      rateDown_ = static_cast<double>(counters->received - net_->received) / seconds;
    if (counters->sent >= net_->sent)
      rateUp_ = static_cast<double>(counters->sent - net_->sent) / seconds;
  }
  // Stored even when empty: after a failed reading the totals show 0, and the next good reading
  // only sets a new base, with no rate yet.
  net_ = counters;
  netInterface_ = name;
  netNs_ = now_;
}

std::string VitalsSource::Text(const std::string& path) {
  return std::string(Trimmed(files_->Read(path).value_or("")));
}

std::vector<std::string> VitalsSource::Folders(std::string_view parent, std::string_view prefix) {
  std::vector<std::string> names;
  for (std::string& name : files_->List(parent)) {
    if (name.starts_with(prefix)) names.push_back(std::string(parent) + "/" + name);
  }
  // hwmon2 before hwmon10: the kernel's own order.
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    // The names share parent and prefix, so a shorter one has fewer digits and thus a smaller
    // number.
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  return names;
}

std::string VitalsSource::LabelledInput(const std::string& chip, std::string_view label) {
  for (const std::string& name : files_->List(chip)) {
    if (!name.starts_with("temp") || !name.ends_with("_label")) continue;
    if (Text(chip + "/" + name) != label) continue;
    // Six characters are the length of "_label": "temp3_label" gives "temp3_input".
    return chip + "/" + name.substr(0, name.size() - 6) + "_input";
  }
  return {};
}

bool VitalsSource::FindCpuSensor(std::string& path) {
  const auto chips = Folders("/sys/class/hwmon", "hwmon");
  // The package or die sensor, in the order of trust: Tdie is Tctl without AMD's offset.
  static constexpr std::pair<std::string_view, std::string_view> kLabelled[] = {
      {"coretemp", "Package id 0"}, {"k10temp", "Tdie"}, {"k10temp", "Tctl"}};
  // Labels are the outer loop, so a better label on a later chip wins over a lesser one on an
  // earlier chip.
  for (const auto& [chipName, label] : kLabelled) {
    for (const std::string& chip : chips) {
      if (Text(chip + "/name") != chipName) continue;
      path = LabelledInput(chip, label);
      if (!path.empty()) return true;
    }
  }
  // This driver is taken by its name alone, with its first input and no label check.
  for (const std::string& chip : chips) {
    if (Text(chip + "/name") != "cpu_thermal") continue;
    path = chip + "/temp1_input";
    return true;
  }
  // Boards whose CPU sensor is only a thermal zone.
  for (const std::string& zone : Folders("/sys/class/thermal", "thermal_zone")) {
    const std::string type = Text(zone + "/type");
    if (type != "x86_pkg_temp" && type != "cpu-thermal" && type != "cpu_thermal") continue;
    path = zone + "/temp";
    return true;
  }
  return false;
}

bool VitalsSource::FindGpuSensor(std::string& path) {
  for (const std::string& chip : Folders("/sys/class/hwmon", "hwmon")) {
    const std::string name = Text(chip + "/name");
    if (name != "amdgpu" && name != "i915") continue;
    // The "edge" label is preferred; a chip without it falls back to its first input.
    path = LabelledInput(chip, "edge");
    if (path.empty()) path = chip + "/temp1_input";
    // A chip whose file can't be read is passed over, so that a later one can still be chosen.
    if (files_->Read(path)) return true;
  }
  return false;
}

// `path` is the caller's cached sensor, and `find` runs only when it is empty. The first attempt
// may use a stale path; if that fails, the path is cleared and the second attempt searches afresh.
std::optional<double> VitalsSource::Temperature(std::string& path,
                                                bool (VitalsSource::*find)(std::string&)) {
  // A sensor that went away (a driver unloaded) is looked for again on the next reading,
  // so it comes back by itself.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (path.empty() && !(this->*find)(path)) return std::nullopt;
    if (const auto milli = ParseSysfsInt(files_->Read(path).value_or(""))) return Degrees(*milli);
    if (attempt == 0) path.clear();
  }
  // Left empty so that the next reading searches again instead of trying a path that just failed.
  path.clear();
  return std::nullopt;
}

std::optional<double> VitalsSource::CpuTemperature() {
  return Temperature(cpuSensor_, &VitalsSource::FindCpuSensor);
}

std::optional<double> VitalsSource::GpuTemperature() {
  // AMD's and Intel's drivers say it in hwmon; NVIDIA's only through its library.
  auto celsius = Temperature(gpuSensor_, &VitalsSource::FindGpuSensor);
  // Asked only when hwmon gave nothing, so a readable hwmon sensor takes precedence.
  if (!celsius && gpu_) celsius = gpu_->Latest().temperature;
  return celsius;
}

std::optional<double> VitalsSource::GpuLoad() {
  // The first card with a readable figure answers for the machine. The search for '-' starts at
  // the last slash, so only the card's own name counts.
  for (const std::string& card : Folders("/sys/class/drm", "card")) {
    // "card0-DP-1" and the like are the card's connectors.
    if (card.find('-', card.rfind('/')) != std::string::npos) continue;
    if (const auto busy =
            ParseSysfsInt(files_->Read(card + "/device/gpu_busy_percent").value_or("")))
      return static_cast<double>(*busy);
  }
  return gpu_ ? gpu_->Latest().load : std::nullopt;
}

std::optional<double> VitalsSource::CpuMhz() {
  // The mean over the frequency domains, in MHz.
  double sum = 0;
  int count = 0;
  for (const std::string& policy : Folders("/sys/devices/system/cpu/cpufreq", "policy")) {
    // A domain that can't be read is left out of both sum and count, so it doesn't pull the mean
    // down. The file is in kHz: 3400000 and 2600000 give 3000 MHz.
    if (const auto khz = ParseSysfsInt(files_->Read(policy + "/scaling_cur_freq").value_or(""))) {
      sum += static_cast<double>(*khz) / 1000.0;
      ++count;
    }
  }
  if (count == 0) return std::nullopt;
  return std::round(sum / count);
}

// A drive's number is its rank among the chips of its kind, in the order Folders returns them.
void VitalsSource::ReadDrives() {
  nvme_.clear();
  sata_.clear();
  // Drives come and go: the chips are listed at each reading.
  for (const std::string& chip : Folders("/sys/class/hwmon", "hwmon")) {
    const std::string name = Text(chip + "/name");
    auto* temps = name == "nvme" ? &nvme_ : name == "drivetemp" ? &sata_ : nullptr;
    if (!temps) continue;
    // Only the temperature goes through slowFiles_, as this is the read that can wake a disk; the
    // chip's name comes from the ordinary files.
    const auto milli = ParseSysfsInt(slowFiles_->Read(chip + "/temp1_input").value_or(""));
    // An unreadable drive still takes its place: if the first of two gives nothing, the second
    // remains number 2.
    temps->push_back(milli ? std::optional(Degrees(*milli)) : std::nullopt);
  }
}

}  // namespace pixelune
