/*
 * Samples temperatures, voltages, fan speeds and the CPU's clock and load on a worker thread, and
 * hands the owner the last finished sample without making it wait for hardware. Open finds the
 * sensors on the caller's thread, under the mutex, and only then lets the worker go. From there
 * each call to Latest returns a copy and asks for another sample, which the worker reads with the
 * mutex released. Two parallel lists, one of what to read and one of what to show, share their
 * indexes, so every change to one must be made to the other.
 */
#include "linux_machine_sensors.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "common/cp1252.h"

#ifdef PIXELUNE_HAVE_LIBSENSORS
#include <sensors/error.h>
#include <sensors/sensors.h>
#endif

namespace pixelune {
namespace {

// No sooner than a temperature or a load can be seen to move.
constexpr auto kSamplePeriod = std::chrono::seconds(1);

#ifdef PIXELUNE_HAVE_LIBSENSORS
// libsensors reports parse errors through a global hook: the first one of an Open is kept.
std::string* parseError = nullptr;
// Names the file in an error when libsensors passes none; it points into `where_.config`.
const char* parseFile = nullptr;

// The parser's own words are English: its common ones said in French (UTF-8 here, as the
// rest of the message until it is converted).
std::string ParseErrorText(const char* err) {
  static constexpr std::pair<std::string_view, const char*> kFrench[] = {
      {"syntax error", "erreur de syntaxe"},
      {"Invalid keyword", "mot-cl\xC3\xA9 inconnu"},
      {"Invalid escape sequence",
       "s\xC3\xA9quence d'\xC3\xA9"
       "chappement incorrecte"},
      {"No matching '\"' found", "guillemet non ferm\xC3\xA9"},
      {"Undeclared bus id referenced",
       "bus non d\xC3\xA9"
       "clar\xC3\xA9"},
  };
  if (!err) return "erreur";
  for (const auto& [english, french] : kFrench)
    if (english == err) return french;
  // A message not in the table goes through in English.
  return err;
}

void KeepParseError(const char* err, const char* file, int line) {
  // Null outside OpenChips, whose local string it points to while libsensors starts.
  if (!parseError || !parseError->empty()) return;
  const char* name = file ? file : parseFile;
  *parseError = std::string(name ? name : "sensors.conf") + ", ligne " + std::to_string(line) +
                " : " + ParseErrorText(err);
}

std::string ChipName(const sensors_chip_name* chip) {
  char buf[256];
  if (sensors_snprintf_chip_name(buf, sizeof buf, chip) < 0) return "inconnue";
  return buf;
}
#endif

}  // namespace

LinuxMachineSensors::LinuxMachineSensors(SystemFiles& files, Where where)
    : files_(files), where_(std::move(where)), worker_([this] { Run(); }) {}

// The worker must be joined before libsensors is cleaned up, as it may be in the middle of reading
// a chip.
LinuxMachineSensors::~LinuxMachineSensors() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  worker_.join();
#ifdef PIXELUNE_HAVE_LIBSENSORS
  if (chipsOpen_) sensors_cleanup();
#endif
}

std::string LinuxMachineSensors::Open() {
  std::string problem;
  {
    std::lock_guard lock(mutex_);
    // A second call does nothing and returns no problem, even if the first one had one to tell.
    if (opened_) return {};
    problem = OpenChips();
    FindZones();
    listing_ = Listing();
    // Until the first sample is in, Latest already gives the full list of sensors, with NaN for
    // values.
    last_.readings = names_;
    opened_ = wanted_ = true;
  }
  wake_.notify_one();
  return problem;
}

