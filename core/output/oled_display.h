#pragma once
// A 128-pixel-wide OLED (SSD1306 or SH1106) on I2C as a character display. It keeps a shadow of
// the panel's memory and writes only the changed column runs of each page, each run after the
// addressing commands it needs; the whole memory goes out at start, after a re-initialisation
// (a link back) and when the templates or settings are applied. Every kFullRefreshNs the set-up
// commands go out again with one page of the memory, the pages in turn: a panel power-cycled
// behind the PC's back is right again within a round of pages, a healthy one shows no change,
// and a still screen costs the bus a few bytes a tick rather than a whole frame every period.
//
// The bus and address come from the settings, the controller, height and rotation from the
// OLED's own set-up; the link is an I2cLink (one message per loss, set up again on return).
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/lcd_settings.h"
#include "output/display_driver.h"
#include "output/oled.h"
#include "output/pcf8574_bus.h"
#include "platform/clock.h"
#include "platform/i2c_bus.h"
#include "platform/prompts.h"

namespace pixelune {

struct OledSetup {
  OledController controller = OledController::kSsd1306;
  int height = 64;
  bool rotated = false;  // mounted upside down
};

// The slider's 0 to 15 on the controller's 0 to 255.
inline std::uint8_t OledContrastByte(int level) {
  return static_cast<std::uint8_t>(std::clamp(level, 0, 15) * 17);
}

// The set-up the settings choose; a height other than 32 is 64.
inline OledSetup OledSetupOf(const LcdSettings& s) {
  return {.controller = s.oled_controleur == 1 ? OledController::kSh1106 : OledController::kSsd1306,
          .height = s.oled_hauteur == 32 ? 32 : 64,
          .rotated = s.oled_rotation == 1};
}

class OledDisplay : public DisplayDriver {
 public:
  OledDisplay(I2cBus& i2c, Clock& clock, Prompts& prompts, const LcdSettings& settings,
              const OledSetup& setup);

  void Open(OpenKind kind) override;
  void Close() override { link_.Disconnect(); }
  void Reset() override;
  void WriteFrame(const DisplayFrame& frame) override;
  void SetContrast(int level) override;
  void SetBacklight(int level) override;
  bool ControlsAsBlanks() const override { return true; }
  void ToShown(int line, std::span<char> text) const override;

  I2cLink::Link State() const { return link_.State(); }

 private:
  void Initialise();
  // The controller's set-up, display on or off as the backlight wants it last.
  std::vector<std::uint8_t> SetupCommands(bool withDisplayOff) const;
  void Commands(std::vector<std::uint8_t> commands);
  void WriteAll(const OledPixels& target);
  void WriteRun(int page, int first, int last, const OledPixels& target);
  void WriteChanges(const OledPixels& target);
  int Pages() const { return OledHeight(setup_.height) / 8; }

  Clock& clock_;
  const LcdSettings& settings_;
  const OledSetup& setup_;
  I2cLink link_;
  int contrast_ = -1;   // slider level; -1: the settings' until the slider moves
  int backlight_ = -1;  // likewise
  bool whole_ = true;
  bool lit_ = false;    // AF sent since the set-up
  bool setUp_ = false;  // the whole set-up sent since the last whole write
  std::int64_t refreshedNs_ = 0;
  int nextPage_ = 0;                  // the page the next periodic rewrite sends
  std::array<std::string, 4> lines_;  // what each line shows
  OledPixels shadow_{};
};

}  // namespace pixelune
