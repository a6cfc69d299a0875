/*
 * Models an HD44780 module wired to a parallel port, turning register writes back into the screen
 * it would show. WritePort watches the control register for the fall of E, Latch joins nibbles and
 * sets the busy time, and Execute or WriteData then change the modes, the address counter and the
 * two memories. The Screen methods and CgramStatus read that state without changing it.
 * RegisterLogDecoder feeds recorded register writes through the same WritePort.
 */
#include "output/hd44780_emulator.h"

#include <algorithm>
#include <cstdio>
#include <span>

namespace pixelune {
namespace {

// Execution times at the datasheet's 270 kHz.
constexpr std::int64_t kModuleInstructionNs = 37'000;
constexpr std::int64_t kModuleClearNs = 1'520'000;
constexpr std::int64_t kModuleFirstWakeUpNs = 4'100'000;
constexpr std::int64_t kModuleSecondWakeUpNs = 100'000;
constexpr std::int64_t kModuleEnablePulseNs = 450;

constexpr std::uint8_t kStrobeBit = 0x01;     // inverted: set = E low
constexpr std::uint8_t kSelectInBit = 0x08;   // inverted: set = RS low (instruction)
constexpr std::uint8_t kDirectionBit = 0x20;  // set = data lines are inputs (bidirectional ports)

constexpr std::uint8_t kRowStart[4] = {0x00, 0x40, 0x14, 0x54};
constexpr int kLineLength = 40;  // two-line mode: each line is a ring of 40 addresses

}  // namespace

// The port's lines are set here because Reset covers the module's own state and leaves control_
// and data_ alone.
Hd44780Emulator::Hd44780Emulator(Options options) : options_(options) {
  // Both lines idle: E low, RS on the instruction register.
  control_ = kStrobeBit | kSelectInBit;
  Reset();
}

std::int64_t Hd44780Emulator::Now() const {
  return options_.clock ? options_.clock->MonotonicNs() : 0;
}

// Puts the module in 8-bit, one-line mode with the display off, and re-arms the two long wake-up
// waits. The overrun and write counters keep running across a reset.
void Hd44780Emulator::Reset() {
  ddram_.fill(' ');
  cgramData_.fill(0);
  ac_ = 0;
  cgram_ = false;
  increment_ = true;
  shiftDisplay_ = false;
  displayOn_ = cursorOn_ = blinkOn_ = false;
  eightBit_ = true;
  twoLines_ = false;
  shift_ = 0;
  haveHighNibble_ = false;
  wakeUps_ = 0;
  busyUntil_ = Now();
}

void Hd44780Emulator::WritePort(std::uint16_t address, std::uint8_t value) {
  if (address == options_.base) {
    data_ = value;
    return;
  }
  if (address != options_.base + 2) return;
  const bool eWasHigh = (control_ & kStrobeBit) == 0;
  control_ = value;
  const bool eIsHigh = (control_ & kStrobeBit) == 0;
  if (!eWasHigh && eIsHigh) eRoseAt_ = Now();
  // The module takes its byte as E falls, so data must be on the port beforehand. RS and the
  // direction bit are read from the same control write that lowers E.
  if (eWasHigh && !eIsHigh) {
    const bool shortPulse = options_.clock && Now() - eRoseAt_ < kModuleEnablePulseNs;
    const bool busy = options_.clock && Now() < busyUntil_;
    // Without a clock neither test can fail a pulse. A dropped pulse leaves the nibble state as it
    // was, so on a 4-bit bus the next accepted nibble takes the lost one's place.
    if (shortPulse || busy) {
      ++overruns_;
      return;
    }
    // With the direction bit set, a bidirectional port no longer drives the data lines, and the
    // module reads them as ones.
    const bool floating = options_.bidirectional && (control_ & kDirectionBit) != 0;
    Latch((control_ & kSelectInBit) == 0, floating ? 0xFF : data_);
  }
}

std::uint8_t Hd44780Emulator::ReadPort(std::uint16_t address) {
  if (address == options_.base) return data_;
  if (address == options_.base + 2) return control_;
  return 0xFF;
}

void Hd44780Emulator::Latch(bool dataRegister, std::uint8_t value) {
  if (!eightBit_) {
    // 4-bit bus: the high nibble comes first, both on DB7-DB4.
    if (!haveHighNibble_) {
      highNibble_ = value & 0xF0;
      haveHighNibble_ = true;
      return;
    }
    // 0x28 arrives as 0x20, then 0x80: 0x20 | (0x80 >> 4) = 0x28. The first nibble returned above
    // without starting a busy time.
    value = static_cast<std::uint8_t>(highNibble_ | (value >> 4));
    haveHighNibble_ = false;
  }
  std::int64_t busy = kModuleInstructionNs;
  if (dataRegister) {
    WriteData(value);
  } else {
    if (value == 0x01 || value == 0x02 || value == 0x03) busy = kModuleClearNs;
    // The first two function sets after a reset take 4.1 ms and 100 µs; later ones take the normal
    // 37 µs.
    if ((value & 0xE0) == 0x20 && wakeUps_ < 2) {
      busy = wakeUps_ == 0 ? kModuleFirstWakeUpNs : kModuleSecondWakeUpNs;
      ++wakeUps_;
    }
    Execute(value);
  }
  busyUntil_ = Now() + busy;
}

// The highest set bit names the instruction and the bits below it are its options, so the tests
// must run from 0x80 downwards. 0x38 first matches 0x20: function set, with 0x10 for eight bits
// and 0x08 for two lines.
void Hd44780Emulator::Execute(std::uint8_t v) {
  ++instructions_;
  if (v & 0x80) {  // set DDRAM address
    ac_ = v & 0x7F;
    cgram_ = false;
  } else if (v & 0x40) {  // set CGRAM address
    ac_ = v & 0x3F;
    cgram_ = true;
  } else if (v & 0x20) {  // function set
    eightBit_ = (v & 0x10) != 0;
    twoLines_ = (v & 0x08) != 0;
  } else if (v & 0x10) {  // cursor or display shift
    const bool right = (v & 0x04) != 0;
    if (v & 0x08) {
      // shift_ is the address offset of the leftmost column, so moving the picture right lowers
      // it.
      Shift(right ? -1 : 1);
    } else {
      StepAddress(right);
    }
  } else if (v & 0x08) {  // display on/off control
    displayOn_ = (v & 0x04) != 0;
    cursorOn_ = (v & 0x02) != 0;
    blinkOn_ = (v & 0x01) != 0;
  } else if (v & 0x04) {  // entry mode set
    increment_ = (v & 0x02) != 0;
    shiftDisplay_ = (v & 0x01) != 0;
  } else if (v & 0x02) {  // return home
    ac_ = 0;
    cgram_ = false;
    shift_ = 0;
  } else if (v & 0x01) {  // clear display
    ddram_.fill(' ');
    ac_ = 0;
    cgram_ = false;
    increment_ = true;
    shift_ = 0;
  }
  // 0x00 sets no instruction bit: the module does nothing.
}

void Hd44780Emulator::WriteData(std::uint8_t value) {
  if (cgram_) {
    cgramData_[ac_ & 0x3F] = value;
    ++glyphRows_;
  } else {
    ++characters_;
    // A write to an address with no memory is dropped, yet it is counted and the address still
    // steps.
    if (const int i = DdramIndex(ac_); i >= 0) ddram_[static_cast<std::size_t>(i)] = value;
    if (shiftDisplay_) Shift(increment_ ? 1 : -1);
  }
  StepAddress(increment_);
}

void Hd44780Emulator::Shift(int step) {
  const int ring = twoLines_ ? kLineLength : static_cast<int>(kDdramSize);
  // Adding the ring keeps the remainder from going negative: from 0, a step of -1 gives 39 in
  // two-line mode.
  shift_ = (shift_ + step + ring) % ring;
}

void Hd44780Emulator::StepAddress(bool forward) {
  if (cgram_) {
    // Adding 63 modulo 64 steps back by one, so 0 goes to 63.
    ac_ = static_cast<std::uint8_t>((ac_ + (forward ? 1 : 63)) & 0x3F);
    return;
  }
  if (twoLines_) {
    if (forward) {
      // The two lines form one loop: 0x27 leads to 0x40 and 0x67 back to 0x00.
      ac_ = ac_ == 0x27 ? 0x40 : ac_ == 0x67 ? 0x00 : static_cast<std::uint8_t>((ac_ + 1) & 0x7F);
    } else {
      ac_ = ac_ == 0x40 ? 0x27 : ac_ == 0x00 ? 0x67 : static_cast<std::uint8_t>((ac_ - 1) & 0x7F);
    }
  } else {
    ac_ = static_cast<std::uint8_t>(forward ? (ac_ >= 0x4F ? 0 : ac_ + 1)
                                            : (ac_ == 0 ? 0x4F : ac_ - 1));
  }
}

// Packs the two 40-address lines into 80 consecutive bytes: 0x40 becomes 40 and 0x67 becomes 79.
int Hd44780Emulator::DdramIndex(std::uint8_t address) const {
  if (twoLines_) {
    if (address <= 0x27) return address;
    if (address >= 0x40 && address <= 0x67) return kLineLength + (address - 0x40);
    return -1;  // no memory there
  }
  return address <= 0x4F ? address : -1;
}

std::uint8_t Hd44780Emulator::DdramAt(std::uint8_t address) const {
  const int i = DdramIndex(address);
  return i >= 0 ? ddram_[static_cast<std::size_t>(i)] : std::uint8_t{' '};
}

std::vector<std::string> Hd44780Emulator::Screen(int columns, int lines) const {
  std::vector<std::string> rows(static_cast<std::size_t>(lines),
                                std::string(static_cast<std::size_t>(columns), ' '));
  if (!displayOn_) return rows;
  for (int r = 0; r < lines && r < 4; ++r) {
    std::string& row = rows[static_cast<std::size_t>(r)];
    for (int c = 0; c < columns; ++c) {
      if (twoLines_) {
        const int line = kRowStart[r] & 0x40;
        // The third row starts 20 cells into the first line. With a shift of 1 its column 19 gives
        // (20 + 19 + 1) % 40 = 0, so it wraps to the start of the same line.
        const int pos = ((kRowStart[r] & 0x3F) + c + shift_) % kLineLength;
        row[static_cast<std::size_t>(c)] = static_cast<char>(
            ddram_[static_cast<std::size_t>(DdramIndex(static_cast<std::uint8_t>(line + pos)))]);
      } else if (r == 0) {
        // One-line mode: the first row shows the 80 addresses as one ring.
        const int pos = (c + shift_) % static_cast<int>(kDdramSize);
        row[static_cast<std::size_t>(c)] = static_cast<char>(ddram_[static_cast<std::size_t>(pos)]);
      }
    }
  }
  return rows;
}

// Lists slots that have a lit pixel, as hex rows from the top: slot 2 fully lit gives "CGRAM
// 2=1F1F1F1F1F1F1F1F". The result is empty when no slot qualifies.
std::string Hd44780Emulator::CgramStatus() const {
  std::string out;
  for (std::size_t slot = 0; slot < 8; ++slot) {
    const auto rows = std::span<const std::uint8_t>(cgramData_).subspan(slot * 8, 8);
    if (std::none_of(rows.begin(), rows.end(), [](std::uint8_t r) { return (r & 0x1F) != 0; }))
      continue;
    char item[24];
    std::snprintf(item, sizeof item, " %zu=", slot);
    out += out.empty() ? "CGRAM" : "";
    out += item;
    for (std::uint8_t r : rows) {
      std::snprintf(item, sizeof item, "%02X", r & 0x1F);
      out += item;
    }
  }
  return out;
}

std::vector<std::string> Hd44780Emulator::Screen(int columns, int lines, CharacterRom rom) const {
  std::vector<std::string> rows = Screen(columns, lines);
  if (!displayOn_) return rows;
  for (std::string& row : rows)
    for (char& c : row) {
      const auto code = static_cast<std::uint8_t>(c);
      if (rom != CharacterRom::kAsIs) {
        c = static_cast<char>(RomCharacter(rom, code, cgramData_));
      } else if (code < 0x10) {
        // Bytes as they are, but a user-defined character whose picture is known reads as it.
        const std::uint8_t shown = GlyphStandIn(std::span<const std::uint8_t, 64>(cgramData_)
                                                    .subspan((code & 7u) * 8u)
                                                    .first<8>());
        if (shown) c = static_cast<char>(shown);
      }
    }
  return rows;
}

// The log alternates register and value bytes. A pending register is kept between calls, so a
// chunk may end in the middle of a pair.
void RegisterLogDecoder::Feed(const char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (!haveRegister_) {
      register_ = bytes[i];
      haveRegister_ = true;
      continue;
    }
    haveRegister_ = false;
    const auto value = static_cast<std::uint8_t>(bytes[i]);
    if (register_ == kRegisterLogData) {
      module_.WritePort(base_, value);
    } else if (register_ == kRegisterLogControl) {
      module_.WritePort(static_cast<std::uint16_t>(base_ + 2), value);
    } else {
      // The value byte has already been consumed, so an unknown register doesn't upset the pairing
      // of those after it.
      ++unknown_;
    }
  }
}

}  // namespace pixelune
