#include "output/cell_pixels.h"

#include "output/display_driver.h"
#include "output/hd44780_emulator.h"
#include "output/oled.h"

namespace pixelune {

GlyphRows CharacterRows(std::uint8_t c) {
  // The OLED draws its text with the module's own font: one table for both.
  return OledGlyphRows(c);
}

CellPixels ShownPixels(std::span<const std::string_view> lines, int columns, int count,
                       const DisplayDriver* driver) {
  CellPixels px{.columns = std::max(columns, 0), .lines = std::max(count, 0), .cells = {}};
  px.cells.reserve(static_cast<std::size_t>(px.columns * px.lines));
  for (int l = 0; l < px.lines; ++l) {
    const std::string_view text =
        static_cast<std::size_t>(l) < lines.size() ? lines[static_cast<std::size_t>(l)] : "";
    for (int c = 0; c < px.columns; ++c) {
      const GlyphRows* picture = driver ? driver->ShownPicture(l, c) : nullptr;
      const auto at = static_cast<std::size_t>(c);
      px.cells.push_back(picture            ? *picture
                         : at < text.size() ? CharacterRows(static_cast<std::uint8_t>(text[at]))
                                            : CharacterRows(' '));
    }
  }
  return px;
}

CellPixels ModulePixels(const Hd44780Emulator& module, int columns, int lines, CharacterRom rom) {
  CellPixels px{.columns = columns, .lines = lines, .cells = {}};
  const std::vector<std::string> codes = module.Screen(columns, lines);
  const auto& cgram = module.Cgram();
  for (int l = 0; l < lines; ++l)
    for (int c = 0; c < columns; ++c) {
      const auto code = static_cast<std::uint8_t>(
          codes[static_cast<std::size_t>(l)][static_cast<std::size_t>(c)]);
      GlyphRows rows{};
      if (code < 0x10) {
        const std::size_t slot = code & 7u;
        std::copy_n(cgram.begin() + static_cast<std::ptrdiff_t>(slot * 8), 8, rows.begin());
        for (std::uint8_t& r : rows) r &= 0x1F;
      } else {
        rows = CharacterRows(RomCharacter(rom, code, cgram));
      }
      px.cells.push_back(rows);
    }
  return px;
}

}  // namespace pixelune
