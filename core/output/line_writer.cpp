#include "output/line_writer.h"

#include <cstdint>

namespace pixelune {

void LineWriter::WriteLine(std::string_view text) {
  if (settings_.TypeLCD == kHd44780) {
    // Below 0x20 lie the module's user-defined characters: they go out as they are.
    preview_ += text;
    parallel_.ParallelCursorOff();
    parallel_.ParallelWriteText(text);
    return;
  }
  // On the serial types a byte below 0x20 is a control (0x0C starts a line): a form feed
  // pasted into a template would push every line down. It goes out, and shows, as a blank.
  // Each character as 0x1E 0x01 ch, then the bare pair closes the line; the line is sent
  // whole.
  bytes_.resize(text.size() * 3 + 2);
  std::uint8_t* out = bytes_.data();
  for (char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    const std::uint8_t shown = byte < 0x20 ? std::uint8_t{' '} : byte;
    preview_ += static_cast<char>(shown);
    *out++ = 0x1E;
    *out++ = 0x01;
    *out++ = shown;
  }
  *out++ = 0x1E;
  *out = 0x01;
  serial_.SerialSend(bytes_.data(), bytes_.size());
}

}  // namespace pixelune
