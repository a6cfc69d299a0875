#pragma once
// The Zarvik and Crystalfontz modules: one driver over the serial channel, with a small row of
// what differs between the controllers.
//
// The protocol cannot address a cell, so a frame that differs goes out whole; a frame equal to
// the last one sent stays home, except once every kFullRefreshNs. A frame always goes out
// whole after the port opens or comes back, after the controller's set-up bytes and the saved
// contrast and backlight.
#include <cstdint>
#include <span>
#include <vector>

#include "common/lcd_settings.h"
#include "output/display_driver.h"
#include "output/serial_channel.h"
#include "output/serial_wire.h"
#include "platform/clock.h"

namespace pixelune {

class SerialDisplay : public DisplayDriver {
 public:
  SerialDisplay(const SerialController& controller, SerialChannel& channel, const LcdSettings& s,
                Clock& clock)
      : controller_(controller), channel_(channel), settings_(s), clock_(clock) {}

  void Open(OpenKind kind) override;
  void Close() override;
  void Reset() override;
  void WriteFrame(const DisplayFrame& frame) override;
  void SetContrast(int level) override;
  void SetBacklight(int level) override;
  bool ControlsAsBlanks() const override { return true; }
  std::int64_t NextFrameDueNs(std::int64_t nowNs) const override;

 private:
  void SendSetUp();
  void SendLevels();

  const SerialController& controller_;
  SerialChannel& channel_;
  const LcdSettings& settings_;
  Clock& clock_;
  std::uint64_t opens_ = 0;  // the channel's count of openings this driver has followed
  bool whole_ = true;        // the next frame goes out whatever it holds
  std::vector<std::uint8_t> bytes_;
  std::vector<std::uint8_t> sent_;  // the last frame handed to the channel
  std::int64_t sentNs_ = 0;
  std::int64_t checkedNs_ = 0;  // when the tick last looked at the link
};

}  // namespace pixelune
