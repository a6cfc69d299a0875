#pragma once
// The HD44780 behind a PCF8574 expander on an I2C bus, in 4-bit mode. Each nibble is three
// expander writes (the lines, the same with E high, the same with E low); the bytes of one
// driver call go out in one transfer. The bus is slow enough to time the module by itself
// (a PCF8574 runs at 100 kHz at most: three bytes, 270 us, between two falling edges of E,
// where the module needs 43 us), so only the power-on wake-up and Clear or Home pause.
//
// The bus, address, wiring and backlight polarity come from the settings. A module that stops
// answering is told once per loss; it is tried again every kRetryNs and initialised again as
// soon as it answers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/lcd_settings.h"
#include "output/hd44780.h"
#include "output/pcf8574.h"
#include "platform/clock.h"
#include "platform/i2c_bus.h"
#include "platform/prompts.h"

namespace pixelune {

// Waits of the 4-bit initialisation: power-on (15 ms at 4.5 V, 40 ms for a 3 V module), then
// after the first and the second 0x3.
inline constexpr std::int64_t kPowerOnNs = 40'000'000;

// The message when the bus cannot be opened, the same from the driver and from "Chercher".
std::string I2cOpenFailureText(const std::string& path, const std::string& why);

// "Chercher": the backpack addresses that answer on the bus at `path`, and what to tell.
struct I2cSearch {
  std::vector<int> found;
  bool failed = false;  // the bus itself could not be used
  std::string text;
};
I2cSearch SearchI2cModules(I2cBus& bus, const std::string& path);
// The same, told in a "Bus I2C" message; returns the addresses found.
std::vector<int> SearchI2cModulesAndTell(I2cBus& bus, Prompts& prompts, const std::string& path);

class Pcf8574Bus : public Hd44780Bus {
 public:
  static constexpr std::int64_t kRetryNs = 1'000'000'000;
  // i2c-dev carries at most this much in one write().
  static constexpr std::size_t kMaxTransfer = 8192;

  enum class Link { kClosed, kOpen, kLost };

  Pcf8574Bus(I2cBus& i2c, const LcdSettings& settings, Clock& clock, Prompts& prompts)
      : i2c_(i2c), settings_(settings), clock_(clock), prompts_(prompts) {}

  void Initialise() override;
  void RestoreModes() override;
  void Instruction(std::uint8_t instruction) override;
  void Characters(std::string_view text) override;
  bool TakeRestart() override;
  bool WantsWrites() const override { return link_ == Link::kLost || restart_; }
  void Connect() override;
  void Disconnect() override;
  void Flush() override;
  void SetBacklight(int level) override;

  Link State() const { return link_; }

 private:
  void Byte(bool rs, std::uint8_t value);
  void Nibble(bool rs, std::uint8_t nibble);
  void Pause(std::int64_t ns);
  std::uint8_t Idle() const;
  // Opens the bus and checks the module answers; false (and the link lost or closed) if not.
  bool OpenLink(bool tell);
  void Lose(const std::string& why);
  void Retry();
  std::string NotAnswering(const std::string& why) const;

  I2cBus& i2c_;
  const LcdSettings& settings_;
  Clock& clock_;
  Prompts& prompts_;
  Link link_ = Link::kClosed;
  std::string path_;  // of the open or lost link
  int address_ = 0;
  bool restart_ = false;
  bool lossTold_ = false;
  std::int64_t nextRetryNs_ = 0;
  int backlight_ = -1;  // slider level; -1: the settings' until the slider moves
  std::vector<std::uint8_t> out_;
};

}  // namespace pixelune
