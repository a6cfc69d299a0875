#include "output/hd44780.h"

#include <array>

namespace pixelune {

void Hd44780Driver::ParallelInit() {
  io_.WritePort(ControlRegister(), 0xDF);
  io_.WritePort(ControlRegister(), 0x08);
  constexpr std::array<std::uint8_t, 8> kInit = {0x30, 0x30, 0x30, 0x38, 0x0F, 0x01, 0x06, 0x00};
  for (std::uint8_t b : kInit) {
    io_.WritePort(DataRegister(), b);
    ParallelStrobe();
  }
}

void Hd44780Driver::ParallelCursorOff() {
  io_.WritePort(ControlRegister(), 0x08);
  io_.WritePort(DataRegister(), 0x0C);
  ParallelStrobe();
}

void Hd44780Driver::ParallelCursorOn() {
  io_.WritePort(ControlRegister(), 0x08);
  io_.WritePort(DataRegister(), 0x0F);
  ParallelStrobe();
}

void Hd44780Driver::ParallelGotoLine(int column, int line) {
  io_.WritePort(ControlRegister(), 0x08);
  constexpr std::array<int, 4> kBase = {0x80, 0xC0, 0x94, 0xD4};
  const int base = (line >= 1 && line <= 4) ? kBase[line - 1] : kBase[0];
  io_.WritePort(DataRegister(), static_cast<std::uint8_t>(base + column - 1));
  ParallelStrobe();
}

void Hd44780Driver::ParallelWriteText(std::string_view text) {
  io_.WritePort(ControlRegister(), 0xF7);
  for (char c : text) {
    io_.WritePort(DataRegister(), static_cast<std::uint8_t>(c));
    ParallelStrobe();
  }
  io_.WritePort(ControlRegister(), static_cast<std::uint8_t>(io_.ReadPort(ControlRegister()) | 0x08));
}

void Hd44780Driver::ParallelStrobe() {
  io_.WritePort(ControlRegister(), static_cast<std::uint8_t>(io_.ReadPort(ControlRegister()) & 0xFE));
  ParallelPause(2'000'000);
  io_.WritePort(ControlRegister(), static_cast<std::uint8_t>(io_.ReadPort(ControlRegister()) | 0x01));
  ParallelPause(2'000'000);
}

void Hd44780Driver::ParallelPause(std::int64_t ns) { clock_.Pause(ns); }

void StartupDisplayInit(const LcdSettings& s, Hd44780Driver& driver) {
  if (s.TypeLCD == kHd44780) driver.ParallelInit();
}

}  // namespace pixelune
