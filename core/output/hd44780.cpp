#include "output/hd44780.h"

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

void ParallelHd44780Bus::Initialise() {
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
    Strobe(wait);
  }
}

void ParallelHd44780Bus::RestoreModes() {
  constexpr std::array<std::uint8_t, 3> kModes = {0x38, 0x0C, 0x06};
  for (std::uint8_t instruction : kModes) Instruction(instruction);
}

void ParallelHd44780Bus::Instruction(std::uint8_t instruction) {
  io_.WritePort(ControlRegister(), 0x08);
  io_.WritePort(DataRegister(), instruction);
  Strobe(InstructionWaitNs(instruction));
}

void ParallelHd44780Bus::Characters(std::string_view text) {
  io_.WritePort(ControlRegister(), 0xF7);
  for (char c : text) {
    io_.WritePort(DataRegister(), static_cast<std::uint8_t>(c));
    Strobe(kDataWriteNs);
  }
  io_.WritePort(ControlRegister(),
                static_cast<std::uint8_t>(io_.ReadPort(ControlRegister()) | 0x08));
}

void ParallelHd44780Bus::Strobe(std::int64_t settleNs) {
  io_.WritePort(ControlRegister(),
                static_cast<std::uint8_t>(io_.ReadPort(ControlRegister()) & 0xFE));
  clock_.Pause(kEnableHighNs);
  io_.WritePort(ControlRegister(),
                static_cast<std::uint8_t>(io_.ReadPort(ControlRegister()) | 0x01));
  clock_.Pause(settleNs);
}

}  // namespace pixelune
