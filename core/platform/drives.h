#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pixelune {

struct FixedVolume {
  std::string mountPoint;  // as the OS names it
  std::string label;       // Windows-1252, empty when the volume has none
};

struct VolumeSpace {
  std::uint64_t totalBytes = 0;
  std::uint64_t freeBytes = 0;  // the whole volume's free space
};

class Drives {
 public:
  virtual ~Drives() = default;
  // The fixed local volumes, root first, then in mount order.
  virtual std::vector<FixedVolume> FixedVolumes() = 0;
  virtual std::optional<VolumeSpace> Space(const std::string& mountPoint) = 0;
};

}  // namespace pixelune
