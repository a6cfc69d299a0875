// The OLED controller's decoder against any transfers: memory stays in bounds, the text read
// back keeps the layout's size, and whatever came before, a complete set-up and whole-screen
// write leaves the lines it drew. The first byte: bit 0 the controller, bit 1 the height, bits
// 2 on seed the cuts into transfers.
#include <string_view>

#include "fuzz_check.h"
#include "output/oled.h"

using namespace pixelune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  const std::uint8_t shape = in.Byte();
  const auto controller = (shape & 1) ? OledController::kSh1106 : OledController::kSsd1306;
  const int height = (shape & 2) ? 32 : 64;
  const std::string stream = in.Rest();

  OledModule m(controller, height);
  std::size_t at = 0;
  for (std::size_t n : fuzz::PieceSizes(stream.size(), static_cast<std::uint8_t>(shape >> 2))) {
    m.Feed({reinterpret_cast<const std::uint8_t*>(stream.data()) + at, n});
    at += n;
  }
  const OledLayout layout = OledLayoutFor(height, 4, 20);
  const auto text = m.Text(layout);
  FUZZ_CHECK(text.size() == 4);
  for (const auto& line : text) FUZZ_CHECK(line.size() == 20);

  // Six no-ops take the arguments of a command left unfinished (six at most).
  m.Feed(std::vector<std::uint8_t>{oled::kControlCommands, 0xE3, 0xE3, 0xE3, 0xE3, 0xE3, 0xE3});
  m.Feed(std::vector<std::uint8_t>{oled::kControlCommands, oled::kSegmentsDown, oled::kComDown,
                                   oled::kDisplayOn});
  const std::string_view lines[] = {"Pixelune", "\xE9t\xE9 12:34", "", "~\\ fin"};
  const OledPixels px = OledRender(layout, lines);
  const int first = OledFirstShown(controller);
  for (int page = 0; page < height / 8; ++page) {
    m.Feed(std::vector<std::uint8_t>{
        oled::kControlCommands, static_cast<std::uint8_t>(oled::kPageStart | page),
        static_cast<std::uint8_t>(first & 0x0F), static_cast<std::uint8_t>(0x10 | (first >> 4))});
    // An SSD1306 left in another addressing mode goes back to pages first.
    if (controller == OledController::kSsd1306)
      m.Feed(std::vector<std::uint8_t>{oled::kControlCommands, oled::kAddressingMode,
                                       oled::kPageMode});
    std::vector<std::uint8_t> row{oled::kControlData};
    row.insert(row.end(), px.begin() + page * kOledWidth, px.begin() + (page + 1) * kOledWidth);
    m.Feed(row);
  }
  const auto after = m.Text(layout);
  for (int i = 0; i < 4; ++i)
    FUZZ_CHECK(after[static_cast<std::size_t>(i)].substr(0, lines[i].size()) == lines[i]);
  return 0;
}
