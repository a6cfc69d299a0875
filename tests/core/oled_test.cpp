// The OLED's wire and font: where the text cells go at each height, the glyphs drawn, and the
// controller's decoding of command and data transfers (both controllers, the SH1106 offset,
// the SSD1306's windows, control bytes, rotation).
#include "output/oled.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "output/hd44780_charset.h"

namespace pixelune {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(OledLayout, ScaleAndPlacementForEachHeightAndSize) {
  struct Case {
    int height, lines, columns;
    int scale, left;
  };
  const Case cases[] = {
      {64, 4, 20, 2, 4}, {64, 2, 16, 4, 16}, {64, 2, 20, 4, 4},  {64, 1, 16, 4, 16},
      {32, 4, 20, 1, 4}, {32, 2, 16, 2, 16}, {32, 4, 16, 1, 16},
  };
  for (const Case& c : cases) {
    const OledLayout l = OledLayoutFor(c.height, c.lines, c.columns);
    EXPECT_EQ(l.scale, c.scale) << c.height << " " << c.lines;
    EXPECT_EQ(l.left, c.left) << c.columns;
    // The lines fill the panel's height at most, the cells its width.
    EXPECT_LE(c.lines * l.scale * 8, c.height);
    EXPECT_LE(l.left * 2 + c.columns * kOledCellWidth, kOledWidth);
  }
}

TEST(OledFont, ModuleGlyphsForAccentsAndTheRomsOwnShapes) {
  // The accented letters come from the module's glyph table, the backslash too (the A00 ROM
  // has a yen there); a letter with neither draws its stand-in.
  EXPECT_EQ(OledGlyphRows(0xE9), FindGlyph(0xE9)->rows);
  EXPECT_EQ(OledGlyphRows('\\'), FindGlyph('\\')->rows);
  EXPECT_NE(OledGlyphRows('\\'), OledGlyphRows(0xA5));
  for (int c = 0x80; c <= 0xFF; ++c) {
    const auto b = static_cast<std::uint8_t>(c);
    if (!FindGlyph(b) && RomCode(CharacterRom::kA00, b) < 0) {
      EXPECT_EQ(OledGlyphRows(b), OledGlyphRows(StandIn(CharacterRom::kA00, b))) << std::hex << c;
    }
  }
  EXPECT_EQ(OledGlyphRows(0x01), OledGlyphRows(' '));
  // Every letter and digit draws a glyph of its own among ASCII.
  for (int a = 0x21; a < 0x7F; ++a)
    for (int b = a + 1; b < 0x7F; ++b)
      EXPECT_NE(OledGlyphRows(static_cast<std::uint8_t>(a)),
                OledGlyphRows(static_cast<std::uint8_t>(b)))
          << std::hex << a << " " << b;
}

TEST(OledRender, GlyphColumnsAtEachScale) {
  // "A" is 0E 11 11 11 1F 11 11: its left column lit on rows 1 to 6, the middle ones on 0
  // and 4. Doubled, rows 0 to 3 fill the first page and 4 to 7 the second.
  struct Case {
    int height, lines;
    std::vector<std::pair<int, Bytes>> pages;  // page, the five glyph columns
  };
  const Case cases[] = {
      {32, 4, {{0, {0x7E, 0x11, 0x11, 0x11, 0x7E}}, {1, {0, 0, 0, 0, 0}}}},
      {64, 4, {{0, {0xFC, 0x03, 0x03, 0x03, 0xFC}}, {1, {0x3F, 0x03, 0x03, 0x03, 0x3F}}}},
      {64,
       2,
       {{0, {0xF0, 0x0F, 0x0F, 0x0F, 0xF0}},
        {1, {0xFF, 0x00, 0x00, 0x00, 0xFF}},
        {2, {0xFF, 0x0F, 0x0F, 0x0F, 0xFF}},
        {3, {0x0F, 0x00, 0x00, 0x00, 0x0F}},
        {4, {0, 0, 0, 0, 0}}}},
  };
  for (const Case& c : cases) {
    const OledLayout l = OledLayoutFor(c.height, c.lines, 20);
    const std::string_view lines[] = {"A"};
    const OledPixels px = OledRender(l, lines);
    for (const auto& [page, columns] : c.pages) {
      const Bytes got(px.begin() + page * kOledWidth + l.left,
                      px.begin() + page * kOledWidth + l.left + 6);
      Bytes want = columns;
      want.push_back(0);  // the cell's blank column
      EXPECT_EQ(got, want) << c.height << "x" << c.lines << " page " << page;
    }
    EXPECT_EQ(px[static_cast<std::size_t>(l.left - 1)], 0);
  }
}

// The SSD1306 in horizontal mode and the SH1106 by pages, each sent a whole screen: the text
// reads back, upright or turned.
TEST(OledModule, DecodesWholeScreensOfBothControllers) {
  const OledLayout layout = OledLayoutFor(64, 4, 20);
  const std::string_view lines[] = {"Pixelune \xE9t\xE9 12:34", "ligne 2", "", "~\\ fin"};
  const OledPixels px = OledRender(layout, lines);
  for (bool rotated : {false, true}) {
    // Turned, the memory holds the image upside down.
    OledPixels memory{};
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < kOledWidth; ++x)
        if ((px[static_cast<std::size_t>((y / 8) * kOledWidth + x)] >> (y % 8)) & 1) {
          const int mx = rotated ? kOledWidth - 1 - x : x, my = rotated ? 63 - y : y;
          memory[static_cast<std::size_t>((my / 8) * kOledWidth + mx)] |=
              static_cast<std::uint8_t>(1 << (my % 8));
        }
    const std::uint8_t seg = rotated ? oled::kSegmentsUp : oled::kSegmentsDown;
    const std::uint8_t com = rotated ? oled::kComUp : oled::kComDown;

    OledModule ssd(OledController::kSsd1306);
    ssd.Feed(Bytes{0x00, seg, com, 0x20, 0x00, 0x21, 0, 127, 0x22, 0, 7, 0xAF});
    Bytes data{0x40};
    data.insert(data.end(), memory.begin(), memory.end());
    ssd.Feed(data);

    OledModule sh(OledController::kSh1106);
    sh.Feed(Bytes{0x00, seg, com, 0xAF});
    for (int page = 0; page < 8; ++page) {
      // Turned or not, the panel shows memory columns 2 to 129.
      sh.Feed(Bytes{0x00, static_cast<std::uint8_t>(0xB0 | page), 0x02, 0x10});
      Bytes row{0x40};
      row.insert(row.end(), memory.begin() + page * kOledWidth,
                 memory.begin() + (page + 1) * kOledWidth);
      sh.Feed(row);
    }
    for (OledModule* m : {&ssd, &sh}) {
      EXPECT_EQ(m->Rotated(), rotated);
      const std::vector<std::string> text = m->Text(layout);
      EXPECT_EQ(text[0], "Pixelune \xE9t\xE9 12:34  ");
      EXPECT_EQ(text[1], "ligne 2             ");
      EXPECT_EQ(text[3], "~\\ fin              ");
    }
  }
}

