#include "output/hd44780.h"

#include <algorithm>
#include <array>
#include <utility>

#include "common/controllers.h"

namespace pixelune {

std::int64_t InstructionWaitNs(std::uint8_t instruction) {
  // 0x01 clear display and 0x02/0x03 return home are the only slow instructions.
  return (instruction >= 0x01 && instruction <= 0x03) ? kClearNs : kInstructionNs;
}

std::uint16_t ParallelBaseAddress(const LcdSettings& s) {
  // Only a parallel module's COM holds an address; the others' is a COM number or unused.
  if (PortKindOf(s.TypeLCD) != PortKind::kParallel) return kDefaultParallelBase;
  // Below 0x100 lie the motherboard's own devices (and the COM numbers 1 and 2); a base is
  // 4-aligned. A negative number is no address the port list can hold.
  const bool plausible = s.COM >= 0x100 && s.COM % 4 == 0;
  return plausible ? static_cast<std::uint16_t>(s.COM) : kDefaultParallelBase;
}

void Hd44780Driver::ParallelInit() {
  io_.WritePort(ControlRegister(), 0xDF);
  io_.WritePort(ControlRegister(), 0x08);
  // Initialisation by instruction: the first two 0x30 need the long waits of a module that
  // may still be in its power-on reset.
  constexpr std::array<std::pair<std::uint8_t, std::int64_t>, 8> kInit = {{
      {0x30, kFirstWakeUpNs},
      {0x30, kSecondWakeUpNs},
      {0x30, kInstructionNs},
      {0x38, kInstructionNs},
      {0x0F, kInstructionNs},
      {0x01, kClearNs},
      {0x06, kInstructionNs},
      {0x00, kInstructionNs},
  }};
  for (const auto& [byte, wait] : kInit) {
    io_.WritePort(DataRegister(), byte);
    ParallelStrobe(wait);
  }
}

void Hd44780Driver::RestoreModes() {
  constexpr std::array<std::uint8_t, 3> kModes = {0x38, 0x0C, 0x06};
  for (std::uint8_t instruction : kModes) SendInstruction(instruction);
}

void Hd44780Driver::SendInstruction(std::uint8_t instruction) {
  io_.WritePort(ControlRegister(), 0x08);
  io_.WritePort(DataRegister(), instruction);
  ParallelStrobe(InstructionWaitNs(instruction));
}

void Hd44780Driver::ParallelCursorOff() {
  SendInstruction(0x0C);
}

void Hd44780Driver::ParallelCursorOn() {
  SendInstruction(0x0F);
}

void Hd44780Driver::ParallelGotoLine(int column, int line) {
  constexpr std::array<int, 4> kBase = {0x80, 0xC0, 0x94, 0xD4};
  const int base = (line >= 1 && line <= 4) ? kBase[line - 1] : kBase[0];
  // Column 0 on line 1 would give 0x7F, a CGRAM address: the text would go into the
  // user-defined characters instead of onto the screen.
  const int offset = std::clamp(column, 1, 40) - 1;
  SendInstruction(static_cast<std::uint8_t>(base + offset));
}

void Hd44780Driver::ParallelWriteText(std::string_view text) {
  io_.WritePort(ControlRegister(), 0xF7);
  for (char c : text) {
    io_.WritePort(DataRegister(), static_cast<std::uint8_t>(c));
    ParallelStrobe(kDataWriteNs);
  }
  io_.WritePort(ControlRegister(),
                static_cast<std::uint8_t>(io_.ReadPort(ControlRegister()) | 0x08));
}

void Hd44780Driver::ParallelStrobe(std::int64_t settleNs) {
  io_.WritePort(ControlRegister(),
                static_cast<std::uint8_t>(io_.ReadPort(ControlRegister()) & 0xFE));
  ParallelPause(kEnableHighNs);
  io_.WritePort(ControlRegister(),
                static_cast<std::uint8_t>(io_.ReadPort(ControlRegister()) | 0x01));
  ParallelPause(settleNs);
}

void Hd44780Driver::ParallelPause(std::int64_t ns) {
  clock_.Pause(ns);
}

}  // namespace pixelune
