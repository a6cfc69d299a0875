#pragma once
// A virtual HD44780 module behind a PC parallel port. It follows the register writes the way
// the module sees them through the port's inverted strobe and select-in lines, and keeps the
// module's memory and modes, so the driver can be wired straight to it and its screen read.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "output/hd44780_charset.h"
#include "platform/clock.h"
#include "platform/port_io.h"

namespace pixelune {

// Register-write log, as the virtual module's socket carries it and as replay files hold it:
// two bytes per write, the register ('D' data, 'C' control) then the value written.
inline constexpr char kRegisterLogData = 'D';
inline constexpr char kRegisterLogControl = 'C';

class Hd44780Emulator : public PortIo {
 public:
  struct Options {
    std::uint16_t base = 0x378;
    // A bidirectional port (PS/2, ECP) turns its data lines into inputs while control bit 5 is
    // set; the module then reads floating lines (0xFF) instead of the data register.
    bool bidirectional = false;
    // When given, a byte that comes while the module is still busy with the previous one, or
    // with too short an E pulse, is lost and counted, as on a real module.
    const Clock* clock = nullptr;
  };

  Hd44780Emulator() : Hd44780Emulator(Options{}) {}
  explicit Hd44780Emulator(Options options);

  // PortIo: data register at base, control at base + 2; other addresses read 0xFF.
  void WritePort(std::uint16_t address, std::uint8_t value) override;
  std::uint8_t ReadPort(std::uint16_t address) override;

  // Module side: one byte taken on a falling edge of E.
  void Latch(bool dataRegister, std::uint8_t value);
  // The module's state after power-on reset.
  void Reset();

  // The visible screen, one text per row, of a module of this geometry (16 or 20 columns,
  // 2 or 4 lines): blanks when the display is off.
  std::vector<std::string> Screen(int columns, int lines) const;
  // The same, drawn as a module with this character ROM draws it: each code as the ROM's
  // character, a user-defined one as GlyphStandIn reads its picture (with the bytes as they
  // are, only those it knows).
  std::vector<std::string> Screen(int columns, int lines, CharacterRom rom) const;
  const std::array<std::uint8_t, 64>& Cgram() const { return cgramData_; }
  // The user-defined characters that have a pixel lit, for a status line a test can read:
  // "CGRAM 0=1F1F1F1F1F1F1F00 3=...", each slot's eight rows in hex; empty when none has.
  std::string CgramStatus() const;

  static constexpr std::size_t kDdramSize = 80;
  const std::array<std::uint8_t, kDdramSize>& Ddram() const { return ddram_; }
  // DDRAM byte at a module address (0x00-0x27 and 0x40-0x67 in two-line mode).
  std::uint8_t DdramAt(std::uint8_t address) const;
  std::uint8_t AddressCounter() const { return ac_; }
  bool AddressesCgram() const { return cgram_; }
  bool Increment() const { return increment_; }
  bool ShiftsDisplay() const { return shiftDisplay_; }
  bool DisplayOn() const { return displayOn_; }
  bool CursorOn() const { return cursorOn_; }
  bool BlinkOn() const { return blinkOn_; }
  bool EightBit() const { return eightBit_; }
  bool TwoLines() const { return twoLines_; }
  int DisplayShift() const { return shift_; }

  // Bytes taken so far, and bytes lost to a busy module or a short E pulse.
  int InstructionsTaken() const { return instructions_; }
  int CharactersTaken() const { return characters_; }
  int Overruns() const { return overruns_; }
  // Rows written to the user-defined characters.
  int GlyphRowsTaken() const { return glyphRows_; }

 private:
  void Execute(std::uint8_t instruction);
  void WriteData(std::uint8_t value);
  void StepAddress(bool forward);
  void Shift(int step);  // +1: the picture moves left
  int DdramIndex(std::uint8_t address) const;
  std::int64_t Now() const;

  Options options_;
  std::uint8_t data_ = 0;
  std::uint8_t control_ = 0;
  std::int64_t eRoseAt_ = 0;
  std::int64_t busyUntil_ = 0;
  int wakeUps_ = 0;  // function sets seen since reset, for the reset-by-instruction waits

  std::array<std::uint8_t, kDdramSize> ddram_{};
  std::array<std::uint8_t, 64> cgramData_{};
  std::uint8_t ac_ = 0;
  bool cgram_ = false;
  bool increment_ = true;
  bool shiftDisplay_ = false;
  bool displayOn_ = false;
  bool cursorOn_ = false;
  bool blinkOn_ = false;
  bool eightBit_ = true;
  bool twoLines_ = false;
  int shift_ = 0;
  bool haveHighNibble_ = false;
  std::uint8_t highNibble_ = 0;

  int instructions_ = 0;
  int characters_ = 0;
  int overruns_ = 0;
  int glyphRows_ = 0;
};

// Feeds a register-write log, arriving in pieces of any size, to a module.
class RegisterLogDecoder {
 public:
  explicit RegisterLogDecoder(Hd44780Emulator& module, std::uint16_t base = 0x378)
      : module_(module), base_(base) {}
  void Feed(const char* bytes, std::size_t size);
  // Records of neither register, skipped.
  int Unknown() const { return unknown_; }

 private:
  Hd44780Emulator& module_;
  std::uint16_t base_;
  bool haveRegister_ = false;
  char register_ = 0;
  int unknown_ = 0;
};

}  // namespace pixelune
