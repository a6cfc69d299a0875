#include "output/big_digits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "engine/display_lines.h"
#include "fakes/engine_rig.h"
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
    used.erase(kDigitBlank);  // no picture: a blank beside the others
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
        if (piece == kNoPiece || piece == kDigitBlank) {
          EXPECT_GE(code, 0x20) << l << "," << j;
          if (piece == kDigitBlank) {
            EXPECT_EQ(code, ' ') << l << "," << j;
          }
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

// A line's text laid out as big digits: plain forms and pieces, cut at the right edge.
TEST(BigDigits, ALineOfTextLaidOut) {
  const struct Case {
    const char* name;
    std::string text;
    int lines, columns;
    std::array<std::string, 4> plain;
  } cases[] = {
      {"a clock on two lines: the colon one cell, the rest padded",
       "12:5",
       2,
       16,
       {"  | _|.|_       ", "  ||_ . _|      ", "", ""}},
      {"a blank is one cell; letters are left out", "1 x7", 2, 8, {"  |  -| ", "  |   | ", "", ""}},
      {"four lines from the top of the text driver's digits",
       "4.2",
       4,
       8,
       {"     _  ", "|_|  _| ", "  |.|_  ", "        "}},
      {"a digit that does not fit whole is cut",
       "888888",
       2,
       16,
       {"|_||_||_||_||_||", "|_||_||_||_||_||", "", ""}},
      {"no room at all", "1", 2, 0, {"", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<std::string, 4> text, pieces;
    DrawBigText(c.text, c.lines, c.columns, text, pieces);
    EXPECT_EQ(text, c.plain);
    // Each character's pieces sit where its plain form does.
    for (std::size_t r = 0; r < 4; ++r) ASSERT_EQ(pieces[r].size(), text[r].size()) << r;
  }
  std::array<std::string, 4> text, pieces;
  DrawBigText("5:", 2, 6, text, pieces);
  const BigDigit five = BigDigitOf('5', 2), colon = BigDigitOf(':', 2);
  for (std::size_t r = 0; r < 2; ++r)
    EXPECT_EQ(pieces[r], five.pieces[r] + colon.pieces[r] + std::string(2, '\0')) << r;
}

// The lines a big-digit line takes, and what the others show, on a display without user
// characters: the plain forms alone.
TEST(BigDigits, ABigLineTakesTheLinesBelowIt) {
  const struct Case {
    const char* name;
    std::int16_t lines;
    LineTexts templates, modes;
    std::vector<std::string> shown;
  } cases[] = {
      {"two lines: the second is the number's",
       2,
       {"7", "hidden", "", ""},
       {"5", "1", "1", "1"},
       {" -|" + std::string(13, ' '), "  |" + std::string(13, ' ')}},
      {"four lines from the first: all of them",
       4,
       {"1", "b", "c", "d"},
       {"5", "1", "1", "1"},
       {std::string(16, ' '), "  |" + std::string(13, ' '), "  |" + std::string(13, ' '),
        std::string(16, ' ')}},
      {"four lines from the second: it and the third",
       4,
       {"a", "1", "c", "d"},
       {"1", "5", "1", "1"},
       {"a" + std::string(15, ' '), "  |" + std::string(13, ' '), "  |" + std::string(13, ' '),
        "d" + std::string(15, ' ')}},
      {"the last line has no room: its text is cut",
       2,
       {"a", "12345678901234567890", "", ""},
       {"1", "5", "1", "1"},
       {"a" + std::string(15, ' '), "1234567890123456"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::EngineRig r(LcdSettings{.TypeLCD = kZarvik, .COM = 1, .C = 16, .L = c.lines});
    r.serial.Open(r.settings);
    r.engine.ApplyLines(c.templates, c.modes);
    for (int tick = 0; tick < 2; ++tick) {
      r.engine.RefreshTick();
      std::vector<std::string> shown;
      const std::string& p = r.writer.Preview();
      for (std::size_t at = 0;;) {
        const std::size_t end = p.find("\r\n", at);
        shown.push_back(p.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + 2;
      }
      EXPECT_EQ(shown, c.shown) << "tick " << tick;
    }
  }
}

// A marquee under a big number neither shows nor moves, so it wakes no tick.
TEST(BigDigits, ALineUnderABigNumberAsksForNoTick) {
  testkit::EngineRig r;
  r.serial.Open(r.settings);
  r.engine.ApplyLines({"12", "a line longer than sixteen", "", ""}, {"5", "2", "1", "1"});
  r.engine.RefreshTick();
  EXPECT_GT(r.engine.NextChangeNs(r.clock.now), r.clock.now);
  r.engine.ApplyLines({"12", "a line longer than sixteen", "", ""}, {"1", "2", "1", "1"});
  r.engine.RefreshTick();
  EXPECT_EQ(r.engine.NextChangeNs(r.clock.now), r.clock.now) << "the marquee shows again";
}

// A client's num widget near the right edge keeps the cells that fit.
TEST(BigDigits, ANumWidgetIsCutAtTheEdge) {
  const struct Case {
    int left;
    std::size_t cells;  // of the digit's three, from its left
  } cases[] = {{14, 3}, {15, 2}, {16, 1}, {17, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    lcdproc::Screen screen;
    screen.heartbeat = false;
    lcdproc::Widget w;
    w.type = lcdproc::WidgetType::kNum;
    w.left = c.left;
    w.length = 8;
    screen.widgets.push_back(w);
    std::vector<std::string> pieces;
    const auto text = lcdproc::Draw(screen, lcdproc::Canvas{.columns = 16, .lines = 2}, 0, pieces);
    const BigDigit eight = BigDigitOf('8', 2);
    for (std::size_t l = 0; l < 2; ++l) {
      ASSERT_EQ(text[l].size(), 16u);
      const std::size_t at = static_cast<std::size_t>(std::min(c.left - 1, 16));
      EXPECT_EQ(text[l].substr(at), eight.text[l].substr(0, c.cells)) << l;
      EXPECT_EQ(pieces[l].substr(at), eight.pieces[l].substr(0, c.cells)) << l;
      EXPECT_EQ(text[l].substr(0, at), std::string(at, ' ')) << l;
    }
  }
}

// Vertical bars: eight pixels a cell, growing up from their line, cut at the top.
TEST(BigDigits, AClientsBarIsDrawnToThePixelUp) {
  const auto rows = [](int n) { return static_cast<char>(kBarRows1 + n - 1); };
  const char full = static_cast<char>(kDigitFull);
  const struct Case {
    int length;
    std::string text, pieces;  // the bar's column from the bottom line up
  } cases[] = {
      {0, "    ", std::string(4, '\0')},
      {-5, "    ", std::string(4, '\0')},
      {1, "    ", std::string(1, rows(1)) + std::string(3, '\0')},
      {4, "#   ", std::string(1, rows(4)) + std::string(3, '\0')},
      {8, "#   ", std::string(1, full) + std::string(3, '\0')},
      {19, "##  ", std::string(2, full) + rows(3) + '\0'},  // the part cell under half lit
      {20, "### ", std::string(2, full) + rows(4) + '\0'},
      {37, "####", std::string(4, full)},  // taller than the display
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    lcdproc::Screen screen;
    screen.heartbeat = false;
    lcdproc::Widget w;
    w.type = lcdproc::WidgetType::kVbar;
    w.left = 3;
    w.top = 4;
    w.length = c.length;
    screen.widgets.push_back(w);
    std::vector<std::string> pieces;
    const auto text = lcdproc::Draw(screen, lcdproc::Canvas{.columns = 16, .lines = 4}, 0, pieces);
    std::string column, columnPieces;
    for (int l = 3; l >= 0; --l) {
      column += text[static_cast<std::size_t>(l)][2];
      columnPieces += pieces[static_cast<std::size_t>(l)][2];
    }
    EXPECT_EQ(column, c.text);
    EXPECT_EQ(columnPieces, c.pieces);
  }
  // The pictures: rows lit from the bottom.
  for (int n = 1; n <= 7; ++n) {
    GlyphRows want{};
    for (int r = 8 - n; r < 8; ++r) want[static_cast<std::size_t>(r)] = 0x1F;
    EXPECT_EQ(PieceRows(static_cast<std::uint8_t>(kBarRows1 + n - 1)), want) << n;
  }
}

// Every icon LCDd knows, in any case, has a glyph of its own and its plain form.
TEST(Icons, ByName) {
  std::set<GlyphRows> pictures;
  ASSERT_EQ(IconNames().size(), 22u);
  for (std::size_t i = 0; i < IconNames().size(); ++i) {
    const IconName& icon = IconNames()[i];
    SCOPED_TRACE(std::string(icon.name));
    std::string lower(icon.name);
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (const std::string& name : {std::string(icon.name), lower}) {
      EXPECT_EQ(IconPiece(name), kFirstIcon + i) << name;
      EXPECT_EQ(lcdproc::IconText(name), icon.plain) << name;
    }
    const GlyphRows rows = PieceRows(static_cast<std::uint8_t>(kFirstIcon + i));
    EXPECT_NE(rows, GlyphRows{});
    EXPECT_TRUE(pictures.insert(rows).second) << "drawn like another icon";
    EXPECT_EQ(GlyphStandIn(rows), static_cast<std::uint8_t>(icon.plain[0]));
  }
  for (const char* bad : {"HEART", "", "BLOCK_FILLED ", "ÉLLIPSIS"}) {
    EXPECT_EQ(IconPiece(bad), kNoPiece) << bad;
    EXPECT_FALSE(lcdproc::IconText(bad)) << bad;
  }
}

// On the module: an icon's glyph in one cell, the second of a two-character plain form blank
// beside it; with no slot left, the plain form whole. The heartbeat is the hearts' glyphs.
TEST(Icons, GlyphsOrTheirPlainForms) {
  lcdproc::Screen screen;
  int x = 1;
  for (const char* name : {"stop", "PLAY", "ff", "Arrow_Up"}) {
    lcdproc::Widget w;
    w.id = name;
    w.type = lcdproc::WidgetType::kIcon;
    w.left = x;
    w.text = name;
    screen.widgets.push_back(w);
    x += 3;
  }
  const lcdproc::Canvas canvas{.columns = 16, .lines = 2};
  for (const std::int64_t frame : {0, 4}) {
    SCOPED_TRACE(frame);
    std::vector<std::string> pieces;
    const auto text = lcdproc::Draw(screen, canvas, frame, pieces);
    const char heart = frame == 4 ? '-' : '#';
    EXPECT_EQ(text[0], std::string("[] >  >> ^      ").substr(0, 15) + heart);
    EXPECT_EQ(static_cast<std::uint8_t>(pieces[0][15]),
              IconPiece(frame == 4 ? "HEART_OPEN" : "HEART_FILLED"));
    RomTranslator t;
    t.Translate(CharacterRom::kA00, text, pieces);
    EXPECT_EQ(t.Shown(0), std::string("[  >  >  ^      ").substr(0, 15) + heart);
    for (const int cell : {0, 3, 6, 9, 15})
      EXPECT_EQ(*t.Slots().RowsIn(t.Codes(0)[static_cast<std::size_t>(cell)]),
                PieceRows(static_cast<std::uint8_t>(pieces[0][static_cast<std::size_t>(cell)])))
          << cell;
  }
  // Nine icons for eight slots: the last in reading order shows its plain form, both cells.
  lcdproc::Screen many;
  many.heartbeat = false;
  const char* names[] = {"STOP", "PAUSE", "PLAY", "PLAYR", "REC", "NEXT", "PREV", "FR", "FF"};
  for (int i = 0; i < 9; ++i) {
    lcdproc::Widget w;
    w.id = names[i];
    w.type = lcdproc::WidgetType::kIcon;
    w.left = 1 + (i % 5) * 3;
    w.top = 1 + i / 5;
    w.text = names[i];
    many.widgets.push_back(w);
  }
  std::vector<std::string> pieces;
  const auto text = lcdproc::Draw(many, canvas, 0, pieces);
  RomTranslator t;
  for (int frame = 0; frame < 3; ++frame) {
    t.Translate(CharacterRom::kA00, text, pieces);
    EXPECT_EQ(t.Shown(1).substr(9, 2), ">>") << frame;
    EXPECT_EQ(t.Shown(1).substr(6, 2), "< ") << frame;
  }
}

}  // namespace
}  // namespace pixelune
