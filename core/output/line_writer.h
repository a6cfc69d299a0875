#pragma once
// The one way a finished display line leaves the system: the preview, then the controller.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/lcd_settings.h"
#include "output/hd44780.h"
#include "output/serial_channel.h"

namespace pixelune {

class LineWriter {
 public:
  LineWriter(const LcdSettings& s, SerialChannel& serial, Hd44780Driver& parallel)
      : settings_(s), serial_(serial), parallel_(parallel) {}

  void WriteLine(std::string_view text);

  // The preview caption (Windows-1252, lines joined by CR LF).
  const std::string& Preview() const { return preview_; }
  void ClearPreview() { preview_.clear(); }
  void AppendPreview(std::string_view text) { preview_ += text; }

  SerialChannel& Serial() { return serial_; }
  Hd44780Driver& Parallel() { return parallel_; }

 private:
  const LcdSettings& settings_;
  SerialChannel& serial_;
  Hd44780Driver& parallel_;
  std::string preview_;
  std::vector<std::uint8_t> bytes_;  // one serial line, reused from tick to tick
};

}  // namespace pixelune
