/*
 * Draws a character display as dots in two ways that end in the same CellPixels, so the results
 * can be compared. ShownPixels starts from the text and the pictures the driver reports;
 * ModulePixels starts from the codes and the CGRAM of the virtual module. Both take font
 * characters from CharacterRows. ClosestBlock and UserCellsStatus put user-defined cells into text
 * instead, one by comparing dots with a table of block characters, the other by listing slot
 * numbers.
 */
#include "output/cell_pixels.h"

#include <array>
#include <bit>

#include "output/display_driver.h"
#include "output/hd44780_emulator.h"
#include "output/oled.h"

namespace pixelune {

GlyphRows CharacterRows(std::uint8_t c) {
  // The OLED draws its text with the module's own font: one table for both. Looked up once
  // per code, since the preview asks for every cell on every tick.
  static const std::array<GlyphRows, 256> kRows = [] {
    std::array<GlyphRows, 256> rows{};
    for (std::size_t i = 0; i < rows.size(); ++i)
      rows[i] = OledGlyphRows(static_cast<std::uint8_t>(i));
    return rows;
  }();
  return kRows[c];
}

CellPixels ShownPixels(std::span<const std::string_view> lines, int columns, int count,
                       const DisplayDriver* driver) {
  // A negative size counts as zero, so the product cast below cannot become a huge reservation.
  CellPixels px{.columns = std::max(columns, 0), .lines = std::max(count, 0), .cells = {}};
  px.cells.reserve(static_cast<std::size_t>(px.columns * px.lines));
  for (int l = 0; l < px.lines; ++l) {
    const std::string_view text =
        static_cast<std::size_t>(l) < lines.size() ? lines[static_cast<std::size_t>(l)] : "";
    for (int c = 0; c < px.columns; ++c) {
      const GlyphRows* picture = driver ? driver->ShownPicture(l, c) : nullptr;
      const auto at = static_cast<std::size_t>(c);
      // The driver's picture comes first, since it replaces the text of its cell; the length test
      // keeps a short line from being read past its end.
      px.cells.push_back(picture            ? *picture
                         : at < text.size() ? CharacterRows(static_cast<std::uint8_t>(text[at]))
                                            : CharacterRows(' '));
    }
  }
  return px;
}

// The sizes are not clamped as in ShownPixels, and the screen is indexed directly: Screen must
// give at least `lines` strings of `columns` codes.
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
        // Codes 8 to 15 repeat slots 0 to 7: 0x0A & 7 is 2, whose rows start at CGRAM byte 16.
        const std::size_t slot = code & 7u;
        std::copy_n(cgram.begin() + static_cast<std::ptrdiff_t>(slot * 8), 8, rows.begin());
        // Only five bits of a row are dots; the others would make two equal pictures compare as
        // different.
        for (std::uint8_t& r : rows) r &= 0x1F;
      } else {
        rows = CharacterRows(RomCharacter(rom, code, cgram));
      }
      px.cells.push_back(rows);
    }
  return px;
}

namespace {

struct Block {
  std::string_view text;
  GlyphRows rows;
};

// Lights n columns from the left: for n = 2, 0x1F << 3 is 0xF8 and the mask leaves 0x18, dots
// 11000.
constexpr GlyphRows Columns(int n) {
  const auto row = static_cast<std::uint8_t>((0x1F << (5 - n)) & 0x1F);
  return {row, row, row, row, row, row, row, row};
}
constexpr GlyphRows Lower(int n) {
  GlyphRows rows{};
  for (int r = 8 - n; r < 8; ++r) rows[static_cast<std::size_t>(r)] = 0x1F;
  return rows;
}
constexpr GlyphRows Upper(int n) {
  GlyphRows rows{};
  for (int r = 0; r < n; ++r) rows[static_cast<std::size_t>(r)] = 0x1F;
  return rows;
}

// Each candidate with the dots it stands for; the first of two equally close wins.
constexpr Block kBlocks[] = {
    {" ", {}},
    {"\u2588", Columns(5)},  // full block
    {"\u258E", Columns(1)},  // left blocks, a fifth of the cell to the nearest eighth
    {"\u258D", Columns(2)},
    {"\u258B", Columns(3)},
    {"\u258A", Columns(4)},
    {"\u2590", {0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03}},  // right half
    {"\u2581", Lower(1)},  // lower blocks, in eighths as the cell's rows
    {"\u2582", Lower(2)},
    {"\u2583", Lower(3)},
    {"\u2584", Lower(4)},
    {"\u2585", Lower(5)},
    {"\u2586", Lower(6)},
    {"\u2587", Lower(7)},
    {"\u2580", Upper(4)},
    {"\u2594", Upper(2)},
    {"\u2550", {0x1F, 0x1F, 0, 0, 0, 0, 0x1F, 0x1F}},
    {"\u00B7", {0, 0, 0, 0x0E, 0x0E, 0, 0, 0}},
    {".", {0, 0, 0, 0, 0, 0, 0x0E, 0x0E}},
};

// Counts the dots that differ, from 0 for the same picture to 40 for its negative.
int Distance(const GlyphRows& a, const GlyphRows& b) {
  int n = 0;
  for (std::size_t r = 0; r < 8; ++r)
    n += std::popcount(static_cast<unsigned>((a[r] ^ b[r]) & 0x1F));
  return n;
}

}  // namespace

// A full bar cell whose bottom row is dark lies 5 dots from the full block, 10 from the
// seven-eighths block and 35 from the blank, so it shows as the full block.
std::string_view ClosestBlock(const GlyphRows& rows) {
  const Block* best = &kBlocks[0];
  int bestDistance = Distance(rows, best->rows);
  for (const Block& b : kBlocks) {
    const int d = Distance(rows, b.rows);
    if (d < bestDistance) {
      best = &b;
      bestDistance = d;
    }
  }
  return best->text;
}

std::string UserCellsStatus(const Hd44780Emulator& module, int columns, int lines) {
  std::string out;
  const std::vector<std::string> codes = module.Screen(columns, lines);
  for (int l = 0; l < lines; ++l) {
    const std::string& line = codes[static_cast<std::size_t>(l)];
    std::string cells(line.size(), '.');
    bool any = false;
    for (std::size_t c = 0; c < line.size(); ++c)
      if (static_cast<std::uint8_t>(line[c]) < 0x10) {
        cells[c] = static_cast<char>('0' + (line[c] & 7));
        any = true;
      }
    if (!any) continue;
    if (!out.empty()) out += ' ';
    // Only the first line reported finds `out` still empty, so the word appears once; for later
    // lines the space just added has made it non-empty.
    out += (out.empty() ? "cellules " : "") + std::to_string(l + 1) + "=" + cells;
  }
  return out;
}

}  // namespace pixelune
