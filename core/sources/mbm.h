#pragma once
// The Motherboard Monitor reader: its data and names segments, the sensor values of the
// expansion and the entries of the sensor lists.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/prompts.h"
#include "platform/shared_memory.h"
#include "sources/mbm_wire.h"
#include "sources/sensors.h"

namespace pixelune {

inline constexpr const char* kMbmDataSegment = mbm_wire::kDataSegment;
inline constexpr const char* kMbmNamesSegment = mbm_wire::kNamesSegment;
inline constexpr std::size_t kMbmDataCopy = mbm_wire::kDataCopy;
inline constexpr std::size_t kMbmDataSize = mbm_wire::kDataSize;
inline constexpr std::size_t kMbmNamesSize = mbm_wire::kNamesSize;
inline constexpr std::size_t kMbmNameLength = mbm_wire::kNameLength;

// The data segment as read: little-endian, sensors counted from 1.
struct MbmData {
  std::array<std::uint8_t, kMbmDataSize> bytes{};

  std::int32_t Temperature(int n) const { return Int32At(mbm_wire::kTemperatureAt + 4 * (n - 1)); }
  double Voltage(int n) const { return DoubleAt(mbm_wire::kVoltageAt + 8 * (n - 1)); }
  std::int32_t Fan(int n) const { return Int32At(mbm_wire::kFanAt + 4 * (n - 1)); }
  std::int32_t CpuSpeed() const { return Int32At(mbm_wire::kCpuSpeedAt); }
  double CpuLoad() const { return DoubleAt(mbm_wire::kCpuLoadAt); }

 private:
  std::int32_t Int32At(std::size_t offset) const;
  double DoubleAt(std::size_t offset) const;
};

// The names segment: 32 fields of 11 bytes, every byte kept (NULs included).
struct MbmNames {
  std::array<std::string, kMbmNamesSize / kMbmNameLength> fields;

  const std::string& Temperature(int n) const { return fields[static_cast<std::size_t>(n - 1)]; }
  const std::string& Fan(int n) const {
    return fields[mbm_wire::kFanNamesField + static_cast<std::size_t>(n - 1)];
  }
};

// The entries of the three sensor lists, prompt entry first.
struct MbmLists {
  std::vector<std::string> temp, volt, fan;
};

class MbmReader : public SensorValues {
 public:
  MbmReader(SharedMemory& memory, Prompts& prompts) : memory_(memory), prompts_(prompts) {}

  // Once at start-up: tells the user when the data segment is missing, unless told not to.
  // The segment found stays held for the whole run.
  bool Probe(bool tellMissing = true);
  bool MbmPresent() const override { return present_; }

  MbmData ReadData();
  MbmNames ReadNames();

  // 0 for a sensor number outside 1 to 10 and for a sensor marked unused (255).
  double MbmSensorValue(int n, MbmKind kind) override;
  // Temperatures and fans have names; any other kind gives the empty text. "-1" for a blank
  // name.
  std::string SensorName(int n, MbmKind kind);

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
