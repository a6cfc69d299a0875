#pragma once
// The sensor chips libsensors knows, read again on every rewrite.
#include <string>
#include <vector>

#include "bridge.h"

namespace pixelune::sensors {

class Chips {
 public:
  Chips() = default;
  ~Chips();
  Chips(const Chips&) = delete;
  Chips& operator=(const Chips&) = delete;

  // Loads the system's sensors configuration; empty on success, else the problem.
  std::string Init();
  // Every temperature, voltage and fan input, in libsensors order, with fresh values.
  std::vector<Reading> Read();

 private:
  struct Input {
    const void* chip;  // const sensors_chip_name*
    int subfeature;
    Reading reading;
  };
  std::vector<Input> inputs_;
  bool initialised_ = false;
};

}  // namespace pixelune::sensors
