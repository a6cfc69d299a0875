#pragma once
// Big digits three cells wide, over two lines or four: their cells as user-defined pieces,
// and beneath each piece its plain form, the ASCII digits LCDd's text driver draws, shown on
// displays without user characters and where a piece finds no slot.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pixelune {

struct BigDigit {
  int width = 0;  // cells: 3 for a digit, 1 for ':' and '.', 0 for a character it has none of
  // One entry per line from the top (2 or 4 used), each `width` cells long.
  std::array<std::string, 4> text;
  std::array<std::string, 4> pieces;  // GlyphPiece codes
};

// The big form of '0' to '9', ':' and '.' over `lines` lines (4 when 4 or more, else 2);
// width 0 for any other character and for fewer than 2 lines.
BigDigit BigDigitOf(char c, int lines);

// A text drawn in big digits over `lines` lines (4 when 4 or more, else 2) of `columns` cells,
// from the left: each digit three cells, ':' and '.' one, a blank one; any other character
// is left out. Cut at the right edge and padded with blanks; text holds the plain forms and
// pieces the GlyphPiece codes, one entry per line.
void DrawBigText(std::string_view in, int lines, int columns, std::array<std::string, 4>& text,
                 std::array<std::string, 4>& pieces);

}  // namespace pixelune
