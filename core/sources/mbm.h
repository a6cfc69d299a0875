#pragma once
// The Motherboard Monitor reader: its data and names segments, the sensor values of the
// expansion and the entries of the sensor lists.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/variable_expander.h"
#include "platform/prompts.h"
#include "platform/shared_memory.h"

namespace pixelune {

inline constexpr const char* kMbmDataSegment = "$M$B$M$5$D$";
inline constexpr const char* kMbmNamesSegment = "$M$B$M$5$N$";
inline constexpr std::size_t kMbmDataCopy = 197;  // bytes copied from the data segment
inline constexpr std::size_t kMbmDataSize = 200;  // the record they go into
inline constexpr std::size_t kMbmNamesSize = 352;
inline constexpr std::size_t kMbmNameLength = 11;

// The data segment as read: little-endian, sensors counted from 1.
struct MbmData {
  std::array<std::uint8_t, kMbmDataSize> bytes{};

  std::int32_t Temperature(int n) const { return Int32At(4 * (n - 1)); }
  double Voltage(int n) const { return DoubleAt(40 + 8 * (n - 1)); }
  std::int32_t Fan(int n) const { return Int32At(120 + 4 * (n - 1)); }
  std::int32_t CpuSpeed() const { return Int32At(160); }
  double CpuLoad() const { return DoubleAt(168); }

 private:
  std::int32_t Int32At(int offset) const;
  double DoubleAt(int offset) const;
};

// The names segment: 32 fields of 11 bytes, every byte kept (NULs included).
struct MbmNames {
  std::array<std::string, kMbmNamesSize / kMbmNameLength> fields;

  const std::string& Temperature(int n) const { return fields[static_cast<std::size_t>(n - 1)]; }
  const std::string& Fan(int n) const { return fields[static_cast<std::size_t>(10 + n - 1)]; }
};

// The entries of the three sensor lists, prompt entry first.
struct MbmLists {
  std::vector<std::string> temp, volt, fan;
};

class MbmReader : public SensorValues {
 public:
  MbmReader(SharedMemory& memory, Prompts& prompts) : memory_(memory), prompts_(prompts) {}

  // Once at start-up: tells the user when the data segment is missing. The segment found
  // stays held for the whole run.
  bool ProbeMbm();
  bool MbmPresent() const override { return present_; }

  MbmData ReadMbmData();
  MbmNames ReadMbmNames();

  // 0 for a sensor number outside 1 to 10 and for a sensor marked unused (255).
  double MbmSensorValue(int n, MbmKind kind) override;
  // Temperatures and fans have names; any other kind gives the empty text. "-1" for a blank
  // name.
  std::string MbmSensorName(int n, MbmKind kind);

  MbmLists FillMbmLists();

 private:
  SharedMemory& memory_;
  Prompts& prompts_;
  bool present_ = false;
  // A missing segment is said once, not on every reading, until it can be read again.
  bool dataWarned_ = false;
  bool namesWarned_ = false;
};

// The token name an insert button hands on for its list (temperatures, voltages or fans),
// given the list's selected position (-1 when text was typed) and its text; nullopt inserts
// nothing.
std::optional<std::string> MbmInsertName(MbmKind kind, int selected, std::string_view text);

}  // namespace pixelune
