#pragma once
// pixelune-sensors: everything but libsensors and the signals, so it can be tested with a
// fake sensor list. Images follow the layouts of sources/mbm_wire.h.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "sources/mbm_wire.h"
#include "sources/sensor_slots.h"

namespace pixelune::sensors {

inline constexpr int kSlots = mbm_wire::kSlots;
inline constexpr std::int32_t kUnused = mbm_wire::kUnused;
inline constexpr std::size_t kDataImageSize = mbm_wire::kDataSize;
inline constexpr std::size_t kNamesImageSize = mbm_wire::kNamesSize;
inline constexpr std::size_t kNameLength = mbm_wire::kNameLength;

// Values and names fixed on the command line.
struct Overrides {
  std::map<Slot, double> values;
  std::map<Slot, std::string> names;  // Windows-1252, at most 11 bytes
  std::optional<std::int32_t> freq;
  std::optional<double> charge;
};

// What one rewrite publishes.
struct Published {
  std::array<std::int32_t, kSlots> temp{}, fan{};
  std::array<double, kSlots> volt{};
  std::int32_t freq = 0;                                // MHz
  double charge = 0;                                    // percent
  std::array<std::string, kSlots> tempNames, fanNames;  // Windows-1252
  Published();
};

Published Compose(const std::vector<Reading>& readings,
                  const std::vector<std::optional<Slot>>& slots, const Overrides& overrides,
                  std::optional<std::int32_t> cpuMhz, double cpuLoad);

std::vector<std::uint8_t> DataImage(const Published& p);
std::vector<std::uint8_t> NamesImage(const Published& p);

// Cut to 11 bytes of Windows-1252.
std::string NameField(std::string_view utf8);

// CPU times from /proc/stat's "cpu" line.
struct CpuTimes {
  std::uint64_t total = 0, idle = 0;
};
std::optional<CpuTimes> ParseProcStat(std::string_view text);
// Percentage of the time busy between two samples.
double LoadPercent(const CpuTimes& before, const CpuTimes& after);
// MHz from cpufreq's scaling_cur_freq (kHz), or from /proc/cpuinfo's first "cpu MHz".
std::optional<std::int32_t> MhzFromCpufreq(std::string_view text);
std::optional<std::int32_t> MhzFromCpuinfo(std::string_view text);

struct Options {
  int intervalMs = 1000;
  bool list = false;
  std::string mapFile;
  Overrides overrides;
  std::string prefix;  // before the segment names (tests, side-by-side runs)
  bool help = false, version = false;
};
// The options, or the problem with them.
std::variant<Options, std::string> ParseOptions(const std::vector<std::string>& args);

std::string Usage();

// What --list and the run say on a machine without sensor chips.
inline constexpr const char* kNoChips =
    "aucune puce de capteurs trouv\xC3\xA9"
    "e";

// --list: one line per sensor with its slot, then CPU speed and load.
std::string ListText(const std::vector<Reading>& readings,
                     const std::vector<std::optional<Slot>>& slots,
                     std::optional<std::int32_t> cpuMhz, double cpuLoad);

}  // namespace pixelune::sensors
