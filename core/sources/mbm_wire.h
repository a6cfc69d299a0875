#pragma once
// What the sensor segments' writer (pixelune-sensors) and their reader share: the two names,
// the byte layout of each segment, and which segments a reader may trust.
#include <cstddef>
#include <cstdint>
#include <span>

namespace pixelune::mbm_wire {

inline constexpr const char* kDataSegment = "$M$B$M$5$D$";
inline constexpr const char* kNamesSegment = "$M$B$M$5$N$";

// The data segment: little-endian, ten slots of each kind.
inline constexpr int kSlots = 10;
inline constexpr std::size_t kDataSize = 200;
inline constexpr std::size_t kDataCopy = 197;     // bytes the reader copies from it
inline constexpr std::size_t kTemperatureAt = 0;  // int32 per slot, degrees
inline constexpr std::size_t kVoltageAt = 40;     // double per slot, volts
inline constexpr std::size_t kFanAt = 120;        // int32 per slot, RPM
inline constexpr std::size_t kCpuSpeedAt = 160;   // int32, MHz
inline constexpr std::size_t kCpuLoadAt = 168;    // double, percent
// A slot without a sensor.
inline constexpr std::int32_t kUnused = 255;

// The names segment: 32 fields of 11 bytes, Windows-1252, blank-filled; temperatures in
// fields 0 to 9, fans in 10 to 19.
inline constexpr std::size_t kNamesSize = 352;
inline constexpr std::size_t kNameLength = 11;
inline constexpr std::size_t kFanNamesField = 10;

// Whether a reader of uid `reader` may believe a segment with this owner and mode: one it or
// root wrote, or one of the bridge uids it was told about, that nobody else can rewrite.
// Anything else may have been planted in the shared folder by another local user.
inline bool TrustedSegment(std::uint32_t owner, std::uint32_t mode, std::uint32_t reader,
                           std::span<const std::uint32_t> bridges = {}) {
  if ((mode & 022) != 0) return false;  // group or others may write it
  if (owner == reader || owner == 0) return true;
  for (std::uint32_t b : bridges)
    if (owner == b) return true;
  return false;
}

}  // namespace pixelune::mbm_wire
