#pragma once
// The machine's own sensor chips (libsensors and thermal zones on Linux), read without any
// bridge program running.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sources/sensor_slots.h"

namespace pixelune {

struct MachineSample {
  // Every sensor found, in a fixed order; a value not read yet is NaN.
  std::vector<sensors::Reading> readings;
  std::optional<std::int32_t> cpuMhz;
  double cpuLoad = 0;  // percent, over the time since the previous sample
};

class MachineSensors {
 public:
  virtual ~MachineSensors() = default;
  // Finds the chips once. Empty, or the problem with the sensor configuration (French,
  // Windows-1252, naming its file and line); the chips found without it still answer.
  virtual std::string Open() = 0;
  // The last sample read, at once (a chip can be slow); asks for a fresh one.
  virtual MachineSample Latest() = 0;
};

}  // namespace pixelune
