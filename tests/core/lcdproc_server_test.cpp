/*
 * Drives an in-memory LCDproc server with scripts of client lines and a clock set by hand, and
 * checks the answers, the drawn cells, the turns between screens, the backlight level and the
 * bounds on clients. Most tests follow one path: connect, say hello, send lines through Receive,
 * read the answers from Pending and acknowledge them with Sent, then move the clock and let
 * Compose act on the new time. Compose does more than draw: the tests call it before they look for
 * turn changes, timeouts and idle connections let go. Two tests put the server behind a LineWriter
 * as its overlay, to see what reaches the driver and the preview. Expected texts are exact, so the
 * order of answers and the width of each row matter.
 */
#include <gtest/gtest.h>

#include "fakes/fakes.h"
#include "lcdproc/server.h"
#include "output/line_writer.h"

namespace pixelune::lcdproc {
namespace {

using testing::FakeClock;

// Holds one server with the clock and settings it reads, so that a test can change either between
// two calls and see the effect on the next one. Its helpers reduce a session to the answers as one
// string and the display as a list of rows.
struct Rig {
  explicit Rig(Limits limits = {}) : server(clock, settings, limits) {}

  // Sends the lines and returns every answer they brought, LF-ended.
  std::string Say(int client, const std::vector<std::string>& lines) {
    // The lines go in one Receive each but the answers are collected once at the end, so a
    // script's answers also include listen and ignore notices that arise while it runs.
    for (const auto& l : lines) server.Receive(client, l + "\n");
    return Take(client);
  }
  std::string Take(int client) {
    // The pending bytes are copied before Sent acknowledges them, because Sent takes them off what
    // is waiting. Acknowledging the full size leaves nothing behind for the next Take.
    std::string out(server.Pending(client));
    server.Sent(client, out.size());
    return out;
  }
  // The greeting is read and thrown away, so later expectations begin with the answer to the
  // test's own first line.
  int Greeted() {
    const int c = server.Connect();
    Say(c, {"hello"});
    return c;
  }
  std::vector<std::string> Shown() {
    DisplayFrame frame;
    // False from Compose means no client screen is to be shown. The empty list therefore stands
    // for the display staying with Pixelune's own lines, which differs from a client screen of
    // blank rows.
    if (!server.Compose(frame)) return {};
    return {frame.text.begin(), frame.text.begin() + frame.count};
  }
  // The backlight level the tick at `frame` asks of the display; -1 none.
  int Light(std::int64_t frame) {
    // Time is set outright rather than advanced, so a test may name frames by number and leap over
    // those between.
    clock.now = frame * kFrameNs;
    DisplayFrame f;
    // The result is ignored on purpose: a level can be asked for even when no client screen shows,
    // as when a screen has just been deleted and the user's level returns.
    server.Compose(f);
    return f.backlight;
  }

