/*
 * Packs the display's lines into one expander byte for a given wiring and unpacks them with the
 * same rules. The module side decodes a byte stream this way and latches a nibble on each falling
 * E outside reads.
 */
#include "output/pcf8574.h"

#include <cstdio>

namespace pixelune {

std::string I2cAddressText(int address) {
  char buf[8];
  // The mask keeps seven bits, so 0xA7 gives "0x27" and the text always fits the buffer.
  std::snprintf(buf, sizeof buf, "0x%02X", static_cast<unsigned>(address) & 0x7F);
  return buf;
}

const Pcf8574Wiring& Pcf8574WiringAt(int index) {
  return kPcf8574Wirings[index == 1 ? 1 : 0];
}

std::uint8_t Pcf8574Encode(const Pcf8574Wiring& w, bool inverted, const Pcf8574Lines& lines) {
  std::uint8_t b = 0;
  if (lines.rs) b |= w.rs;
  if (lines.rw) b |= w.rw;
  if (lines.e) b |= w.e;
  // Inversion flips the polarity: active high and inverted, a lit backlight leaves its bit clear
  // and an unlit one sets it.
  const bool highLights = w.backlightActiveHigh != inverted;
  if (lines.backlight == highLights) b |= w.backlight;
  for (int i = 0; i < 4; ++i)
    if (lines.nibble & (1 << i)) b |= w.data[static_cast<std::size_t>(i)];
  return b;
}

Pcf8574Lines Pcf8574Decode(const Pcf8574Wiring& w, bool inverted, std::uint8_t byte) {
  Pcf8574Lines lines;
  lines.rs = (byte & w.rs) != 0;
  lines.rw = (byte & w.rw) != 0;
  lines.e = (byte & w.e) != 0;
  const bool highLights = w.backlightActiveHigh != inverted;
  lines.backlight = ((byte & w.backlight) != 0) == highLights;
  for (int i = 0; i < 4; ++i)
    if (byte & w.data[static_cast<std::size_t>(i)])
      lines.nibble |= static_cast<std::uint8_t>(1 << i);
  return lines;
}

void Pcf8574Module::Feed(std::string_view bytes) {
  for (char c : bytes) {
    const Pcf8574Lines next = Pcf8574Decode(wiring_, inverted_, static_cast<std::uint8_t>(c));
    // The module takes D7-D4 as E falls, from the lines as they stood while E was high.
    if (lines_.e && !next.e && !lines_.rw)
      module_.Latch(lines_.rs, static_cast<std::uint8_t>(lines_.nibble << 4));
    // Kept across calls, so an E pulse split between two feeds still latches.
    lines_ = next;
  }
}

}  // namespace pixelune
