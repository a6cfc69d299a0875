/*
 * Feeds byte streams to the serial decoder and compares the screen it rebuilds with the one
 * expected. Small helpers assemble the streams from lines and control bytes, and a table runs each
 * of them through two decoders, one fed at once and one byte by byte. Further tests cover the
 * levels and the set-up sequence, then let the engine write to a fake port and hold the decoded
 * screen against its own preview. A decoder keeps its screen, its levels and a half-read sequence
 * from one Feed to the next, and the tests rely on that.
 */
#include "output/serial_decoder.h"

#include <gtest/gtest.h>

#include "engine/display_lines.h"
#include "fakes/engine_rig.h"
#include "fakes/fakes.h"

namespace pixelune {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Screen = std::vector<std::string>;

// One line as the line writer sends it: a group per character, then the closing pair.
Bytes Line(const std::string& text) {
  Bytes out;
  // Three bytes for each character: "A" becomes 1E 01 41. The cast keeps bytes such as 0xE9 as
  // they are where char is signed, and avoids a narrowing conversion inside the braces.
  for (char c : text) out.insert(out.end(), {0x1E, 0x01, static_cast<std::uint8_t>(c)});
  // With no character behind it this pair draws nothing; what it was shows only in the byte that
  // follows, which the cases below vary.
  out.insert(out.end(), {0x1E, 0x01});
  return out;
}

// The preview's lines; a line may be empty, even the last.
std::vector<std::string> SplitPreview(const std::string& preview) {
  std::vector<std::string> out;
  std::size_t from = 0;
  // Each separator closes one line and the rest after the last one is a line too, so "a\r\n" gives
  // "a" and "", and an empty preview gives one empty line.
  for (std::size_t at; (at = preview.find("\r\n", from)) != std::string::npos; from = at + 2)
    out.push_back(preview.substr(from, at - from));
  out.push_back(preview.substr(from));
  return out;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// 0x01 takes the writing position back to the top left without clearing, 0x0C takes it to the
// start of the next line. 0x01 is also the second byte of a character group, so only its place in
// the stream tells the two apart.
const Bytes kStart{0x01};
const Bytes kNext{0x0C};

struct DecodeCase {
  const char* name;
  const SerialController* controller;
  int columns, lines;
  Bytes stream;
  Screen expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DecodeCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const DecodeCase& c, std::ostream* os) {
  *os << c.name;
}

class Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, ShowsWhatTheModuleWould) {
  const DecodeCase& c = GetParam();
  SerialDecoder whole(*c.controller, c.columns, c.lines);
  whole.Feed(c.stream);
  EXPECT_EQ(whole.Lines(), c.expected);
  // A live link delivers the stream in arbitrary pieces.
  SerialDecoder bytewise(*c.controller, c.columns, c.lines);
  // Cuts every sequence at every possible place: 1E, 01 and the character arrive in three calls,
  // so the decoder has to remember where it stopped.
  for (std::uint8_t b : c.stream) bytewise.Feed(std::span(&b, 1));
  EXPECT_EQ(bytewise.Lines(), c.expected);
}

// The lambda at the end makes each case's name part of its test name, so the names must be unique
// and hold nothing but letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Streams, Decode,
    ::testing::Values(
        DecodeCase{"TwoLines",
                   &kZarvikController,
                   16,
                   2,
                   Cat({kStart, Line("Hello"), kNext, Line("w\xE9")}),
                   {"Hello           ", "w\xE9              "}},
        // The closing pair followed by 0x0C: the separator wins over a character 0x0C.
        DecodeCase{"PairThenSeparatorIsNotACharacter",
                   &kZarvikController,
                   16,
                   2,
                   {0x01, 0x1E, 0x01, 'A', 0x1E, 0x01, 0x0C, 0x1E, 0x01, 'B', 0x1E, 0x01},
                   {"A               ", "B               "}},
        DecodeCase{"PairThenFrameStartRestartsAtTheTop",
                   &kZarvikController,
                   16,
                   2,
                   {0x01, 0x1E, 0x01, 'A', 0x1E, 0x01, 0x01, 0x1E, 0x01, 'B', 0x1E, 0x01},
                   {"B               ", std::string(16, ' ')}},
        DecodeCase{"GroupByteAsACharacter",
                   &kZarvikController,
                   16,
                   2,
                   Cat({kStart, Line("a\x1E"
                                     "b")}),
                   {"a\x1E"
                    "b             ",
                    std::string(16, ' ')}},
        // Zarvik commands mean nothing to a Crystalfontz, and the other way round.
        DecodeCase{"CrystalfontzShowsZarvikCommandBytes",
                   &kCrystalfontzController,
                   16,
                   2,
                   Cat({kStart, Line("\x0F\x0E")}),
                   {"\x0F\x0E              ", std::string(16, ' ')}},
        DecodeCase{"ZarvikShowsTheSetUpByte",
                   &kZarvikController,
                   16,
                   2,
                   Cat({kStart, Line("\x14\x18")}),
                   {"\x14\x18              ", std::string(16, ' ')}},
        // The refresh writes 20 blanks for an empty line even on 16 columns.
        DecodeCase{"BeyondTheLastColumnIgnored",
                   &kZarvikController,
                   16,
                   2,
                   Cat({kStart, Line(std::string(17, 'x') + "yyy"), kNext, Line("second")}),
                   {std::string(16, 'x'), "second          "}},
        // A 4-line refresh on a 2-line module: lines 3 and 4 go nowhere.
        DecodeCase{"SeparatorAfterTheLastLineIgnored",
                   &kZarvikController,
                   16,
                   2,
                   Cat({kStart, Line("one"), kNext, Line("two"), kNext, Line("three"), kNext,
                        Line("four")}),
                   {"one             ", "two             "}},
        // Frame start does not clear: a short marquee window leaves older characters.
        DecodeCase{
            "FrameStartKeepsOlderCharacters",
            &kZarvikController,
            16,
            2,
            Cat({kStart, Line("ABCDEFGHIJKLMNOP"), kNext, Line("line two"), kStart, Line("xyz")}),
            {"xyzDEFGHIJKLMNOP", "line two        "}},
        DecodeCase{
            "EmptyLineChangesNothing",
            &kZarvikController,
            16,
            2,
            Cat({kStart, Line("keep"), kNext, Line("me"), kStart, Line(""), kNext, Line("")}),
            {"keep            ", "me              "}},
        // Joined mid-stream: bytes before the first frame start that fit nowhere are skipped.
        DecodeCase{"JoinedMidStream",
                   &kZarvikController,
                   16,
                   2,
                   Cat({{'z', 0x01, 'q', 0x1E, 'r'}, kStart, Line("ok")}),
                   {"ok              ", std::string(16, ' ')}},
        // Level values equal to control bytes are values, not controls.
        DecodeCase{"LevelValuesAreNotControls",
                   &kZarvikController,
                   16,
                   2,
                   Cat({kStart, Line("ab"), {0x0F, 0x01, 0x0E, 0x0C, 0x0E, 0x1E}, Line("zz")}),
                   {"abzz            ", std::string(16, ' ')}},
        DecodeCase{"FourByTwenty",
                   &kCrystalfontzController,
                   20,
                   4,
                   Cat({{0x14, 0x18},
                        kStart,
                        Line("1"),
                        kNext,
                        Line("2"),
                        kNext,
                        Line("3"),
                        kNext,
                        Line(std::string(20, '4'))}),
                   {"1" + std::string(19, ' '), "2" + std::string(19, ' '),
                    "3" + std::string(19, ' '), std::string(20, '4')}}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST(SerialDecoder, ZarvikLevelsAndCrystalfontzSetUp) {
  SerialDecoder z(kZarvikController, 16, 2);
  // A level that has not been received shows as a dash. The literal is split after \xE9 because
  // the "c" that follows would be read as another hex digit.
  EXPECT_EQ(z.Status(),
            "contraste -  r\xE9tro\xE9"
            "clairage -");
  // Contrast 1 and backlight 12, chosen because 0x01 and 0x0C would be frame start and line
  // separator anywhere else.
  z.Feed(Bytes{0x0F, 0x01, 0x0E, 0x0C});
  EXPECT_EQ(z.Contrast(), 1);
  EXPECT_EQ(z.Backlight(), 12);
  EXPECT_EQ(z.Status(),
            "contraste 1  r\xE9tro\xE9"
            "clairage 12");
  EXPECT_EQ(z.IgnoredBytes(), 0u);

  SerialDecoder c(kCrystalfontzController, 16, 2);
  // 0x14 counts as a set-up only when 0x18 comes next; 0x41 breaks it off.
  c.Feed(Bytes{0x14, 0x41});  // half a set-up
  EXPECT_EQ(c.SetUps(), 0);
  EXPECT_EQ(c.Status(), "initialisation non re\xE7ue");
  // The two bytes come in separate calls and still make one set-up.
  c.Feed(Bytes{0x14});
  c.Feed(Bytes{0x18});
  EXPECT_EQ(c.SetUps(), 1);
  EXPECT_EQ(c.Status(), "initialisation re\xE7ue");
  EXPECT_FALSE(c.Contrast().has_value());
}

// What the engine sends, scrolled over many ticks, decodes to what its preview shows, laid
// over what the display showed before (windows are not padded).
TEST(SerialDecoder, FollowsTheRefreshCycleOfEveryScrollMode) {
  using namespace testkit;
  EngineRig r({.TypeLCD = kZarvik, .COM = 1, .C = 20, .L = 4});
  r.serial.Open(r.settings);
  r.engine.ApplyLines({"Bounce: a line longer than twenty", "Marquee left: longer than twenty",
                       "Marquee right, also longer", ""},
                      {"1", "2", "3", "1"});

  SerialDecoder lcd(kZarvikController, 20, 4);
  // The expected screen, blank at first like the decoder's. It is kept across ticks because a
  // short window leaves older characters standing.
  Screen shown(4, std::string(20, ' '));
  for (int tick = 0; tick < 70; ++tick) {
    // Leaves just this tick's bytes in the port, since the decoder already holds the effect of the
    // earlier ones. Without it old frames would be fed again and the count of 70 below would be
    // wrong.
    r.port.written.clear();
    r.engine.RefreshTick();
    lcd.Feed(r.port.written);
    const auto lines = SplitPreview(r.writer.Preview());
    // Must stop the test on a mismatch, as the loop below indexes four lines.
    ASSERT_EQ(lines.size(), 4u);
    // Overwrites only as many columns as the preview line has, at most 20: a window of 5
    // characters replaces columns 1 to 5 and keeps the other 15, and an empty line changes
    // nothing.
    for (std::size_t i = 0; i < 4; ++i)
      shown[i].replace(0, std::min<std::size_t>(lines[i].size(), 20), lines[i], 0, 20);
    // Stops at the first tick that differs, because a wrong character can stay on the screen and
    // make later ticks fail too.
    ASSERT_EQ(lcd.Lines(), shown) << "tick " << tick;
  }
  // One frame for each tick, and no byte the decoder could not place.
  EXPECT_EQ(lcd.Frames(), 70);
  EXPECT_EQ(lcd.IgnoredBytes(), 0u);
}

}  // namespace
}  // namespace pixelune