std::string LinuxMachineSensors::OpenChips() {
#ifdef PIXELUNE_HAVE_LIBSENSORS
  std::string error;
  parseError = &error;
  parseFile = where_.config.empty() ? nullptr : where_.config.c_str();
  sensors_parse_error_wfn = KeepParseError;
  int err = 0;
  if (where_.config.empty()) {
    err = sensors_init(nullptr);
  } else if (FILE* f = std::fopen(where_.config.c_str(), "r")) {
    err = sensors_init(f);
    std::fclose(f);
  } else {
    // The text is set here, so sensors_strerror is not asked about a code libsensors never
    // returned.
    error = where_.config + " : fichier illisible";
    err = -1;
  }
  // libsensors goes on past most bad lines; a file it cannot take at all is dropped whole,
  // and the chips are still found without it.
  if (err != 0 && error.empty()) error = sensors_strerror(err);
  std::string problem;
  if (!error.empty())
    problem = Utf8ToCp1252(
        "Configuration des capteurs rejet\xC3\xA9"
        "e (" +
        error + ") : les autres capteurs sont lus.");
  // Second try with an empty configuration, so a bad file costs only its own labels and settings.
  if (err != 0) {
    FILE* empty = std::fopen("/dev/null", "r");
    err = empty ? sensors_init(empty) : -1;
    if (empty) std::fclose(empty);
  }
  // `error` dies with this call, so the hook must not keep pointing to it.
  parseError = nullptr;
  if (err != 0) return problem;
  chipsOpen_ = true;
  int chipAt = 0;
  while (const sensors_chip_name* chip = sensors_get_detected_chips(nullptr, &chipAt)) {
    const std::string name = ChipName(chip);
    int featureAt = 0;
    while (const sensors_feature* feature = sensors_get_features(chip, &featureAt)) {
      sensors::Kind kind;
      sensors_subfeature_type input;
      switch (feature->type) {
        case SENSORS_FEATURE_TEMP:
          kind = sensors::Kind::Temp, input = SENSORS_SUBFEATURE_TEMP_INPUT;
          break;
        case SENSORS_FEATURE_IN:
          kind = sensors::Kind::Volt, input = SENSORS_SUBFEATURE_IN_INPUT;
          break;
        case SENSORS_FEATURE_FAN:
          kind = sensors::Kind::Fan, input = SENSORS_SUBFEATURE_FAN_INPUT;
          break;
        default:
          // Goes on to the chip's next feature: `continue` here belongs to the while loop, not the
          // switch.
          continue;
      }
      const sensors_subfeature* sub = sensors_get_subfeature(chip, feature, input);
      if (!sub || !(sub->flags & SENSORS_MODE_R)) continue;
      char* label = sensors_get_label(chip, feature);
      // The chip pointer belongs to libsensors and is valid only until sensors_cleanup, hence the
      // new search in Rescan.
      inputs_.push_back({chip, sub->number, {}});
      names_.push_back({kind, name, label ? label : feature->name, std::nan("")});
      std::free(label);
    }
  }
  return problem;
#else
  return {};
#endif
}

// Must come after OpenChips, since it compares each zone with the chips already in `names_`.
void LinuxMachineSensors::FindZones() {
  const std::string dir = where_.root + "/sys/class/thermal";
  for (const std::string& zone : files_.List(dir)) {
    if (zone.rfind("thermal_zone", 0) != 0) continue;
    const auto type = files_.Read(dir + "/" + zone + "/type");
    if (!type) continue;
    const std::string name(Trimmed(*type));
    // A zone that has a hwmon chip (a Pi's cpu_thermal-virtual-0) is already listed.
    bool shown = false;
    // The dash makes the whole name count: type "cpu_thermal" matches chip
    // "cpu_thermal-virtual-0", but type "cpu" does not.
    for (const sensors::Reading& r : names_) shown = shown || r.chip.rfind(name + "-", 0) == 0;
    if (name.empty() || shown) continue;
    inputs_.push_back({nullptr, 0, dir + "/" + zone + "/temp"});
    names_.push_back({sensors::Kind::Temp, zone, name, std::nan("")});
  }
}

std::vector<std::string> LinuxMachineSensors::Listing() {
  std::vector<std::string> names = files_.List(where_.root + "/sys/class/hwmon");
  // No folder can be called "/", so a name leaving one list and entering the other still shows as
  // a change.
  names.push_back("/");
  for (std::string& zone : files_.List(where_.root + "/sys/class/thermal"))
    names.push_back(std::move(zone));
  return names;
}

