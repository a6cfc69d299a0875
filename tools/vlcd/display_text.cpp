/*
 * Turns display content held as Windows-1252 bytes into UTF-8 for the terminal. The module view
 * takes the emulator's screen twice, as raw codes and through the character ROM: codes for
 * user-defined characters are drawn from their CGRAM rows, and the others go through the byte
 * converter.
 */
#include "common/cp1252.h"
#include "output/cell_pixels.h"
#include "vlcd.h"

namespace pixelune::vlcd {

std::string DisplayText(const std::string& cp1252) {
  std::string out;
  for (unsigned char b : cp1252) {
    if (b < 0x20) {
      // U+2400..U+241F, the symbols for the C0 controls
      out += "\xE2\x90";
      // Byte 0x0A gives a last byte of 0x8A, which completes U+240A.
      out += static_cast<char>(0x80 + b);
    } else if (b == 0x7F) {
      out += "\xE2\x90\xA1";
    } else if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) {
      out += "\xEF\xBF\xBD";  // no character in Windows-1252
    } else {
      out += Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(&b), 1));
    }
  }
  return out;
}

std::vector<std::string> ModuleTerminalLines(const Hd44780Emulator& module, int columns, int lines,
                                             CharacterRom rom) {
  const std::vector<std::string> codes = module.Screen(columns, lines);
  const std::vector<std::string> text = module.Screen(columns, lines, rom);
  std::vector<std::string> out;
  for (std::size_t l = 0; l < codes.size(); ++l) {
    std::string line;
    for (std::size_t c = 0; c < codes[l].size(); ++c) {
      const auto code = static_cast<std::uint8_t>(codes[l][c]);
      if (code >= 0x10) {
        line += DisplayText(std::string(1, text[l][c]));
        continue;
      }
      // Codes 0x08 to 0x0F repeat cells 0 to 7: code 0x0A is cell 2, CGRAM bytes 16 to 23. The low
      // five bits are the dots.
      GlyphRows rows{};
      for (std::size_t r = 0; r < 8; ++r)
        rows[r] = static_cast<std::uint8_t>(module.Cgram()[(code & 7u) * 8u + r] & 0x1F);
      // Zero means no letter matches, so a block character stands in.
      const std::uint8_t letter = LetterOfGlyph(rows);
      line += letter ? DisplayText(std::string(1, static_cast<char>(letter)))
                     : std::string(ClosestBlock(rows));
    }
    out.push_back(std::move(line));
  }
  return out;
}

std::string ModuleCellsStatus(const Hd44780Emulator& module, int columns, int lines) {
  const std::string cells = UserCellsStatus(module, columns, lines);
  return cells.empty() ? std::string() : "  " + cells;
}

}  // namespace pixelune::vlcd
