#pragma once
// A character display's glass, dot for dot: 5 x 8 dots a cell, each cell drawn with the
// module's font or, where the display shows one, its user-defined character. The window's
// preview draws it, and the tests hold it against the virtual module's memory.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "output/hd44780_charset.h"

namespace pixelune {

class DisplayDriver;
class Hd44780Emulator;

struct CellPixels {
  int columns = 0;
  int lines = 0;
  std::vector<GlyphRows> cells;  // line by line, each row from the top, bit 4 leftmost

  const GlyphRows& At(int line, int column) const {
    return cells[static_cast<std::size_t>(line * columns + column)];
  }
  bool Lit(int line, int column, int row, int dot) const {
    return (At(line, column)[static_cast<std::size_t>(row)] >> (4 - dot) & 1) != 0;
  }
  bool operator==(const CellPixels&) const = default;
};

// The module's font for a Windows-1252 character: its ROM's glyph, the glyph table's for a
// letter the ROM lacks, else its stand-in's.
GlyphRows CharacterRows(std::uint8_t c);

// The glass of a `columns` x `lines` display showing these lines (Windows-1252, as the
// display shows them; a missing cell is blank), with the pictures its driver drew from user
// characters in place of their cells. A null driver draws text alone.
CellPixels ShownPixels(std::span<const std::string_view> lines, int columns, int count,
                       const DisplayDriver* driver);

// The glass of a virtual HD44780 with this ROM: each code of its screen as the ROM draws it,
// a user-defined one (codes below 0x10) from its CGRAM.
CellPixels ModulePixels(const Hd44780Emulator& module, int columns, int lines, CharacterRom rom);

// The block or line character (UTF-8) that looks most like a user-defined character, for a
// terminal, which cannot draw its dots: a bar cell as the block of its width or height.
std::string_view ClosestBlock(const GlyphRows& rows);

// The cells that show user-defined characters, for a status line a test can read exactly
// beside the slots' rows: "cellules 1=.....5555553...." for each line that has one, the
// slot of each such cell, '.' for the others; empty when none shows one.
std::string UserCellsStatus(const Hd44780Emulator& module, int columns, int lines);

}  // namespace pixelune