void LinuxMachineSensors::Rescan() {
  // The chips' handles die with libsensors' own lists below: only the names are kept.
  std::vector<sensors::Reading> known = std::move(names_);
  inputs_.clear();
  names_.clear();
#ifdef PIXELUNE_HAVE_LIBSENSORS
  // libsensors lists its chips only as it starts. The configuration's problem was told once.
  if (chipsOpen_) sensors_cleanup();
  chipsOpen_ = false;
#endif
  OpenChips();
  FindZones();
  // The slots go by this order: a sensor known before stays where it was, unread while it
  // is gone, so that the others keep their numbers; new ones go after.
  std::vector<Input> found = std::move(inputs_);
  std::vector<sensors::Reading> foundNames = std::move(names_);
  // Each sensor found is given out once, so two with the same identity fill two places instead of
  // sharing one.
  std::vector<bool> placed(found.size(), false);
  inputs_.clear();
  names_.clear();
  // With A, B, C known and A, C, D found, the result is A, B without a source, C, then D.
  for (const sensors::Reading& old : known) {
    Input in{nullptr, 0, {}};
    for (std::size_t i = 0; i < found.size(); ++i) {
      if (placed[i] || foundNames[i].kind != old.kind ||
          sensors::SensorId(foundNames[i]) != sensors::SensorId(old))
        continue;
      in = found[i];
      placed[i] = true;
      break;
    }
    inputs_.push_back(in);
    names_.push_back(old);
  }
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (placed[i]) continue;
    inputs_.push_back(found[i]);
    names_.push_back(foundNames[i]);
  }
}

// Runs on the worker without the mutex. A sensor that cannot be read keeps the NaN copied from
// `names_`.
MachineSample LinuxMachineSensors::Sample() {
  if (std::vector<std::string> now = Listing(); now != listing_) {
    // Stored before the new search, so a change that happens during it is seen at the next sample.
    listing_ = std::move(now);
    Rescan();
  }
  MachineSample s;
  s.readings = names_;
  for (std::size_t i = 0; i < inputs_.size(); ++i) {
    const Input& in = inputs_[i];
    if (!in.chip) {
      if (in.zoneTemp.empty()) continue;  // gone
      // The file counts in thousandths of a degree: 48312 gives 48.312.
      if (const auto text = files_.Read(in.zoneTemp))
        if (const auto milli = ParseSysfsInt(*text))
          s.readings[i].value = static_cast<double>(*milli) / 1000;
      continue;
    }
#ifdef PIXELUNE_HAVE_LIBSENSORS
    double value = 0;
    if (sensors_get_value(static_cast<const sensors_chip_name*>(in.chip), in.subfeature, &value) ==
        0)
      s.readings[i].value = value;
#endif
  }
  const std::string cpu = where_.root + "/sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq";
  // The file is in kHz: 1500000 gives 1500 MHz.
  if (const auto text = files_.Read(cpu))
    if (const auto khz = ParseSysfsInt(*text)) s.cpuMhz = static_cast<std::int32_t>(*khz / 1000);
  if (const auto text = files_.Read(where_.root + "/proc/stat")) {
    const auto now = ParseProcStat(*text).all;
    // Load is the busy share between two samples, so the first one has none, and after a spell
    // without requests it covers that whole spell.
    if (now && lastCpu_) s.cpuLoad = BusyPercent(*lastCpu_, *now);
    if (now) lastCpu_ = now;
  }
  return s;
}

// The values are those of the last sample, however old; the one requested here shows in a later
// call.
MachineSample LinuxMachineSensors::Latest() {
  MachineSample s;
  {
    std::lock_guard lock(mutex_);
    s = last_;
    wanted_ = true;
  }
  wake_.notify_one();
  return s;
}

bool LinuxMachineSensors::Sampled() {
  return Samples() > 0;
}

int LinuxMachineSensors::Samples() {
  std::lock_guard lock(mutex_);
  return samples_;
}

void LinuxMachineSensors::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || (opened_ && wanted_); });
    if (stop_) return;
    // Cleared before reading, so a request made during the read brings one more sample.
    wanted_ = false;
    lock.unlock();
    // Only this thread reads the chips once Open is done.
    MachineSample s = Sample();
    lock.lock();
    last_ = std::move(s);
    ++samples_;
    // Only a stop cuts this pause short. Requests made meanwhile leave `wanted_` set, so ten of
    // them within the second bring a single sample after it.
    wake_.wait_for(lock, kSamplePeriod, [this] { return stop_; });
  }
}

}  // namespace pixelune
