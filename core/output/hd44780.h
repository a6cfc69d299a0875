#pragma once
// HD44780 module on the PC parallel port, 8-bit mode: E on the strobe line, RS on select-in.
// The driver only writes; it times the module with fixed waits instead of reading the busy flag.
#include <cstdint>
#include <string_view>

#include "common/lcd_settings.h"
#include "platform/clock.h"
#include "platform/port_io.h"

namespace pixelune {

inline constexpr std::uint16_t kDefaultParallelBase = 0x378;

// Waits the module needs after an edge of E. The wiring gives no busy flag to read, so the
// waits cover the slowest common controllers: the HD44780U needs 37 us, the KS0066U and
// ST7066U clones 39 us for an instruction and 43 us for a data write. A microsecond on top,
// and the port accesses of each strobe (about a microsecond each on a real port, which also
// lengthen the E pulse), give a margin without making a 4x20 refresh more than a quarter
// slower than the module itself.
inline constexpr std::int64_t kEnableHighNs = 500;         // E pulse width >= 450 ns
inline constexpr std::int64_t kInstructionNs = 40'000;     // most instructions: 39 us
inline constexpr std::int64_t kDataWriteNs = 44'000;       // a character into DDRAM: 43 us
inline constexpr std::int64_t kClearNs = 2'000'000;        // clear display, return home: 1.52 ms
inline constexpr std::int64_t kFirstWakeUpNs = 4'500'000;  // after the first 0x30: > 4.1 ms
inline constexpr std::int64_t kSecondWakeUpNs = 150'000;   // after the second 0x30: > 100 us

// How long the module is busy after taking this instruction byte.
std::int64_t InstructionWaitNs(std::uint8_t instruction);

// The port chosen on the LCD tab when it looks like a parallel port's base (0x100 or above,
// 4-aligned), else 0x378.
std::uint16_t ParallelBaseAddress(const LcdSettings& s);

// How instructions and characters reach an HD44780: the parallel port today, any other
// wiring (an I2C expander in 4-bit mode) as another implementation. Each call returns once
// the module may take the next one.
class Hd44780Bus {
 public:
  virtual ~Hd44780Bus() = default;
  // Initialisation by instruction, as after power-on: leaves the module on, cleared, with a
  // blinking cursor at the first cell.
  virtual void Initialise() = 0;
  // The function set, display on with no cursor, entry mode: what a module that restarted
  // unseen has lost, without the Clear that would make a healthy one flicker.
  virtual void RestoreModes() = 0;
  virtual void Instruction(std::uint8_t instruction) = 0;
  // Characters at the module's address counter.
  virtual void Characters(std::string_view text) = 0;
  // True once after the module may have lost its state and needs Initialise().
  virtual bool TakeRestart() { return false; }
  // True while the bus wants the driver's writes to find or restore its module: lost, or
  // back and not yet initialised again.
  virtual bool WantsWrites() const { return false; }
  // A bus with a link of its own: made (again, when the settings name another) and ended.
  virtual void Connect() {}
  virtual void Disconnect() {}
  // A bus that gathers bytes sends them now: the driver's call is done.
  virtual void Flush() {}
  // Slider level 0 to 15, for a bus that drives the backlight.
  virtual void SetBacklight(int level) { (void)level; }
};

// The parallel-port bus.
class ParallelHd44780Bus : public Hd44780Bus {
 public:
  // Fixed base address.
  ParallelHd44780Bus(PortIo& io, Clock& clock, std::uint16_t base = kDefaultParallelBase)
      : io_(io), clock_(clock), base_(base) {}
  // Base address taken from the settings on every call, so a port chosen on the LCD tab
  // applies from the next write.
  ParallelHd44780Bus(PortIo& io, Clock& clock, const LcdSettings& settings)
      : io_(io), clock_(clock), base_(kDefaultParallelBase), settings_(&settings) {}

  std::uint16_t DataRegister() const { return settings_ ? ParallelBaseAddress(*settings_) : base_; }
  std::uint16_t ControlRegister() const { return static_cast<std::uint16_t>(DataRegister() + 2); }

  void Initialise() override;
  void RestoreModes() override;
  void Instruction(std::uint8_t instruction) override;
  void Characters(std::string_view text) override;
  bool TakeRestart() override { return io_.TakeRestart(DataRegister()); }

  // E high, wait, E low (the module takes the byte), then wait settleNs for it to finish.
  void Strobe(std::int64_t settleNs = kInstructionNs);

 private:
  PortIo& io_;
  Clock& clock_;
  std::uint16_t base_;
  const LcdSettings* settings_ = nullptr;
};

}  // namespace pixelune
