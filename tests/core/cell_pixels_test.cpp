// The glass of a character display, dot for dot, and its pictures as a terminal draws them.
#include "output/cell_pixels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pixelune {
namespace {

TEST(ClosestBlock, EachPictureGetsTheBlockMostLikeIt) {
  const struct {
    std::uint8_t piece;
    const char* block;
  } cases[] = {
      {kNoPiece, " "},
      {kBarColumns1, "\u258E"},
      {2, "\u258D"},
      {3, "\u258B"},
      {4, "\u258A"},
      {kBarColumns5, "\u2588"},
      {kDigitFull, "\u2588"},
      {kDigitUpper, "\u2580"},
      {kDigitLower, "\u2584"},
      {kDigitTop, "\u2594"},
      {kDigitBottom, "\u2582"},
      {kDigitTopBottom, "\u2550"},
      {kDigitDot, "\u00B7"},
      {kDigitDotLow, "."},
  };
  for (const auto& c : cases) EXPECT_EQ(ClosestBlock(PieceRows(c.piece)), c.block) << int(c.piece);
  // A vertical bar as its eighths, lit from the bottom row up.
  for (int n = 1; n <= 7; ++n) {
    GlyphRows rows{};
    for (int r = 8 - n; r < 8; ++r) rows[static_cast<std::size_t>(r)] = 0x1F;
    const std::string eighth = {'\xE2', '\x96', static_cast<char>(0x80 + n)};
    EXPECT_EQ(ClosestBlock(rows), eighth) << n;
  }
  // A picture like none: the nearest still, and the same every time.
  const GlyphRows odd = {0x11, 0x0A, 0x04, 0x0A, 0x11, 0, 0, 0};
  EXPECT_EQ(ClosestBlock(odd), ClosestBlock(odd));
}

TEST(ShownPixels, TextCellsTakeTheFontAndMissingCellsAreBlank) {
  const std::vector<std::string_view> lines = {"A\xE9", ""};
  const CellPixels px = ShownPixels(lines, 3, 2, nullptr);
  ASSERT_EQ(px.cells.size(), 6u);
  EXPECT_EQ(px.At(0, 0), CharacterRows('A'));
  // The letter the ROM lacks is drawn as its glyph, as the module's slot would hold it.
  ASSERT_TRUE(FindGlyph(0xE9));
  EXPECT_EQ(px.At(0, 1), FindGlyph(0xE9)->rows);
  for (int i : {2, 3, 4, 5}) EXPECT_EQ(px.cells[static_cast<std::size_t>(i)], GlyphRows{});
  EXPECT_TRUE(px.Lit(0, 0, 0, 2));  // the apex of the A
  EXPECT_FALSE(px.Lit(0, 0, 0, 0));
}

}  // namespace
}  // namespace pixelune