TEST(OledModule, CommandsArgumentsAndControlBytes) {
  OledModule m(OledController::kSsd1306, 32);
  // Contrast split over two transfers, then a Co=1 pair (one command, one data byte) and a
  // data stream: the data lands at the window's start, wrapping to the next page.
  m.Feed(Bytes{0x00, 0x81});
  m.Feed(Bytes{0x00, 0x42, 0xA1, 0xC8, 0x20, 0x00, 0x21, 126, 127, 0x22, 1, 2});
  m.Feed(Bytes{0x80, 0xAF, 0xC0, 0x01, 0x40, 0x02, 0x04});
  EXPECT_EQ(m.Contrast(), 0x42);
  EXPECT_TRUE(m.On());
  const OledPixels px = m.Shown();
  EXPECT_EQ(px[1 * kOledWidth + 126], 0x01);
  EXPECT_EQ(px[1 * kOledWidth + 127], 0x02);
  EXPECT_EQ(px[2 * kOledWidth + 126], 0x04);
  // Addressing commands an SH1106 lacks are single bytes there: 0x21 126 127 is no window.
  OledModule sh(OledController::kSh1106);
  sh.Feed(Bytes{0x00, 0xA1, 0xC8, 0xAF, 0xB3, 0x02, 0x10});
  sh.Feed(Bytes{0x40, 0xFF});
  EXPECT_EQ(sh.Shown()[3 * kOledWidth + 0], 0xFF);
  m.Feed(Bytes{0x00, 0xAE});
  EXPECT_EQ(m.Shown(), OledPixels{});
}

}  // namespace
}  // namespace pixelune
