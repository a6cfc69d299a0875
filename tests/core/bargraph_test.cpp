#include "engine/bargraph.h"

#include <gtest/gtest.h>

#include "fakes/fakes.h"

namespace pixelune {
namespace {

using testkit::FakeRegional;

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct BarCase {
  int columns;
  std::string text;
  std::string shown;  // the first C characters of the result
  std::string fill = "#", empty = " ";
};

std::string Render(const BarCase& c, const RegionalSettings& regional) {
  LcdSettings s;
  s.C = static_cast<std::int16_t>(c.columns);
  s.barFill = c.fill;
  s.barEmpty = c.empty;
  DisplayLine line;
  line.text = c.text;
  return RenderBargraph(line, s, regional);
}

TEST(Bargraph, DrawsTheBarBetweenBrackets) {
  const FakeRegional french;
  const BarCase cases[] = {
      {20, "0 100 50 CPU", "CPU [" + Repeat("#", 7) + Repeat(" ", 7) + "]"},
      {20, "0 100 50", "[" + Repeat("#", 8) + Repeat(" ", 10) + "]"},
      {20, "0 100 50 Deux mot", "Deux mot [" + Repeat("#", 4) + Repeat(" ", 5) + "]"},
      // Without a label the bar never fills: w cells filled, one left empty.
      {16, "0 100 100", "[" + Repeat("#", 13) + " ]"},
      {16, "0 100 100 A", "A [" + Repeat("#", 12) + "]"},
      {16, "0 255 255", "[" + Repeat("#", 12) + "  ]"},  // X is just under 13
      {16, "0 10 20", "[" + Repeat("#", 15)},            // 26 cells, cut by the display
      {16, "0 100 -5", "[" + Repeat(" ", 14) + "]"},
      {16, "50 150 100", "[" + Repeat("#", 13) + " ]"},  // the bottom only sets the span
      {16, "0 100 49,6", "[" + Repeat("#", 6) + Repeat(" ", 8) + "]"},  // rounds to 50
      {20,
       "0 16\xA0"
       "384,00 8\xA0"
       "192,00",
       "[" + Repeat("#", 8) + Repeat(" ", 10) + "]"},
      {20, "0 100 50", "[" + Repeat("#", 8) + "]", "#", ""},
      {20, "0 100 50", "[" + Repeat("<>", 8) + "   ", "<>", " "},
      {16, "100 0 50", "[" + Repeat(" ", 14) + "]"},  // a falling span gives a negative X
      // A label longer than C - 3: a negative bar width, no cells, cut by the display.
      {20, "0 100 50 " + Repeat("x", 19), Repeat("x", 19) + " "},
  };
  for (const auto& c : cases) {
    const std::string result = Render(c, french);
    EXPECT_EQ(result.substr(0, static_cast<std::size_t>(c.columns)), c.shown) << c.text;
  }
}

TEST(Bargraph, UnreadableExpressionsShowTheErrorText) {
  const FakeRegional french;
  const std::string label17(17, 'x');
  const std::pair<int, std::string> cases[] = {
      {16, "0  100 50"},            // two blanks: an empty top part
      {16, "0 x 50"},               //
      {16, "0 100 "},               // empty value part
      {16, "0 100"},                // no value part at all
      {16, "0"},                    //
      {16, ""},                     //
      {16, "0 100 50.5"},           // not the French decimal separator
      {16, "5 5 3"},                // span of 0
      {20, "0 100 50 " + label17},  // w = 0
      {16, "0 40000 5"},            // beyond 16 bits
      {16, "-30000 30000 5"},       // span beyond 16 bits
  };
  for (const auto& [columns, text] : cases)
    EXPECT_EQ(Render({columns, text, ""}, french), "Erreur Bargraph") << text;
}

TEST(Bargraph, AHugeValueBuildsNoMoreThanTheLineShows) {
  const FakeRegional french;
  // 32767 x 13 cells would be built in full without the stop at C characters.
  const std::string result = Render({16, "0 1 32767", ""}, french);
  EXPECT_EQ(result, "[" + Repeat("#", 15) + "]");
}

// Pieces as digits: 0 a text cell, 1 to 4 a cell with that many pixel columns lit, 5 a full one.
std::string Digits(const std::string& pieces) {
  std::string out;
  for (char p : pieces) out += static_cast<char>('0' + p);
  return out;
}

TEST(Bargraph, SmoothBarsCountFifthsOfACell) {
  const FakeRegional french;
  const struct Case {
    BarCase bar;
    bool smooth;
    std::string pieces;  // "" for none: the bar is text alone
  } cases[] = {
      // X = 8.5 of 17: eight full cells, then two fifths where the plain form has its first
      // empty cell.
      {{20, "0 100 50", ""}, true, "0" + Repeat("5", 8) + "2" + Repeat("0", 10)},
      {{20, "0 100 3", ""}, true, "02" + Repeat("0", 18)},  // X under 1: a part cell alone
      {{16, "0 100 99 A", ""}, true, "000" + Repeat("5", 11) + "40"},
      {{20, "0 100 50 CPU", ""}, true, "00000" + Repeat("5", 7) + Repeat("0", 8)},  // X = 7
      {{16, "0 100 100", ""}, true, "0" + Repeat("5", 13) + "00"},
      // Past the top: full cells up to the display's edge, and no part cell.
      {{16, "0 10 20", ""}, true, "0" + Repeat("5", 15) + "0"},
      {{16, "0 100 -5", ""}, true, Repeat("0", 16)},
      {{16, "100 0 50", ""}, true, Repeat("0", 16)},
      {{20, "0 100 50 " + Repeat("x", 19), ""}, true, Repeat("0", 22)},
      {{20, "0 100 50", ""}, false, ""},
      {{20, "0 100 50", "", "<>", " "}, true, ""},  // a fill of two characters: no cells to match
      {{20, "0 100 50", "", "#", ""}, true, ""},
      {{20, "5 5 3", ""}, true, ""},  // "Erreur Bargraph"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bar.text + (c.smooth ? ", smooth" : ", plain"));
    LcdSettings s;
    s.C = static_cast<std::int16_t>(c.bar.columns);
    s.barFill = c.bar.fill;
    s.barEmpty = c.bar.empty;
    s.barres_lisses = c.smooth ? 1 : 0;
    DisplayLine line;
    line.text = c.bar.text;
    std::string pieces = "stale";
    const std::string text = RenderBargraph(line, s, french, pieces);
    EXPECT_EQ(Digits(pieces), c.pieces);
    // The text is the bar's plain form, the same with the choice on or off.
    s.barres_lisses = 0;
    EXPECT_EQ(text, RenderBargraph(line, s, french));
    if (!pieces.empty()) {
      EXPECT_EQ(pieces.size(), text.size());
    }
  }
}

TEST(Bargraph, CaptionPreviewsFourCellsOfEach) {
  EXPECT_EQ(BargraphCaption(">", "-"), "[>>>>----]");
  EXPECT_EQ(BargraphCaption("", " "), "[    ]");
  EXPECT_EQ(BargraphCaption("<>", "."), "[<><><><>....]");
}

}  // namespace
}  // namespace pixelune
