#pragma once
// The PCF8574 expander of an I2C "backpack" and the HD44780 behind it, in 4-bit mode: which
// expander output drives which module line, for the two wirings sold. The driver encodes
// with it and the virtual module decodes with it, so both ends always agree.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "output/hd44780_emulator.h"

namespace pixelune {

struct Pcf8574Wiring {
  std::uint8_t rs, rw, e, backlight;
  std::array<std::uint8_t, 4> data;  // the expander bits of D4, D5, D6, D7
  bool backlightActiveHigh;
};

// Index 0: P0 RS, P1 RW, P2 E, P3 backlight (on when high), P4-P7 D4-D7; the common one.
// Index 1: P0-P3 D4-D7, P4 RS, P5 RW, P6 E, P7 backlight (on when low).
inline constexpr std::array<Pcf8574Wiring, 2> kPcf8574Wirings = {{
    {.rs = 0x01,
     .rw = 0x02,
     .e = 0x04,
     .backlight = 0x08,
     .data = {0x10, 0x20, 0x40, 0x80},
     .backlightActiveHigh = true},
    {.rs = 0x10,
     .rw = 0x20,
     .e = 0x40,
     .backlight = 0x80,
     .data = {0x01, 0x02, 0x04, 0x08},
     .backlightActiveHigh = false},
}};

// The expander addresses a backpack can be set to: PCF8574 0x20-0x27, PCF8574A 0x38-0x3F.
inline constexpr std::array<int, 16> kPcf8574Addresses = {
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// "0x27": an address as the backpacks and i2cdetect write it.
std::string I2cAddressText(int address);

// A wiring number out of range means the common one.
const Pcf8574Wiring& Pcf8574WiringAt(int index);

// The state of the module's lines that one expander byte sets.
struct Pcf8574Lines {
  bool rs = false;  // data register (characters) when set
  bool rw = false;  // read when set: the module drives D4-D7 and takes nothing
  bool e = false;
  bool backlight = false;   // lit
  std::uint8_t nibble = 0;  // D7-D4 as bits 3-0
};

// `inverted`: the backlight line works the other way round from the wiring's own polarity.
std::uint8_t Pcf8574Encode(const Pcf8574Wiring& w, bool inverted, const Pcf8574Lines& lines);
Pcf8574Lines Pcf8574Decode(const Pcf8574Wiring& w, bool inverted, std::uint8_t byte);

// The module side: expander bytes in, the HD44780 takes a nibble on each falling edge of E.
class Pcf8574Module {
 public:
  Pcf8574Module(Hd44780Emulator& module, const Pcf8574Wiring& wiring, bool inverted)
      : module_(module), wiring_(wiring), inverted_(inverted) {}
  void Feed(std::string_view bytes);
  bool BacklightOn() const { return lines_.backlight; }

 private:
  Hd44780Emulator& module_;
  const Pcf8574Wiring& wiring_;
  bool inverted_;
  // The outputs as the expander holds them between writes; after power-on all are high.
  Pcf8574Lines lines_ = Pcf8574Decode(wiring_, inverted_, 0xFF);
};

}  // namespace pixelune
