#include "output/big_digits.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "lcdproc/screens.h"
#include "output/hd44780_charset.h"

namespace pixelune {
namespace {

// The digit as the module lights it: one string of pixels per pixel row.
std::vector<std::string> Pixels(const BigDigit& d, int lines) {
  std::vector<std::string> out(static_cast<std::size_t>(lines * 8));
  for (int l = 0; l < lines; ++l)
    for (char piece : d.pieces[static_cast<std::size_t>(l)]) {
      const GlyphRows rows = PieceRows(static_cast<std::uint8_t>(piece));
      for (int r = 0; r < 8; ++r)
        for (int bit = 4; bit >= 0; --bit)
          out[static_cast<std::size_t>(l * 8 + r)] +=
              (rows[static_cast<std::size_t>(r)] >> bit) & 1 ? '#' : '.';
    }
  return out;
}

TEST(BigDigits, EveryCharacterHasItsOwnPictureAndPlainForm) {
  const std::string all = "0123456789:.";
  for (const int lines : {2, 4}) {
    SCOPED_TRACE(lines);
    std::set<std::vector<std::string>> pictures;
    std::set<std::array<std::string, 4>> plain;
    std::set<std::uint8_t> used;
    for (const char c : all) {
      SCOPED_TRACE(c);
      const BigDigit d = BigDigitOf(c, lines);
      EXPECT_EQ(d.width, c == ':' || c == '.' ? 1 : 3);
      for (int l = 0; l < 4; ++l) {
        const auto k = static_cast<std::size_t>(l);
        const std::size_t want = l < lines ? static_cast<std::size_t>(d.width) : 0;
        EXPECT_EQ(d.text[k].size(), want);
        EXPECT_EQ(d.pieces[k].size(), want);
        for (char p : d.pieces[k]) used.insert(static_cast<std::uint8_t>(p));
      }
      EXPECT_TRUE(pictures.insert(Pixels(d, lines)).second) << "looks like another";
      EXPECT_TRUE(plain.insert(d.text).second) << "plain form like another";
    }
    used.erase(kNoPiece);
    // A clock's pictures all fit the module's eight, with room for a bar beside.
    EXPECT_LE(used.size(), 6u);
  }
  EXPECT_EQ(BigDigitOf('a', 4).width, 0);
  EXPECT_EQ(BigDigitOf('5', 1).width, 0);
}

TEST(BigDigits, ThePlainFormIsLcddsTextDriversOnFourLines) {
  const BigDigit d = BigDigitOf('4', 4);
  EXPECT_EQ(d.text, (std::array<std::string, 4>{"   ", "|_|", "  |", "   "}));
}

// A client's clock on the module: every piece cell shows the slot holding its picture.
TEST(BigDigits, AClockTakesSlotsOnTwoAndFourLines) {
  for (const int lines : {2, 4}) {
    SCOPED_TRACE(lines);
    lcdproc::Screen screen;
    screen.heartbeat = false;
    int x = 1;
    for (const int digit : {1, 2, 10, 5, 8}) {
      lcdproc::Widget w;
      w.id = std::to_string(x);
      w.type = lcdproc::WidgetType::kNum;
      w.left = x;
      w.length = digit;
      screen.widgets.push_back(w);
      x += digit == 10 ? 1 : 3;
    }
    const lcdproc::Canvas canvas{.columns = 16, .lines = lines};
    std::vector<std::string> pieces;
    const auto text = lcdproc::Draw(screen, canvas, 0, pieces);
    RomTranslator t;
    t.Translate(CharacterRom::kA00, text, pieces);
    for (std::size_t l = 0; l < text.size(); ++l)
      for (std::size_t j = 0; j < text[l].size(); ++j) {
        const auto piece = static_cast<std::uint8_t>(pieces[l][j]);
        const auto code = static_cast<std::uint8_t>(t.Codes(static_cast<int>(l))[j]);
        if (piece == kNoPiece) {
          EXPECT_GE(code, 0x20) << l << "," << j;
          continue;
        }
        ASSERT_LT(code, 8) << l << "," << j;
        EXPECT_EQ(*t.Slots().RowsIn(code), PieceRows(piece)) << l << "," << j;
      }
    // The colon is one cell wide, so the five there begins in the eighth column.
    EXPECT_EQ(BigDigitOf('5', lines).pieces[0], pieces[0].substr(7, 3));
  }
}

// A client's 37-pixel bar is seven cells and two pixels; its text stays the plain bar.
TEST(BigDigits, AClientsBarIsDrawnToThePixelAcross) {
  lcdproc::Screen screen;
  screen.heartbeat = false;
  lcdproc::Widget w;
  w.type = lcdproc::WidgetType::kHbar;
  w.left = 2;
  w.length = 37;
  screen.widgets.push_back(w);
  std::vector<std::string> pieces;
  const auto text = lcdproc::Draw(screen, lcdproc::Canvas{.columns = 16, .lines = 2}, 0, pieces);
  EXPECT_EQ(text[0], " ####### " + std::string(7, ' '));
  EXPECT_EQ(pieces[0], std::string(1, '\0') + std::string(7, static_cast<char>(kBarColumns5)) +
                           static_cast<char>(2) + std::string(7, '\0'));
}

// Two digits, a colon, a point and three bar pieces want nine pictures: the one shown least falls
// back to its plain form, the same one on every frame.
TEST(BigDigits, NinePicturesFallBackTheSameEveryTime) {
  std::vector<std::string> text(2), pieces(2);
  for (const char c : std::string("80")) {
    const BigDigit d = BigDigitOf(c, 2);
    for (std::size_t l = 0; l < 2; ++l) {
      text[l] += d.text[l];
      pieces[l] += d.pieces[l];
    }
  }
  const BigDigit colon = BigDigitOf(':', 2);
  const BigDigit dot = BigDigitOf('.', 2);
  text[0] += colon.text[0] + dot.text[0] + "###";
  pieces[0] += colon.pieces[0] + dot.pieces[0];
  for (std::uint8_t p = kBarColumns1; p <= 3; ++p) pieces[0] += static_cast<char>(p);
  text[1] += colon.text[1] + dot.text[1] + "   ";
  pieces[1] += colon.pieces[1] + dot.pieces[1] + std::string(3, '\0');
  RomTranslator t;
  std::vector<std::string> first;
  for (int frame = 0; frame < 4; ++frame) {
    t.Translate(CharacterRom::kA00, text, pieces);
    std::vector<std::string> codes{t.Codes(0), t.Codes(1)};
    if (frame == 0) first = codes;
    EXPECT_EQ(codes, first) << frame;
  }
  int plain = 0;
  for (std::size_t l = 0; l < 2; ++l)
    for (std::size_t j = 0; j < text[l].size(); ++j)
      if (pieces[l][j] != '\0' && static_cast<std::uint8_t>(first[l][j]) >= 8) {
        ++plain;
        EXPECT_EQ(first[l][j], text[l][j]);  // the A00 ROM draws ASCII as itself
      }
  EXPECT_EQ(plain, 1);
}

}  // namespace
}  // namespace pixelune
