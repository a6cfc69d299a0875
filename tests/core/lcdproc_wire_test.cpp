/*
 * Checks the LCDproc text protocol at the level of strings: splitting command lines, quoting text,
 * the connect answer and the cutting of a byte stream into lines. Output of Quote goes back
 * through SplitArguments, and output of ConnectAnswer through ParseConnect, so each pair has to
 * change together. LineSplitter alone keeps state between calls: bytes enter through Feed and
 * whole lines are drained through Next.
 */
#include "common/lcdproc_wire.h"

#include <gtest/gtest.h>

namespace pixelune::lcdproc_wire {
namespace {

using Args = std::vector<std::string>;

// An empty list and no value differ: a blank line splits into no arguments, while an open quote,
// an open brace or a final backslash makes the split fail. A closing quote ends its argument, so
// "ab"cd gives two, but a quote opened inside a word continues it, so ab"c d" gives abc d.
TEST(LcdprocWire, SplitsAsLcddDoes) {
  const struct {
    std::string_view line;
    std::optional<Args> args;
  } cases[] = {
      {"", Args{}},
      {" \t\r", Args{}},
      {"hello", Args{"hello"}},
      {"widget_set s l1 1 1 \"a  b\"", Args{"widget_set", "s", "l1", "1", "1", "a  b"}},
      {"screen_add {my screen}", Args{"screen_add", "my screen"}},
      {"x \"\" y", Args{"x", "", "y"}},
      {"x \"ab\"cd", Args{"x", "ab", "cd"}},
      {"x ab\"c d\"", Args{"x", "abc d"}},
      {"x \"{not a group}\"", Args{"x", "{not a group}"}},
      {R"(x "a\"b\\c")", Args{"x", "a\"b\\c"}},
      {R"(x a\nb\tc\rd\qe)", Args{"x", "a\nb\tc\rdqe"}},
      {"x y\nz", Args{"x", "y"}},
      {std::string_view("x y\0z", 5), Args{"x", "y"}},
      {"x \"open", std::nullopt},
      {"x {open", std::nullopt},
      {"x trailing\\", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitArguments(c.line), c.args) << c.line;
}

TEST(LcdprocWire, ArgumentCountIsBounded) {
  std::string line = "x";
  // Starts at 1 because x is already the first argument, so the line holds exactly kMaxArguments.
  for (std::size_t i = 1; i < kMaxArguments; ++i) line += " a";
  ASSERT_TRUE(SplitArguments(line));
  EXPECT_EQ(SplitArguments(line)->size(), kMaxArguments);
  EXPECT_FALSE(SplitArguments(line + " a"));
}

// Whatever a display line holds, the other end reads back one argument: the same bytes,
// with every control byte a blank. A line can never carry a second command.
TEST(LcdprocWire, QuotedTextComesBackAsOneArgument) {
  const struct {
    std::string_view text, readBack;
  } cases[] = {
      {"Mémoire 45 %", "Mémoire 45 %"},
      {R"(a"b\c)", R"(a"b\c)"},
      {"{x}", "{x}"},
      {"a\r\nwidget_del s l1\n", "a  widget_del s l1 "},
      {std::string_view("a\0b\tc\x7f", 6), "a b c "},
      {"\\", "\\"},
      {"", ""},
  };
  for (const auto& c : cases) {
    const std::string command = "widget_set s l1 1 1 " + Quote(c.text);
    // The explicit length 3 keeps the NUL in the searched set; a plain C string would end before
    // it.
    EXPECT_EQ(command.find_first_of(std::string_view("\r\n\0", 3)), std::string::npos);
    const auto args = SplitArguments(command);
    ASSERT_TRUE(args) << command;
    ASSERT_EQ(args->size(), 6u) << command;
    EXPECT_EQ((*args)[5], c.readBack);
  }
}

TEST(LcdprocWire, ConnectAnswer) {
  const std::string answer = ConnectAnswer({20, 4});
  EXPECT_EQ(answer, "connect LCDproc 0.5.9 protocol 0.3 lcd wid 20 hgt 4 cellwid 5 cellhgt 8");
  // Only 20 and 4 were given; the cell size 5 by 8 is the default, which ParseConnect also uses
  // when the line has no cellwid and cellhgt.
  EXPECT_EQ(ParseConnect(answer), (Geometry{20, 4, 5, 8}));
  const struct {
    std::string_view line;
    std::optional<Geometry> geometry;
  } cases[] = {
      {"connect LCDproc 0.5.7 protocol 0.3 lcd wid 16 hgt 2 cellwid 6 cellhgt 10",
       Geometry{16, 2, 6, 10}},
      {"connect LCDproc 0.5.9 protocol 0.3 lcd wid 16 hgt 2", Geometry{16, 2, 5, 8}},
      {"connect LCDproc 0.5.9 protocol 0.3 lcd wid 0 hgt 2", std::nullopt},
      {"connect LCDproc 0.5.9 protocol 0.3 lcd wid x hgt 2", std::nullopt},
      {"connect LCDproc 0.5.9 protocol 0.3 lcd hgt 2", std::nullopt},
      {"connect lcd wid 16 hgt", std::nullopt},
      {"huh? Invalid command \"hello\"", std::nullopt},
      {"success", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseConnect(c.line), c.geometry) << c.line;
}

TEST(LcdprocWire, LinesComeWholeWhateverThePieces) {
  LineSplitter split;
  for (std::string_view piece : {"succ", "ess\nlis", "ten s\n", "\nign"}) split.Feed(piece);
  EXPECT_EQ(split.Next(), "success");
  EXPECT_EQ(split.Next(), "listen s");
  EXPECT_EQ(split.Next(), "");
  // The bytes "ign" wait for their newline. No value means no whole line yet, unlike the empty
  // string above, which is a real empty line.
  EXPECT_EQ(split.Next(), std::nullopt);
  split.Feed("ore s\n");
  EXPECT_EQ(split.Next(), "ignore s");
  EXPECT_FALSE(split.Overflowed());
}

TEST(LcdprocWire, ALineLongerThanTheBoundSpoilsTheStream) {
  const struct {
    std::vector<std::string> pieces;
    bool overflows;
  } cases[] = {
      {{std::string(16, 'a') + "\n"}, false},
      {{std::string(17, 'a') + "\n"}, true},
      {{"ok\n" + std::string(17, 'a')}, true},
      {{std::string(10, 'a'), std::string(10, 'a')}, true},
      {{std::string(10, 'a') + "\n", std::string(10, 'a') + "\n"}, false},
  };
  for (const auto& c : cases) {
    // The bound excludes the newline and spans pieces: 16 letters pass, 17 do not, and two
    // unfinished pieces of 10 overflow at 20.
    LineSplitter split(16);
    for (const auto& piece : c.pieces) {
      split.Feed(piece);
      while (split.Next()) {
      }
    }
    EXPECT_EQ(split.Overflowed(), c.overflows) << c.pieces.front();
    if (c.overflows) {
      // Overflow is lasting: even a short, complete line fed afterwards is not handed out.
      split.Feed("x\n");
      EXPECT_EQ(split.Next(), std::nullopt);
    }
  }
}

}  // namespace
}  // namespace pixelune::lcdproc_wire
