#pragma once
#include "platform/drives.h"

namespace pixelune {

// The fixed drives by their letters ("C:\"), the system's drive first, then in letter order.
class WindowsDrives : public Drives {
 public:
  std::vector<FixedVolume> FixedVolumes() override;
  std::optional<VolumeSpace> Space(const std::string& mountPoint) override;
};

}  // namespace pixelune
