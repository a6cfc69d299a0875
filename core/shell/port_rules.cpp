#include "shell/port_rules.h"

#include <array>

namespace pixelune {

const PortRules& PortRulesOf(PortKind kind) {
  // In the order of PortKind.
  static const std::array<const PortRules*, kPortKinds> table = {
      &SerialPortRules(), &ParallelPortRules(), &I2cPortRules(), &NetworkPortRules()};
  return *table[static_cast<std::size_t>(kind)];
}

}  // namespace pixelune