  // The clock and the settings must stay declared before the server. Members are built in
  // declaration order, and the server's initializer is handed both of them.
  FakeClock clock;
  // The bar characters are plain ASCII and the empty one is a space, so an unfilled bar cell looks
  // like a blank in the expected rows. A test that must tell them apart sets its own characters.
  LcdSettings settings{.C = 20, .L = 4, .barFill = "#", .barEmpty = " "};
  Server server;
};

// Each script's answers, as LCDd 0.5.9 gives them for the same lines (its text driver, 20x4).
TEST(LcdprocServer, AnswersAsLcdd) {
  // Answers do not map one to one to lines. "screen_set s -name Test -priority info -duration 16"
  // brings three successes, one per option, while "-bogus 1" brings two refusals because the value
  // is then read as an option of its own. A refusal can also be followed by success for the same
  // line: "widget_set s n 1 x" gives "Invalid number" and then "success". Blank lines bring
  // nothing at all.
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::string answers;
  } cases[] = {
      {"commands before hello",
       {"noop", "widget_add s t title", "bogus"},
       "huh? Function returned error \"noop\"\nhuh? Function returned error \"widget_add\"\n"
       "huh? Invalid command \"bogus\"\n"},
      {"hello, twice",
       {"hello", "hello"},
       "connect LCDproc 0.5.9 protocol 0.3 lcd wid 20 hgt 4 cellwid 5 cellhgt 8\n"
       "connect LCDproc 0.5.9 protocol 0.3 lcd wid 20 hgt 4 cellwid 5 cellhgt 8\n"},
      {"an empty line and a parse error",
       {"hello", "", "  \t", "\"unclosed", "trailing\\"},
       "connect LCDproc 0.5.9 protocol 0.3 lcd wid 20 hgt 4 cellwid 5 cellhgt 8\n"
       "huh? Could not parse command\nhuh? Could not parse command\n"},
      {"screens",
       {"hello", "screen_add s", "screen_add s", "screen_add", "screen_add a b",
        "screen_del nosuch", "screen_del", "screen_del s", "screen_del s"},
       "connect LCDproc 0.5.9 protocol 0.3 lcd wid 20 hgt 4 cellwid 5 cellhgt 8\n"
       "success\nhuh? Screen already exists\nhuh? Usage: screen_add <screenid>\n"
       "huh? Usage: screen_add <screenid>\nhuh? Unknown screen id\n"
       "huh? Usage: screen_del <screenid>\nsuccess\nhuh? Unknown screen id\n"},
      {"screen_set",
       {"hello", "screen_add s", "screen_set s -name Test -priority info -duration 16",
        "screen_set s -priority 100", "screen_set s -priority bogus", "screen_set s -priority 0",
        "screen_set s -priority -3", "screen_set s -duration x", "screen_set s -wid 10 -hgt 2",
        "screen_set s -backlight bogus", "screen_set s -bogus 1", "screen_set s -name",
        "screen_set s -heartbeat off -cursor on", "screen_set nosuch -name x"},
       "connect LCDproc 0.5.9 protocol 0.3 lcd wid 20 hgt 4 cellwid 5 cellhgt 8\n"
       "success\nsuccess\nsuccess\nsuccess\nsuccess\nhuh? invalid argument at -priority\n"
       "huh? invalid argument at -priority\nhuh? invalid argument at -priority\nsuccess\n"
       "success\nsuccess\nhuh? unknown backlight mode\nsuccess\n"
       "huh? invalid parameter\nhuh? invalid parameter\nhuh? -name requires a parameter\n"
       "success\nsuccess\nhuh? Unknown screen id\n"},
      {"screen_set without a screen",
       {"hello", "screen_set"},
       "connect LCDproc 0.5.9 protocol 0.3 lcd wid 20 hgt 4 cellwid 5 cellhgt 8\n"
       "huh? Usage: screen_set <id> [-name <name>] [-wid <width>] [-hgt <height>] "
       "[-priority <prio>] [-duration <int>] [-timeout <int>] [-heartbeat <type>] "
       "[-backlight <type>] [-cursor <type>] [-cursor_x <xpos>] [-cursor_y <ypos>]\n"},
      {"widget_add and widget_del",
       {"hello", "screen_add s", "widget_add s t title", "widget_add s t title",
        "widget_add s x bogustype", "widget_add nosuch x string", "widget_add s",
        "widget_add s f frame", "widget_add s fs string -in f", "widget_add s g string -in nosuch",
        "widget_add s g string -in t", "widget_add s g string -in", "widget_add s e string extra",
        "widget_del s", "widget_del s nosuch", "widget_del s f", "widget_del s fs"},
       "connect LCDproc 0.5.9 protocol 0.3 lcd wid 20 hgt 4 cellwid 5 cellhgt 8\n"
       "success\nsuccess\nsuccess\nhuh? Invalid widget type\nhuh? Invalid screen id\n"
       "huh? Usage: widget_add <screenid> <widgetid> <widgettype> [-in <id>]\n"
       "success\nsuccess\nhuh? Error finding frame\nhuh? Error finding frame\n"
       "huh? Specify a frame to place widget in\nsuccess\n"
       "huh? Usage: widget_del <screenid> <widgetid>\nhuh? Invalid widget id\nsuccess\n"
       "huh? Invalid widget id\n"},
      {"widget_set",
       {"hello",
        "screen_add s",
        "widget_add s t title",
        "widget_add s a string",
        "widget_add s h hbar",
        "widget_add s n num",
        "widget_add s i icon",
        "widget_add s sc scroller",
        "widget_add s f frame",
        "widget_set s t",
        "widget_set s t a b",
        "widget_set s t \"Hello\"",
        "widget_set s a 1 2 \"abc\"",
        "widget_set s a 1 2",
        "widget_set s a x 2 abc",
        "widget_set s nosuch 1 2 x",
        "widget_set s h 1 3 50",
        "widget_set s h 1 x 3",
        "widget_set s h -5 2 3",
        "widget_set s h 1 2 x",
        "widget_set s n 1",
        "widget_set s n 1 x",
        "widget_set s n 5 11",
        "widget_set s i 18 1 HEART_FILLED",
        "widget_set s i 18 1 NOSUCH",
        "widget_set s i 1 1",
        "widget_set s sc 1 2 20 2 h 2 \"text\"",
        "widget_set s sc 1 2 20 2 x 2 bad",
        "widget_set s sc 1 2 20 2 h 2",
        "widget_set s sc 1 2 20 2 m -3 t",
        "widget_set s f 1 1 10 2 10 4 v 8",
        "widget_set s f 1 1 10 2 10 4 x 8",
        "widget_set s f 1 1 10 2 10 4 v"},
       "connect LCDproc 0.5.9 protocol 0.3 lcd wid 20 hgt 4 cellwid 5 cellhgt 8\n"
       "success\nsuccess\nsuccess\nsuccess\nsuccess\nsuccess\nsuccess\nsuccess\n"
       "huh? Usage: widget_set <screenid> <widgetid> <widget-SPECIFIC-data>\n"
       "huh? Wrong number of arguments\nsuccess\nsuccess\nhuh? Wrong number of arguments\n"
       "huh? Invalid coordinates\nhuh? Unknown widget id\nsuccess\n"
       "huh? Invalid coordinates\nsuccess\nhuh? Invalid coordinates\nsuccess\nsuccess\n"
       "huh? Wrong number of arguments\nhuh? Invalid number\nsuccess\nsuccess\n"
       "success\nhuh? Invalid icon name\nhuh? Wrong number of arguments\n"
       "success\nhuh? Invalid direction\nhuh? Wrong number of arguments\nsuccess\n"
       "success\nhuh? Invalid direction\nhuh? Wrong number of arguments\n"},
      {"client and the rest",
       {"hello",
        "client_set -name foo",
        "client_set -name",
        "client_set -bogus",
        "client_set -name a b",
        "client_set -heartbeat on",
        "client_add_key A",
        "client_del_key A",
        "menu_add_item \"\" a action \"x\"",
        "backlight on",
        "backlight bogus",
        "backlight",
        "backlight on off",
        "output on",
        "noop",
        "noop x",
        "sleep 1",
        "sleep 99",
        "sleep",
        "sleep x",
        "bogus"},
       "connect LCDproc 0.5.9 protocol 0.3 lcd wid 20 hgt 4 cellwid 5 cellhgt 8\n"
       "success\nhuh? Usage: client_set -name <name>\nhuh? Usage: client_set -name <name>\n"
       "huh? Usage: client_set -name <name>\n"
       "huh? invalid parameter (heartbeat)\nhuh? invalid parameter (on)\n"
       "success\nsuccess\nsuccess\nsuccess\nsuccess\n"
       "huh? Usage: backlight {on|off|toggle|blink|flash}\n"
       "huh? Usage: backlight {on|off|toggle|blink|flash}\nsuccess\n"
       "noop complete\nnoop complete\n"
       "sleeping 1 seconds\nhuh? ignored (not fully implemented)\n"
       "sleeping 60 seconds\nhuh? ignored (not fully implemented)\n"
       "huh? Usage: sleep <secs>\nhuh? invalid parameter...\nhuh? Invalid command \"bogus\"\n"},
  };
  // Each script gets a new server, so ids such as "s" can recur from case to case without meeting
  // "already exists".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    // Connects without the helper's hello, since the greeting is part of the answers compared here
    // and one script tests commands sent before it.
    const int client = r.server.Connect();
    EXPECT_EQ(r.Say(client, c.lines), c.answers);
    EXPECT_FALSE(r.server.Finished(client));  // no answer ends the connection
  }
}

