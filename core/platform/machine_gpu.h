#pragma once
// A GPU whose values only its vendor's library gives (NVIDIA's NVML), loaded at run time.
#include <optional>
#include <string>

namespace pixelune {

struct GpuValues {
  std::optional<double> temperature;  // °C
  std::optional<double> load;         // percent
};

class MachineGpu {
 public:
  virtual ~MachineGpu() = default;
  // Once at start: loads the library when the machine has it. Empty when it is absent or
  // answers; else what went wrong (French, Windows-1252), and the values stay unread.
  virtual std::string Open() = 0;
  // The last values read, at once (the library can be slow); asks for fresh ones.
  virtual GpuValues Latest() = 0;
};

}  // namespace pixelune
