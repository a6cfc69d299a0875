#include "output/line_writer.h"

#include <cstdint>

namespace pixelune {

void LineWriter::WriteLine(std::string_view text) {
  preview_ += text;
  if (settings_.TypeLCD == kHd44780) {
    parallel_.ParallelCursorOff();
    parallel_.ParallelWriteText(text);
    return;
  }
  // Each character as 0x1E 0x01 ch, then the bare pair closes the line.
  std::uint8_t group[3] = {0x1E, 0x01, 0};
  for (char c : text) {
    group[2] = static_cast<std::uint8_t>(c);
    serial_.SerialSend(group, 3);
  }
  serial_.SerialSend(group, 2);
}

}  // namespace pixelune