TEST(LcdprocServer, ByeEndsTheConnectionWithoutAnswer) {
  Rig r;
  const int c = r.Greeted();
  // The noop after bye brings no answer either, so lines that arrive behind bye are not carried
  // out. The connection is then reported as finished, and the caller is the one to disconnect it.
  EXPECT_EQ(r.Say(c, {"bye", "noop"}), "");
  EXPECT_TRUE(r.server.Finished(c));
}

TEST(LcdprocServer, LinesMaySpanReadsAndShareThem) {
  Rig r;
  const int c = r.Greeted();
  // A piece without LF brings no answer and is kept. The second read completes "noop" and leaves
  // another "no" behind, which the third read completes; its CR before the LF is not taken as part
  // of the command.
  r.server.Receive(c, "no");
  r.server.Receive(c, "op\nno");
  EXPECT_EQ(r.Take(c), "noop complete\n");
  r.server.Receive(c, "op\r\nnoop\n");
  EXPECT_EQ(r.Take(c), "noop complete\nnoop complete\n");
}

// The screen drawn into the 20x4 cells, with the bargraph's characters.
TEST(LcdprocServer, DrawsWidgetsIntoTheCells) {
  struct Case {
    const char* name;
    std::vector<std::string> widgets;  // widget_add and widget_set lines after screen "s"
    // Matters for the scroller, which moves one step every two frames: at frame 6 it has moved 3
    // steps, so its 6-column box shows "345678" out of the ten digits.
    std::int64_t frame;
    std::vector<std::string> shown;
  } cases[] = {
      {"title and a string cut at the edge",
       {"widget_add s t title", "widget_set s t Hello", "widget_add s a string",
        "widget_set s a 15 3 \"abcdefghij\""},
       0,
       {"## Hello ###########", "                    ", "              abcdef",
        "                    "}},
      {"bars: a thin rest is empty, a half cell filled, the edge cuts",
       {"widget_add s h hbar", "widget_set s h 1 2 52", "widget_add s h2 hbar",
        "widget_set s h2 15 3 100", "widget_add s v vbar", "widget_set s v 20 4 20"},
       0,
       {"                    ", "##########         #", "              ######",
        "                   #"}},
      {"num as big digits from the top line, a colon one cell wide, icons as characters",
       {"widget_add s n num", "widget_set s n 5 3", "widget_add s c num", "widget_set s c 9 10",
        "widget_add s i icon", "widget_set s i 18 1 HEART_FILLED", "widget_add s j icon",
        "widget_set s j 19 1 ARROW_UP"},
       0,
       {"     _           #^ ", "     _| .           ", "     _| .           ",
        "                    "}},
      {"num cut at the right edge",
       {"widget_add s n num", "widget_set s n 19 8"},
       0,
       {"                   _", "                  |_", "                  |_",
        "                    "}},
      {"controls from a client show as blanks",
       {"widget_add s a string", "widget_set s a 1 1 \"a\\tb\\nc\""},
       0,
       {"a b c               ", "                    ", "                    ",
        "                    "}},
      {"a horizontal scroller swings, one step every two frames",
       {"widget_add s sc scroller", "widget_set s sc 3 2 8 2 h 2 \"0123456789\""},
       6,
       {"                    ", "  345678            ", "                    ",
        "                    "}},
      {"a frame holds its widgets within its box",
       {"widget_add s f frame", "widget_set s f 2 2 6 3 5 2 v 8", "widget_add s a string -in f",
        "widget_set s a 1 1 \"inside and out\"", "widget_add s b string -in f",
        "widget_set s b 2 2 \"xy\""},
       0,
       {"                    ", " insid              ", "  xy                ",
        "                    "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    Rig r;
    const int client = r.Greeted();
    // Foreground priority puts the screen above Pixelune's own lines at once, without waiting for
    // its turn. The heartbeat is turned off because it would otherwise draw over the last cell of
    // the first line.
    std::vector<std::string> lines = {"screen_add s",
                                      "screen_set s -priority foreground -heartbeat off"};
    lines.insert(lines.end(), c.widgets.begin(), c.widgets.end());
    const std::string answers = r.Say(client, lines);
    // A refused setup line would leave its widget undrawn and make the row comparison hard to
    // read, so the script is first checked to contain no refusal.
    EXPECT_EQ(answers.find("huh?"), std::string::npos) << answers;
    r.clock.now = c.frame * kFrameNs;
    EXPECT_EQ(r.Shown(), c.shown);
  }
}

// Sessions and what one line of the display shows at given frames, as LCDd 0.5.9 draws them
// with its text driver (see the side-by-side test with LCDd among the peers' tests).
TEST(LcdprocServer, DrawsOverTimeAsLcdd) {
  // One sample of one row. For the 21-letter title on 20 columns the marks leave a room of 14, so
  // the text has 7 steps to travel. It reaches the far end at frame 11, rests there through frame
  // 25, which is 15 frames, and is back at frame 32. After another 15 frames it moves again at 47,
  // 42 frames after the first step at 5. On 16 columns the room is 10 and the same sum, 2 * (7 +
  // 10), gives 34.
  struct At {
    std::int64_t frame;
    int line;  // 0-based
    std::string text;
  };
  // The scrollers differ in how they repeat. The marquee has 10 letters and a gap of 4, half its
  // box of 8, so it comes round after 14 frames. The h scroller shows 6 of 10 letters, travels 4
  // steps and holds each end for two frames in all, which makes a cycle of 10: "abcdef" at frames
  // 9 and 10, "bcdefg" at 11. The tall frame has 5 lines in a box of 2, hence four positions; it
  // moves at frames 4, 12 and 20 and is back at the top at 28.
  struct Case {
    const char* name;
    int columns, lines;
    // A session that says nothing of the heartbeat gets it drawn, which the heartbeat case relies
    // on. In the icon case the order of the lines counts: stop is two characters wide, and pause,
    // placed one column further, covers its second one, leaving "[|".
    std::vector<std::string> session;  // after hello and screen_add s
    // The frames rise but leave gaps, for example from 11 to 25. What is drawn must therefore
    // follow from the clock, not from how many times Compose was called.
    std::vector<At> expected;
  } cases[] = {
      {"a long title rests at each end for its room plus one frame",
       20,
       4,
       {"screen_set s -heartbeat off", "widget_add s t title",
        "widget_set s t ABCDEFGHIJKLMNOPQRSTU"},
       {{0, 0, "## ABCDEFGHIJKLMN ##"},
        {4, 0, "## ABCDEFGHIJKLMN ##"},
        {5, 0, "## BCDEFGHIJKLMNO ##"},
        {11, 0, "## HIJKLMNOPQRSTU ##"},
        {25, 0, "## HIJKLMNOPQRSTU ##"},
        {26, 0, "## GHIJKLMNOPQRST ##"},
        {32, 0, "## ABCDEFGHIJKLMN ##"},
        {47, 0, "## BCDEFGHIJKLMNO ##"}}},
      {"the same at 16x2: a cycle of 34 frames",
       16,
       2,
       {"screen_set s -heartbeat off", "widget_add s t title", "widget_set s t ABCDEFGHIJKLMNOPQ"},
       {{2, 0, "## ABCDEFGHIJ ##"},
        {3, 0, "## BCDEFGHIJK ##"},
        {9, 0, "## HIJKLMNOPQ ##"},
        {19, 0, "## HIJKLMNOPQ ##"},
        {20, 0, "## GHIJKLMNOP ##"},
        {37, 0, "## BCDEFGHIJK ##"}}},
      {"the heartbeat: open two frames in eight, over what is drawn there",
       20,
       4,
       {"widget_add s a string", "widget_set s a 15 1 abcdefgh"},
       {{0, 0, "              abcde#"},
        {4, 0, "              abcde-"},
        {5, 0, "              abcde#"},
        {6, 0, "              abcde-"},
        {14, 0, "              abcde-"}}},
      {"the heartbeat turned off, the key without its dash",
       20,
       4,
       {"screen_set s heartbeat off", "widget_add s a string", "widget_set s a 15 1 abcdefgh"},
       {{4, 0, "              abcdef"}}},
      {"a block cursor blinks where the client puts it",
       20,
       4,
       {"screen_set s -heartbeat off -cursor on -cursor_x 5 -cursor_y 2"},
       {{1, 1, "                    "},
        {2, 1, "    #               "},
        {4, 1, "                    "}}},
      {"an underline cursor",
       20,
       4,
       {"screen_set s -heartbeat off cursor under cursor_x 20 cursor_y 4"},
       {{3, 3, "                   _"}}},
      {"a tall frame scrolls up a line every eight frames and wraps to the top",
       20,
       4,
       {"screen_set s -heartbeat off", "widget_add s f frame", "widget_set s f 1 1 10 2 10 5 v 8",
        "widget_add s a string -in f", "widget_set s a 1 1 row1", "widget_add s b string -in f",
        "widget_set s b 1 2 row2", "widget_add s c string -in f", "widget_set s c 1 3 row3",
        "widget_add s d string -in f", "widget_set s d 1 4 row4", "widget_add s e string -in f",
        "widget_set s e 1 5 row5"},
       {{3, 0, "row1                "},
        {4, 0, "row2                "},
        {20, 0, "row4                "},
        {20, 1, "row5                "},
        {28, 0, "row1                "},
        {28, 2, "                    "}}},
      {"a wide frame does not scroll: cut at its edge",
       20,
       4,
       {"screen_set s -heartbeat off", "widget_add s f frame", "widget_set s f 1 1 5 1 10 1 h 1",
        "widget_add s a string -in f", "widget_set s a 1 1 abcdefghij"},
       {{0, 0, "abcde               "}, {3, 0, "abcde               "}}},
      {"a marquee comes round after half its box blank",
       20,
       4,
       {"screen_set s -heartbeat off", "widget_add s m scroller",
        "widget_set s m 1 1 8 1 m 1 ABCDEFGHIJ"},
       {{0, 0, "ABCDEFGH            "},
        {7, 0, "HIJ    A            "},
        {10, 0, "    ABCD            "},
        {14, 0, "ABCDEFGH            "}}},
      {"a scroller going and coming back rests a frame at each end",
       20,
       4,
       {"screen_set s -heartbeat off", "widget_add s h scroller",
        "widget_set s h 10 2 15 2 h 1 abcdefghij"},
       {{3, 1, "         defghi     "},
        {4, 1, "         efghij     "},
        {5, 1, "         efghij     "},
        {6, 1, "         defghi     "},
        {9, 1, "         abcdef     "},
        {10, 1, "         abcdef     "},
        {11, 1, "         bcdefg     "}}},
      {"icons in any case, in LCDd's text forms, each over the last",
       20,
       4,
       {"screen_set s -heartbeat off", "widget_add s a icon", "widget_set s a 1 1 stop",
        "widget_add s b icon", "widget_set s b 2 1 PAUSE", "widget_add s c icon",
        "widget_set s c 3 1 ff", "widget_add s d icon", "widget_set s d 4 1 heart_filled",
        "widget_add s e icon", "widget_set s e 5 1 Heart_Open", "widget_add s f icon",
        "widget_set s f 7 1 FR", "widget_add s g icon", "widget_set s g 10 1 next",
        "widget_add s h icon", "widget_set s h 13 1 prev", "widget_add s i icon",
        "widget_set s i 16 1 rec"},
       {{0, 0, "[|>#- << >| |< ()   "}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    // The server already exists here and still takes up the new size, so it reads the settings
    // when it needs them. They are set before hello because the greeting states the width and
    // height.
    r.settings.C = static_cast<std::int16_t>(c.columns);
    r.settings.L = static_cast<std::int16_t>(c.lines);
    const int client = r.Greeted();
    std::vector<std::string> lines = {"screen_add s", "screen_set s -priority foreground"};
    lines.insert(lines.end(), c.session.begin(), c.session.end());
    const std::string answers = r.Say(client, lines);
    EXPECT_EQ(answers.find("huh?"), std::string::npos) << answers;
    for (const At& at : c.expected) {
      r.clock.now = at.frame * kFrameNs;
      const auto shown = r.Shown();
      // Guards the indexing below, as Shown returns an empty list when no client screen is up.
      // Being an ASSERT it leaves the whole test, so later cases do not run after such a failure.
      ASSERT_GT(shown.size(), static_cast<std::size_t>(at.line));
      EXPECT_EQ(shown[static_cast<std::size_t>(at.line)], at.text) << "frame " << at.frame;
    }
  }
}

// With a visible empty character the leftover of a bar can be seen: 12 pixels are 2 full cells of
// 5 and a rest of 2, too thin to fill, so the third cell gets the empty character. The cells
// beyond the bar's length stay blank and are not padded with it.
TEST(LcdprocServer, BarsUseTheBargraphCharacters) {
  Rig r;
  r.settings.barFill = "*";
  r.settings.barEmpty = ".";
  const int c = r.Greeted();
  r.Say(c, {"screen_add s", "screen_set s -priority foreground -heartbeat off",
            "widget_add s h hbar", "widget_set s h 1 1 12"});
  EXPECT_EQ(r.Shown()[0], "**.                 ");
}

// Pixelune's own lines are one info screen, the first of the turns.
TEST(LcdprocServer, ScreensTakeTurnsByClassThenDuration) {
  // The round measured here is 32 frames of own lines, 8 of "one", 32 of "two" by default, and
  // then the own lines again, 72 frames in all. Each notice is collected right after the tick that
  // caused it.
  Rig r;
  EXPECT_TRUE(r.Shown().empty());  // no client: the own lines
  const int a = r.Greeted();
  EXPECT_EQ(r.Say(a, {"screen_add one", "screen_set one -duration 8", "screen_add two",
                      "screen_set two -heartbeat off", "widget_add two t string",
                      "widget_set two t 1 1 deux"}),
            "success\nsuccess\nsuccess\nsuccess\nsuccess\nsuccess\n");
  // Own lines for the default 32 frames, then each screen for its own duration.
  r.clock.now = 32 * kFrameNs - 1;
  // One nanosecond before the turn ends the own lines still hold; the next nanosecond belongs to
  // "one". The boundary itself is part of the new turn.
  EXPECT_TRUE(r.Shown().empty());
  r.clock.now += 1;
  EXPECT_FALSE(r.Shown().empty());
  EXPECT_EQ(r.Take(a), "listen one\n");
  r.clock.now += 8 * kFrameNs;
  EXPECT_EQ(r.Shown()[0], "deux                ");
  // At a change of turn the screen that goes is told before the one that comes, and both notices
  // are due in the same tick.
  EXPECT_EQ(r.Take(a), "ignore one\nlisten two\n");
  r.clock.now += 32 * kFrameNs;
  EXPECT_TRUE(r.Shown().empty());
  EXPECT_EQ(r.Take(a), "ignore two\n");

  // A higher class shows at once, and alone, while it lasts; hidden never shows.
  const int b = r.Greeted();
  EXPECT_EQ(r.Say(b, {"screen_add h", "screen_set h -priority hidden"}), "success\nsuccess\n");
  // The notice comes along with the answers, without a Compose in between: raising the priority
  // already re-decides which screen shows. For screen_set the success stands before the notice.
  EXPECT_EQ(r.Say(b, {"screen_add alert", "screen_set alert -priority alert"}),
            "success\nsuccess\nlisten alert\n");
  r.clock.now += 100 * kFrameNs;
  // Called for its effect alone. After 100 frames, more than three default turns, an alert that
  // took turns would have been told to ignore, and the empty answer below shows that it was not.
  r.Shown();
  EXPECT_EQ(r.Take(b), "");
  EXPECT_EQ(r.Say(b, {"screen_set alert -priority background"}), "success\nignore alert\n");
  EXPECT_TRUE(r.Shown().empty());

  // The screen showing goes with its client: the turn moves on.
  r.Say(b, {"screen_set alert -priority foreground"});
  EXPECT_FALSE(r.Shown().empty());
  // Disconnecting must let go of the showing screen as deleting it does, or the display would go
  // on referring to a screen whose client is gone.
  r.server.Disconnect(b);
  EXPECT_TRUE(r.Shown().empty());
  EXPECT_EQ(r.server.Showing(), "");
  // The first client is untouched by the other's leaving, and since "one" is not on the display
  // its deletion brings no ignore notice.
  EXPECT_EQ(r.Say(a, {"screen_del one"}), "success\n");
}

// A timeout counts the frames its screen was shown, across its turns; the screen then goes as if
// deleted. Alerts do not take turns: the first holds the display.
TEST(LcdprocServer, TimeoutsAndAlerts) {
  Rig r;
  const int c = r.Greeted();
  // The timeout of 40 is longer than one turn of 32, so the count must carry over. The screen
  // shows from frame 32 to 64, waits while the own lines have 64 to 96, and has its last 8 frames
  // from 96 to 104.
  EXPECT_EQ(r.Say(c, {"screen_add t", "screen_set t -timeout 40"}), "success\nsuccess\n");
  r.clock.now = 32 * kFrameNs;  // after our lines' turn: 32 frames of 40
  EXPECT_FALSE(r.Shown().empty());
  r.clock.now = 64 * kFrameNs;
  EXPECT_TRUE(r.Shown().empty());
  r.clock.now = 96 * kFrameNs;
  EXPECT_FALSE(r.Shown().empty());
  EXPECT_EQ(r.Take(c), "listen t\nignore t\nlisten t\n");
  // The last nanosecond of the 40th frame still shows the screen; at frame 104 exactly it is gone.
  // The client hears just the ignore notice, and the id is unknown from then on.
  r.clock.now = 104 * kFrameNs - 1;
  EXPECT_FALSE(r.Shown().empty());
  r.clock.now += 1;
  EXPECT_TRUE(r.Shown().empty());
  EXPECT_EQ(r.Take(c), "ignore t\n");
  EXPECT_EQ(r.Say(c, {"screen_set t -name x"}), "huh? Unknown screen id\n");
  // Its texts are given back: as many screens again as the bound allows.
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(r.Say(c, {"screen_add u" + std::to_string(i)}), "success\n");

  const int d = r.Greeted();
  // The second alert gets its success but no listen notice, since one of the same class already
  // holds the display.
  EXPECT_EQ(r.Say(d, {"screen_add a", "screen_set a -priority alert", "screen_add b",
                      "screen_set b -priority alert"}),
            "success\nsuccess\nlisten a\nsuccess\nsuccess\n");
  r.clock.now += 500 * kFrameNs;
  r.Shown();
  // Far more than a turn has passed and the first alert is still the one named, which tells that
  // alerts wait for the first to go rather than rotate.
  EXPECT_EQ(r.server.Showing(), "/a");
  // Deleting the holder hands the display over within the same command: both notices precede the
  // success that ends it.
  EXPECT_EQ(r.Say(d, {"screen_del a"}), "ignore a\nlisten b\nsuccess\n");
}

// A client's backlight wish applies while its screen shows, the screen's before the client's,
// and the user's own level comes back after; the frame asks only when the level changes.
TEST(LcdprocServer, ABacklightWishAppliesWhileItsScreenShows) {
  Rig r;
  // The level is neither 0 nor full, so the steps below can tell the user's own level from dark
  // and from fully lit.
  r.settings.backlight = 10;
  const int c = r.Greeted();
  EXPECT_EQ(r.Say(c, {"backlight off", "screen_add s", "screen_set s -priority foreground"}),
            "success\nsuccess\nsuccess\nlisten s\n");
  EXPECT_EQ(r.Light(0), 0);
  // -1 stands for no change. The wish for 0 was already reported at frame 0, so the next tick must
  // not ask for it again.
  EXPECT_EQ(r.Light(1), -1);
  EXPECT_EQ(r.Say(c, {"backlight toggle"}), "success\n");
  // Toggling from off lights the display at the user's level of 10, not at full.
  EXPECT_EQ(r.Light(2), 10);
  // The screen's blink goes round the lit state (still lit from the toggle): dark two frames
  // in sixteen.
  EXPECT_EQ(r.Say(c, {"backlight off", "screen_set s -backlight blink"}), "success\nsuccess\n");
  std::vector<int> levels;
  // Frames are walked one by one because a change is reported once. The display is still at 10, so
  // frame 16 reports nothing; 0 comes at frame 30, and the -1 at 31 means it is still dark. The
  // client's own "off" has no part in this, as the screen's blink comes first.
  for (int f = 16; f < 32; ++f) levels.push_back(r.Light(f));
  EXPECT_EQ(levels,
            (std::vector<int>{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, -1}));
  // Open: the client's wish again; a user who keeps the backlight dark sees it full for the
  // client.
  r.settings.backlight = 0;
  EXPECT_EQ(r.Say(c, {"screen_set s -backlight open", "backlight on"}), "success\nsuccess\n");
  // With the user's level at 0, "on" would change nothing if it used that level, so full, 15, is
  // asked for instead.
  EXPECT_EQ(r.Light(40), 15);
  r.settings.backlight = 7;
  EXPECT_EQ(r.Say(c, {"screen_del s"}), "ignore s\nsuccess\n");
  // The level changed to 7 while the client's wish was in force, and the value that comes back is
  // the current setting, not the one from before the wish.
  EXPECT_EQ(r.Light(41), 7);
  EXPECT_EQ(r.Light(42), -1);
}

// The wish reaches the display's driver once per change, with our lines or without.
TEST(LcdprocServer, TheDisplayGetsTheBacklightWish) {
  // A display driver that keeps the levels it is given and discards the rest, so a repeated or
  // missing call shows up as a longer or shorter list.
  struct Lamp : DisplayDriver {
    void Open(OpenKind) override {}
    void Close() override {}
    void Reset() override {}
    void WriteFrame(const DisplayFrame&) override {}
    void SetContrast(int) override {}
    void SetBacklight(int level) override { levels.push_back(level); }
    bool ControlsAsBlanks() const override { return false; }
    std::vector<int> levels;
  } lamp;
  Rig r;
  r.settings.backlight = 12;
  LineWriter writer([&] { return &lamp; });
  // The flag tells Compose whether Pixelune has lines of its own in this tick, and the writer
  // hands it through unchanged.
  writer.SetOverlay([&](DisplayFrame& f, bool own) { return r.server.Compose(f, own); });
  // Plays one tick of the display in either of its two forms: with a frame of own lines, or with
  // the overlay alone when there are none.
  auto tick = [&](bool ownLines) {
    if (!ownLines) return writer.OverlayOnly(4);
    writer.BeginFrame(1);
    writer.BeginLine(0);
    writer.WriteLine("own");
    writer.EndFrame();
  };
  const int c = r.Greeted();
  r.Say(c, {"backlight off", "screen_add s", "screen_set s -priority foreground"});
  tick(true);
  tick(false);
  // Two ticks, one of each kind, and a single entry: the second does not send the level again.
  EXPECT_EQ(lamp.levels, std::vector<int>{0});
  r.Say(c, {"screen_set s -priority background"});  // our lines' turn
  tick(true);
  tick(true);
  // The background screen gives way to the own lines, so the user's 12 returns on the first tick
  // and the second adds nothing.
  EXPECT_EQ(lamp.levels, (std::vector<int>{0, 12}));
  r.Say(c, {"screen_set s -priority alert"});
  tick(false);
  r.server.Disconnect(c);
  tick(false);  // nothing to show, the level comes back all the same
  EXPECT_EQ(lamp.levels, (std::vector<int>{0, 12, 0, 12}));
}

// The order is the reverse of screen_set, where success comes before the notice: here the ignore
// is sent while the screen is being taken down, and success follows once it is gone.
TEST(LcdprocServer, DeletingTheScreenShowingIgnoresItFirst) {
  Rig r;
  const int c = r.Greeted();
  EXPECT_EQ(r.Say(c, {"screen_add s", "screen_set s -priority foreground"}),
            "success\nsuccess\nlisten s\n");
  EXPECT_EQ(r.Say(c, {"screen_del s"}), "ignore s\nsuccess\n");
}

// Hostile clients: every bound holds, the client past it gets a huh? or is dropped, and the
// others go on.
TEST(LcdprocServer, BoundsHold) {
  Limits limits;
  // The bounds are set low so that a few lines reach each of them. Two clients are enough to leave
  // one working connection beside the one that misbehaves.
  limits.clients = 2;
  limits.screensPerClient = 2;
  limits.widgetsPerScreen = 3;
  limits.lineBytes = 64;
  limits.outputBytes = 200;
  Rig r(limits);
  const int calm = r.Greeted();

  const int many = r.Greeted();
  EXPECT_EQ(r.Say(many, {"screen_add a", "screen_add b", "screen_add c"}),
            "success\nsuccess\nhuh? Too many screens\n");
  EXPECT_EQ(r.Say(many, {"widget_add a 1 string", "widget_add a 2 string", "widget_add a 3 string",
                         "widget_add a 4 string"}),
            "success\nsuccess\nsuccess\nhuh? Too many widgets\n");
  // At the bound Connect returns -1 instead of an id, and the clients already there keep their
  // connections.
  EXPECT_EQ(r.server.Connect(), -1);
  EXPECT_FALSE(r.server.Finished(many));

  // The bound is 64 bytes and 65 arrive without an end of line. Waiting for the LF would let a
  // client grow the buffer without limit, so the length is judged as the bytes come in.
  r.server.Receive(many, std::string(65, 'x'));  // no LF yet: already too long
  EXPECT_EQ(r.Take(many), "huh? Line too long\n");
  EXPECT_TRUE(r.server.Finished(many));
  // Being finished does not free the place by itself; Disconnect does, and the next Greeted
  // depends on it.
  r.server.Disconnect(many);

  // Answers that are never read: dropped past the bound, not kept.
  const int deaf = r.Greeted();
  r.Take(deaf);
  // "noop complete" with its LF is 14 bytes, so 14 answers make 196 and the 15th passes the bound
  // of 200. The loop may run to 20 but stops once the client is reported finished.
  for (int i = 0; i < 20 && !r.server.Finished(deaf); ++i) r.server.Receive(deaf, "noop\n");
  EXPECT_TRUE(r.server.Finished(deaf));
  EXPECT_TRUE(r.server.Pending(deaf).empty());

  // Bytes of any value, in lines within the bound: answers, never a stop.
  for (int i = 0; i < 256; i += 32) {
    std::string garbage;
    for (int k = i; k < i + 32; ++k) garbage.push_back(static_cast<char>(k));
    r.server.Receive(calm, garbage + "\n");
    r.Take(calm);
  }
  EXPECT_FALSE(r.server.Finished(calm));
  EXPECT_EQ(r.Say(calm, {"noop"}), "noop complete\n");
}

// Ten seconds to say hello; ten seconds to take some of the answers waiting. A quiet client that
// said hello stays.
TEST(LcdprocServer, SilentAndDeafConnectionsAreLetGo) {
  Rig r;
  // Each of the four differs in one thing: mute never says hello, quiet has nothing waiting, deaf
  // takes none of its answer, and slow takes a part of its own.
  const int mute = r.server.Connect();
  const int quiet = r.Greeted();
  const int deaf = r.Greeted();
  const int slow = r.Greeted();
  r.server.Receive(deaf, "noop\n");
  r.server.Receive(slow, "noop\nnoop\n");
  DisplayFrame frame;
  r.clock.now = 10'000'000'000 - 1;
  // Taking 5 of 28 bytes one nanosecond before the limit starts slow's ten seconds afresh, which
  // keeps it when deaf is let go at the limit.
  r.server.Sent(slow, 5);  // takes part of its answers
  r.server.Compose(frame);
  // All four still count just before the limit, so letting go one nanosecond early would be
  // noticed.
  EXPECT_EQ(r.server.ClientCount(), 4u);
  r.clock.now += 1;
  r.server.Compose(frame);
  EXPECT_TRUE(r.server.Finished(mute));
  EXPECT_TRUE(r.server.Finished(deaf));
  EXPECT_FALSE(r.server.Finished(quiet));
  EXPECT_FALSE(r.server.Finished(slow));
  // A hundred seconds later slow has taken nothing more of the 23 bytes left and goes as well.
  // Quiet stays however long it is silent, as no answer is waiting for it.
  r.clock.now += 100'000'000'000;
  r.server.Compose(frame);
  EXPECT_FALSE(r.server.Finished(quiet));
  EXPECT_TRUE(r.server.Finished(slow));
}

// Texts count against one share per client, and what is deleted is given back.
TEST(LcdprocServer, AClientsTextsShareOneBudget) {
  Limits limits;
  // Beyond the records themselves there are 700 bytes for ids, names and texts. One text of 500
  // fits, and two do not.
  limits.clientBytes = sizeof(Screen) + 2 * sizeof(Widget) + 700;
  Rig r(limits);
  const int c = r.Greeted();
  const std::string text(500, 'x');
  EXPECT_EQ(r.Say(c, {"screen_add s", "widget_add s a string", "widget_set s a 1 1 " + text,
                      "widget_add s b string", "widget_set s b 1 1 " + text}),
            "success\nsuccess\nsuccess\nsuccess\nhuh? Too much text\n");
  // The refused text goes in as soon as the first widget is deleted, which shows both that the
  // deletion gave its bytes back and that the refusal left the second widget usable.
  EXPECT_EQ(r.Say(c, {"widget_del s a", "widget_set s b 1 1 " + text}), "success\nsuccess\n");
  EXPECT_EQ(r.Say(c, {"screen_del s", "screen_add t", "widget_add t a string",
                      "widget_set t a 1 1 " + text}),
            "success\nsuccess\nsuccess\nsuccess\n");

  // A screen's name counts too: renaming and deleting screens cannot wear the count down. The
  // budget misses the second text by one byte.
  limits.clientBytes = sizeof(Screen) + 2 + 2 * (sizeof(Widget) + 1) + 2 * text.size() - 1;
  Rig renamed(limits);
  const int d = renamed.Greeted();
  EXPECT_EQ(renamed.Say(d, {"screen_add s", "widget_add s a string", "widget_set s a 1 1 " + text}),
            "success\nsuccess\nsuccess\n");
  // Each round must give back exactly what it took. If it returned too much, even by one byte over
  // the eight rounds, the text refused below would fit; if it returned too little, the adds would
  // in time start to fail.
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(renamed.Say(d, {"screen_add u", "screen_set u -name " + std::string(100, 'n'),
                              "screen_del u"}),
              "success\nsuccess\nsuccess\n");
  EXPECT_EQ(renamed.Say(d, {"widget_add s b string", "widget_set s b 1 1 " + text}),
            "success\nhuh? Too much text\n");
}

// Every way text comes into a client's share, and every way it leaves: what is held follows
// what the screens hold, and comes back to nothing once they are gone.
TEST(LcdprocServer, TheShareFollowsWhatTheScreensHold) {
  // Held counts the records at their size plus the bytes of the texts. A new screen "s" adds 2,
  // one for its id and one for the name that starts out equal to it; after naming it "abc" the sum
  // is 1 + 3. A widget in a frame also counts the frame's id, so "x" in "f" adds 1 + 1 and its
  // text.
  const std::size_t screen = sizeof(Screen), widget = sizeof(Widget);
  const std::string text(300, 't');
  const struct Case {
    const char* name;
    std::vector<std::string> in;
    // Refused commands must leave no trace in this sum. In the case with three oversized words,
    // what is held is just the screen and the widget with their ids.
    std::size_t held;  // once `in` is done
    std::vector<std::string> out;
  } cases[] = {
      {"a screen, by its id and its name", {"screen_add s"}, screen + 2, {"screen_del s"}},
      {"a name set, set again shorter, and refused",
       {"screen_add s", "screen_set s -name " + text, "screen_set s -name ab -name abc",
        "screen_set s -name " + std::string(300'000, 'n')},
       screen + 1 + 3,
       {"screen_del s"}},
      {"a string's text, replaced by a shorter one",
       {"screen_add s", "widget_add s w string", "widget_set s w 1 1 " + text,
        "widget_set s w 1 1 abc"},
       screen + 2 + widget + 1 + 3,
       {"widget_del s w", "screen_del s"}},
      {"a title",
       {"screen_add s", "widget_add s t title", "widget_set s t " + text},
       screen + 2 + widget + 1 + text.size(),
       {"screen_del s"}},
      {"a scroller's text and an icon's name",
       {"screen_add s", "widget_add s r scroller", "widget_set s r 1 1 20 1 h 1 " + text,
        "widget_add s i icon", "widget_set s i 1 1 heart_open"},
       screen + 2 + 2 * (widget + 1) + text.size() + 10,
       {"widget_del s r", "widget_del s i", "screen_del s"}},
      {"a frame taken with what it holds",
       {"screen_add s", "widget_add s f frame", "widget_add s x string -in f",
        "widget_set s x 1 1 " + text},
       screen + 2 + widget + 1 + widget + 1 + 1 + text.size(),
       {"widget_del s f", "screen_del s"}},
      {"a screen deleted with nested frames",
       {"screen_add s", "widget_add s f frame", "widget_add s g frame -in f",
        "widget_add s x string -in g", "widget_set s x 1 1 " + text},
       screen + 2 + widget + 1 + (widget + 1 + 1) + (widget + 1 + 1) + text.size(),
       {"screen_del s"}},
      {"a widget's text refused, a screen and a widget refused",
       {"screen_add s", "widget_add s w string", "widget_set s w 1 1 " + std::string(300'000, 'x'),
        "screen_add " + std::string(300'000, 'y'),
        "widget_add s " + std::string(300'000, 'z') + " string"},
       screen + 2 + widget + 1,
       {"screen_del s"}},
      {"menus and keys are taken and held nowhere",
       {"menu_add_item \"\" m action " + text, "client_add_key " + text},
       0,
       {}},
  };
  for (const Case& c : cases) {
    Limits limits;
    // The refused texts are 300'000 bytes long. The line bound is raised above that, or those
    // lines would end the connection before the share is ever asked.
    limits.lineBytes = 400'000;
    Rig r(limits);
    const int id = r.Greeted();
    r.Say(id, c.in);
    EXPECT_EQ(r.server.Held(id), c.held) << c.name;
    r.Say(id, c.out);
    // The client is still connected at this point, so zero must come from the deletions and not
    // from the connection's end.
    EXPECT_EQ(r.server.Held(id), 0u) << c.name;
  }
}

// A screen that times out gives its share back as one deleted does.
TEST(LcdprocServer, AScreenTimedOutGivesItsShareBack) {
  Rig r;
  const int c = r.Greeted();
  r.Say(c, {"screen_add s", "screen_set s -priority foreground -timeout 8", "widget_add s t title",
            "widget_set s t Bonjour"});
  EXPECT_GT(r.server.Held(c), 0u);
  // The ticks come frame by frame, as a timeout counts frames shown. The screen is up from frame
  // 0, its 8 frames are spent at frame 8, and no command of the client's is involved in removing
  // it.
  for (std::int64_t frame = 0; frame <= 9; ++frame) r.Light(frame);
  EXPECT_EQ(r.server.Held(c), 0u);
}

// The writer has no display to write to, since its driver lookup returns null, yet the preview is
// still kept and must follow the client's screen in the same way.
TEST(LcdprocServer, ThePreviewShowsTheScreenTheDisplayShows) {
  Rig r;
  LineWriter writer([] { return nullptr; });
  writer.SetOverlay([&](DisplayFrame& f, bool own) { return r.server.Compose(f, own); });
  auto tick = [&] {
    // The preview is built up by appending, so it is cleared at the start of a tick; the line
    // break goes in ahead of each line but the first.
    writer.ClearPreview();
    writer.BeginFrame(2);
    for (int i = 0; i < 2; ++i) {
      writer.BeginLine(i);
      if (i > 0) writer.AppendPreview("\r\n");
      writer.WriteLine(i == 0 ? "own" : "lines");
    }
    writer.EndFrame();
    return writer.Preview();
  };
  // Two lines, to match the two that the tick writes, so the client's preview also has exactly one
  // line break.
  r.settings.L = 2;
  EXPECT_EQ(tick(), "own\r\nlines");
  // Without lines of our own and nothing to show, the preview is left as it is.
  writer.OverlayOnly(2);
  EXPECT_EQ(writer.Preview(), "own\r\nlines");
  const int c = r.Greeted();
  r.Say(c, {"screen_add s", "screen_set s -priority foreground -heartbeat off",
            "widget_add s a string", "widget_set s a 2 2 theirs"});
  // A client's screen appears in the preview at full width, 20 cells a row, unlike the own lines,
  // which keep their length. "theirs" at column 2 is 1 blank, 6 letters and 13 blanks.
  EXPECT_EQ(tick(), std::string(20, ' ') + "\r\n theirs" + std::string(13, ' '));
  // Without lines of our own, a screen of our own lines' class has the display to itself.
  r.Say(c, {"screen_set s -priority info"});
  r.clock.now += 100 * kFrameNs;
  writer.ClearPreview();
  // At info priority the screen shares turns with the own lines. A tick without own lines leaves
  // them out of the round, so the screen shows with no wait for their turn to pass.
  writer.OverlayOnly(2);
  EXPECT_EQ(writer.Preview(), std::string(20, ' ') + "\r\n theirs" + std::string(13, ' '));
  r.clock.now += 32 * kFrameNs;
  EXPECT_EQ(tick(), "own\r\nlines");  // its turn over, ours come back with our lines
}

}  // namespace
}  // namespace pixelune::lcdproc
