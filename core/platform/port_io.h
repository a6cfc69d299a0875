#pragma once
#include <cstdint>

namespace pixelune {

// Byte access to I/O port registers (the PC parallel port).
class PortIo {
 public:
  virtual ~PortIo() = default;
  // Each write takes effect at once and in call order.
  virtual void WritePort(std::uint16_t address, std::uint8_t value) = 0;
  virtual std::uint8_t ReadPort(std::uint16_t address) = 0;
  // True once after the module behind the port at `base` may have lost its state (a virtual
  // module's connection made again after writes were lost). Real hardware cannot tell.
  virtual bool TakeRestart(std::uint16_t base) {
    (void)base;
    return false;
  }
};

}  // namespace pixelune
