#pragma once
// The HD44780 behind a PCF8574 expander on an I2C bus, in 4-bit mode. Each nibble is three
// expander writes (the lines, the same with E high, the same with E low); the bytes of one
// driver call go out in one transfer. The bus is slow enough to time the module by itself
// (a PCF8574 runs at 100 kHz at most: three bytes, 270 us, between two falling edges of E,
// where the module needs 43 us), so only the power-on wake-up and Clear or Home pause.
//
// The bus, address, wiring and backlight polarity come from the settings; the link is an
// I2cLink: a module that stops answering is initialised again as soon as it answers.
#include <cstdint>
#include <functional>
#include <span>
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

// The link to one slave on an I2C bus, for any device there: opened from the settings, a
// slave that stops answering is told once per loss, tried again every kRetryNs and reported
// back (TakeRestart) so that its driver sets it up again as soon as it answers.
class I2cLink {
 public:
  static constexpr std::int64_t kRetryNs = 1'000'000'000;
  // i2c-dev carries at most this much in one write().
  static constexpr std::size_t kMaxTransfer = 8192;

  enum class Link { kClosed, kOpen, kLost };

  // `hello`: the transfer sent first on each new link, also the proof the slave answers.
  I2cLink(I2cBus& i2c, Clock& clock, Prompts& prompts,
          std::function<std::vector<std::uint8_t>()> hello)
      : i2c_(i2c), clock_(clock), prompts_(prompts), hello_(std::move(hello)) {}

  // Opens the link to `address` on `path`; false when the one there already stands (open,
  // or lost and left to its retries: the message about it has been given).
  bool Connect(const std::string& path, int address);
  void Disconnect();
  // One transfer. Dropped while the slave is lost, and when it comes back in this call: a
  // link made again starts empty, its driver sets it up first.
  void Send(std::span<const std::uint8_t> bytes);
  // True once after each new link: the slave may be in any state.
  bool TakeRestart();
  // A new link whose restart its driver has not taken yet.
  bool RestartPending() const { return restart_; }
  Link State() const { return link_; }

 private:
  bool OpenLink(bool tell);
  void Lose(const std::string& why);
  void Retry();
  std::string NotAnswering(const std::string& why) const;

  I2cBus& i2c_;
  Clock& clock_;
  Prompts& prompts_;
  std::function<std::vector<std::uint8_t>()> hello_;
  Link link_ = Link::kClosed;
  std::string path_;  // of the open or lost link
  int address_ = 0;
  bool restart_ = false;
  bool lossTold_ = false;
  std::int64_t nextRetryNs_ = 0;
};

class Pcf8574Bus : public Hd44780Bus {
 public:
  static constexpr std::int64_t kRetryNs = I2cLink::kRetryNs;
  static constexpr std::size_t kMaxTransfer = I2cLink::kMaxTransfer;
  using Link = I2cLink::Link;

  Pcf8574Bus(I2cBus& i2c, const LcdSettings& settings, Clock& clock, Prompts& prompts)
      : settings_(settings),
        clock_(clock),
        link_(i2c, clock, prompts, [this] { return std::vector<std::uint8_t>{Idle()}; }) {}

  void Initialise() override;
  void RestoreModes() override;
  void Instruction(std::uint8_t instruction) override;
  void Characters(std::string_view text) override;
  bool TakeRestart() override { return link_.TakeRestart(); }
  bool WantsWrites() const override {
    return link_.State() == Link::kLost || link_.RestartPending();
  }
  void Connect() override;
  void Disconnect() override;
  void Flush() override;
  void SetBacklight(int level) override;

  Link State() const { return link_.State(); }

 private:
  void Byte(bool rs, std::uint8_t value);
  void Nibble(bool rs, std::uint8_t nibble);
  void Pause(std::int64_t ns);
  std::uint8_t Idle() const;

  const LcdSettings& settings_;
  Clock& clock_;
  int backlight_ = -1;  // slider level; -1: the settings' until the slider moves
  I2cLink link_;
  std::vector<std::uint8_t> out_;
};

}  // namespace pixelune
