#pragma once
// HD44780 module on the PC parallel port, 8-bit mode: E on the strobe line, RS on select-in.
#include <cstdint>
#include <string_view>

#include "app/settings.h"
#include "platform/clock.h"
#include "platform/port_io.h"

namespace pixelune {

inline constexpr std::uint16_t kDefaultParallelBase = 0x378;

class Hd44780Driver {
 public:
  Hd44780Driver(PortIo& io, Clock& clock, std::uint16_t base = kDefaultParallelBase)
      : io_(io), clock_(clock), base_(base) {}

  void SetBase(std::uint16_t base) { base_ = base; }
  std::uint16_t DataRegister() const { return base_; }
  std::uint16_t ControlRegister() const { return static_cast<std::uint16_t>(base_ + 2); }

  void ParallelInit();
  void ParallelCursorOff();
  void ParallelCursorOn();
  void ParallelGotoLine(int column, int line);
  void ParallelWriteText(std::string_view text);

  void ParallelStrobe();
  void ParallelPause(std::int64_t ns);

 private:
  PortIo& io_;
  Clock& clock_;
  std::uint16_t base_;
};

// At start-up: initialise the module when the HD44780 is the chosen type.
void StartupDisplayInit(const LcdSettings& s, Hd44780Driver& driver);

}  // namespace pixelune
