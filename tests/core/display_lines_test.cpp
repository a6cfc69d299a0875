/*
 * Checks how the engine turns line texts and modes into what the display shows, tick by tick. Each
 * test applies lines, calls RefreshTick and reads the result from the writer's preview, the serial
 * bytes or the parallel port's log. Every tick moves a scrolling line on by one step, so the
 * number of ticks before a check matters. The rig stands for a 2 x 16 serial display unless a test
 * changes its settings.
 */
#include "engine/display_lines.h"

#include <gtest/gtest.h>

#include "fakes/engine_rig.h"

namespace pixelune {
namespace {

using namespace testkit;

// A serial display wired end to end to fakes; WriteLine's texts are read back from the preview.
struct Rig : EngineRig {
  Rig() { serial.Open(settings); }

  void Apply(const std::string& line1, const std::string& mode1, const std::string& line2 = "",
             const std::string& mode2 = "1") {
    engine.ApplyLines({line1, line2, "", ""}, {mode1, mode2, "1", "1"});
  }
  // The first line's text as the preview shows it after one tick.
  std::string TickLine1() {
    // Each call is a real tick and moves the line on; it is not a mere look at the preview.
    engine.RefreshTick();
    const std::string& p = writer.Preview();
    return p.substr(0, p.find("\r\n"));
  }
};

std::string Letters(char first, char last) {
  std::string s;
  for (char c = first; c <= last; ++c) s += c;
  return s;
}

TEST(Engine, BounceVisitsEachEndTwice) {
  Rig r;
  const std::string line = Letters('A', 'S');  // 19 characters on 16 columns
  r.Apply(line, "1");
  // 19 characters on 16 columns leave windows starting at 0 to 3. The start is repeated at each
  // turn, hence 3, 3 and 0, 0.
  const int starts[] = {0, 1, 2, 3, 3, 2, 1, 0, 0, 1};
  for (int s : starts) EXPECT_EQ(r.TickLine1(), line.substr(s, 16));
}

// The text is followed by five blanks and itself again, a cycle of 24 for 19 characters. The count
// still runs to 16 + 12 = 28, so step 27 already shows the second copy from its D, and the wrap
// then goes back to A.
TEST(Engine, MarqueeLeftWrapsAfterCPlusTwelveSteps) {
  Rig r;
  r.Apply(Letters('A', 'S'), "2");
  std::vector<std::string> seen;
  for (int i = 0; i < 29; ++i) seen.push_back(r.TickLine1());
  EXPECT_EQ(seen[0], Letters('A', 'P'));
  EXPECT_EQ(seen[19], "     " + Letters('A', 'K'));
  EXPECT_EQ(seen[27], Letters('D', 'S'));
  EXPECT_EQ(seen[28], Letters('A', 'P'));  // the jump of three characters
}

TEST(Engine, MarqueeRightHoldsItsStartUntilTheCountWraps) {
  Rig r;
  r.Apply(Letters('A', 'S'), "3");
  std::vector<std::string> seen;
  for (int i = 0; i < 29; ++i) seen.push_back(r.TickLine1());
  EXPECT_EQ(seen[0], Letters('A', 'P'));
  EXPECT_EQ(seen[1], " " + Letters('A', 'O'));
  EXPECT_EQ(seen[6], "S     " + Letters('A', 'J'));
  // After 24 steps the window is back at the start of the text. It waits there through step 27,
  // and step 28 is the wrapped count showing the same window.
  for (int p : {24, 25, 26, 27, 28}) EXPECT_EQ(seen[p], Letters('A', 'P')) << p;
}

TEST(Engine, MarqueeWindowsNearTheEndAreNotPadded) {
  Rig r;
  r.Apply(Letters('A', 'Q'), "2");  // 17 characters
  std::vector<std::size_t> sizes;
  for (int i = 0; i < 28; ++i) sizes.push_back(r.TickLine1().size());
  // Text, five blanks and text make 39 characters. From position 24 only 15 are left, then 14, 13
  // and 12 before the wrap.
  EXPECT_EQ(std::vector<std::size_t>(sizes.begin() + 24, sizes.end()),
            (std::vector<std::size_t>{15, 14, 13, 12}));
}

TEST(Engine, WholeLinePath) {
  struct Case {
    std::string text, mode, shown;
  } cases[] = {
      {Letters('A', 'P'), "1", Letters('A', 'P')},  // exactly C: still
      {Letters('A', 'P'), "2", Letters('A', 'P')},
      {"abc", "3", "abc" + std::string(13, ' ')},   // padded to C
      {Letters('A', 'S'), "0", Letters('A', 'P')},  // cut
      {Letters('A', 'S'), "-3", Letters('A', 'P')},
      {"abc", "7", "abc" + std::string(13, ' ')},   // mode 5+ on a short line
      {"", "1", std::string(20, ' ')},              // 20 blanks, not C
      {Letters('A', 'S'), "x", Letters('A', 'P')},  // not a number: cut, not scrolled
      {Letters('A', 'S'), "", Letters('A', 'P')},
  };
  for (const auto& c : cases) {
    Rig r;
    r.Apply(c.text, c.mode);
    EXPECT_EQ(r.TickLine1(), c.shown) << c.text << " mode " << c.mode;
    // A second tick shows that nothing moves: a scrolling line would differ by now, or on a
    // bounce.
    EXPECT_EQ(r.TickLine1(), c.shown) << "second tick";
  }
}

TEST(Engine, ModeSixOrMoreOnALongLineWritesNothing) {
  Rig r;
  r.Apply(Letters('A', 'S'), "6", "xy", "1");
  r.engine.RefreshTick();
  // The line keeps its place: its line break is there with nothing before it.
  EXPECT_EQ(r.writer.Preview(), "\r\nxy" + std::string(14, ' '));
}

TEST(Engine, EmptyLineIsTwentyBlanksEvenOnSixteenColumns) {
  Rig r;
  r.Apply("a", "1", "", "1");
  r.engine.RefreshTick();
  EXPECT_EQ(r.port.written.size(), 1 + 17 * 2 + 16 + 1 + 21 * 2 + 20u);
}

// Unlike mode 1, which turns an empty text into 20 blanks, mode 4 leaves the line out.
TEST(Engine, BargraphWithEmptyTextWritesNothing) {
  Rig r;
  r.Apply("", "4", "b", "1");
  r.engine.RefreshTick();
  EXPECT_EQ(r.writer.Preview(), "\r\nb" + std::string(15, ' '));
}

TEST(Engine, TickBeforeApplyLeavesThePreviewAlone) {
  Rig r;
  r.writer.AppendPreview("old");
  r.engine.RefreshTick();
  EXPECT_EQ(r.writer.Preview(), "old");
  EXPECT_TRUE(r.port.written.empty());
}

TEST(Engine, TwoLineDisplayLeavesRecordsThreeAndFourAlone) {
  Rig r;
  r.engine.ApplyLines({"a", "b", "c", "d"}, {"1", "1", "1", "1"});
  r.engine.RefreshTick();
  EXPECT_EQ(r.writer.Preview(), "a" + std::string(15, ' ') + "\r\nb" + std::string(15, ' '));
  EXPECT_EQ(r.engine.Lines()[2].active, 0);
  EXPECT_EQ(r.engine.Lines()[2].text, "");
  EXPECT_EQ(r.engine.LineTemplates()[2], "");
}

TEST(Engine, BounceRestartsWhenTheTextShrankBelowItsPosition) {
  Rig r;
  r.settings.L = 2;
  r.Apply(Letters('A', 'Z'), "1");  // 26 characters: pos runs to 10
  for (int i = 0; i < 8; ++i) r.TickLine1();
  auto& line = r.engine.Lines()[0];
  // After eight ticks, showing starts 0 to 7, pos holds the start of the next window.
  ASSERT_EQ(line.pos, 8);
  line.text = Letters('A', 'R');  // a variable gave a shorter value: last window starts at 2
  // The record keeps the length beside the text, so the two must change together. 18 characters
  // end at start 2; position 8 is past it, so the line starts again from 0 and moves on to 1.
  line.length = 18;
  EXPECT_EQ(r.TickLine1(), Letters('A', 'P'));
  EXPECT_EQ(line.pos, 1);
  EXPECT_EQ(line.bounceDir, 0);
}

TEST(Engine, SerialFrameBytes) {
  Rig r;  // Zarvik, 2 x 16
  r.Apply("Hi", "1", "b", "1");
  r.engine.RefreshTick();
  std::vector<std::uint8_t> expected = {0x01};
  for (char ch : std::string("Hi") + std::string(14, ' ')) {
    expected.insert(expected.end(), {0x1E, 0x01, static_cast<std::uint8_t>(ch)});
  }
  expected.insert(expected.end(), {0x1E, 0x01, 0x0C});
  for (char ch : std::string("b") + std::string(15, ' '))
    expected.insert(expected.end(), {0x1E, 0x01, static_cast<std::uint8_t>(ch)});
  expected.insert(expected.end(), {0x1E, 0x01});
  EXPECT_EQ(r.port.written.size(), 102u);
  EXPECT_EQ(r.port.written, expected);
}

TEST(Engine, CrystalfontzGetsItsSetUpBytesOnApply) {
  Rig r;
  // The port was opened by the rig before the type changed, so the two bytes come from Apply.
  r.settings.TypeLCD = kCrystalfontz;
  r.Apply("a", "1");
  EXPECT_EQ(r.port.written, (std::vector<std::uint8_t>{20, 24}));
  Rig z;
  z.Apply("a", "1");
  EXPECT_TRUE(z.port.written.empty());
}

TEST(Engine, ParallelTypeGoesToEachLineAndNeverToTheSerialPort) {
  Rig r;
  r.settings.TypeLCD = kHd44780;
  r.Apply("a", "1", "b", "1");
  // Drops what applying the lines sent, so that only the tick is counted.
  r.io.log.clear();
  r.engine.RefreshTick();
  std::vector<std::uint8_t> instructions;
  // Keeps the writes to 0x378, the data port, and passes over reads and other addresses. Two lines
  // of an address, a cursor instruction and 16 characters make 36.
  for (std::size_t i = 0; i < r.io.log.size(); ++i)
    if (!r.io.log[i].isRead && r.io.log[i].address == 0x378)
      instructions.push_back(r.io.log[i].value);
  // goto line 1, cursor off, 16 chars, goto line 2, cursor off, 16 chars
  ASSERT_EQ(instructions.size(), 36u);
  EXPECT_EQ(instructions[0], 0x80);
  EXPECT_EQ(instructions[1], 0x0C);
  EXPECT_EQ(instructions[18], 0xC0);
  EXPECT_TRUE(r.port.written.empty());
}

TEST(Engine, RestartLineKeepsModeAndTemplate) {
  Rig r;
  r.Apply(Letters('A', 'S'), "2");
  r.TickLine1();
  r.TickLine1();
  // Only the shown text and the position change. The template stays, and "new" fits the width, so
  // mode 2 does not scroll it.
  r.engine.RestartLine(0, "new");
  EXPECT_EQ(r.engine.Lines()[0].pos, 0);
  EXPECT_EQ(r.engine.Lines()[0].mode, 2);
  EXPECT_EQ(r.engine.LineTemplates()[0], Letters('A', 'S'));
  EXPECT_EQ(r.TickLine1(), "new" + std::string(13, ' '));
}

}  // namespace
}  // namespace pixelune
