// What reaches the display for a sequence of frames: the serial rule (whole frames, none when
// nothing changed, one every two seconds) and the HD44780 shadow (only the cells that differ).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "fakes/engine_rig.h"
#include "fakes/pages_rig.h"
#include "helpers/display_frame.h"
#include "output/hd44780_display.h"
#include "output/serial_wire.h"

namespace pixelune {
namespace {

using namespace testing;

// The bytes a frame should give on the wire: the start byte before the first line, a separator
// before each later one. It ignores the written flags, so it only fits frames whose lines were all
// written.
std::vector<std::uint8_t> Bytes(const DisplayFrame& f) {
  std::vector<std::uint8_t> out;
  for (int i = 0; i < f.count; ++i) {
    out.push_back(i == 0 ? serial_wire::kFrameStart : serial_wire::kLineSeparator);
    serial_wire::AppendLine(out, f.text[i]);
  }
  return out;
}

// One step of a sequence: something happens, then a frame is written.
struct Step {
  // The tables name these fields in designated initialisers, which must follow declaration order:
  // moving a field here means reordering the rows.
  enum Event { kNone, kReset, kLoss, kReopen, kOpen } event = kNone;
  std::int64_t afterMs = 100;  // since the previous step
  std::vector<std::string> lines;
  bool sent;            // the frame went out whole
  bool setUp = false;   // the controller's set-up bytes went first
  bool levels = false;  // then the saved contrast and backlight
};

// The two seconds count from the last frame sent, not the last one offered. In the first case the
// frames fall at 100, 200 and 2000 ms: the third comes 1900 ms after the one sent, so it stays
// home. In the restart case "b" goes at 1600 ms, is held at 3100 and goes again at 3600.
TEST(SerialDisplay, FrameSequences) {
  const struct Case {
    const char* name;
    std::int16_t type;
    std::vector<Step> steps;
  } cases[] = {
      {"first frame goes, the same frame stays home",
       kZarvik,
       {{.lines = {"ab", "cd"}, .sent = true},
        {.lines = {"ab", "cd"}, .sent = false},
        {.afterMs = 1800, .lines = {"ab", "cd"}, .sent = false}}},
      {"a frame that differs goes whole",
       kZarvik,
       {{.lines = {"ab", "cd"}, .sent = true}, {.lines = {"ab", "ce"}, .sent = true}}},
      {"the same frame goes again once two seconds have passed",
       kZarvik,
       {{.lines = {"ab", "cd"}, .sent = true},
        {.afterMs = 1999, .lines = {"ab", "cd"}, .sent = false},
        {.afterMs = 1, .lines = {"ab", "cd"}, .sent = true},
        {.afterMs = 100, .lines = {"ab", "cd"}, .sent = false}}},
      {"a change restarts the two seconds",
       kZarvik,
       {{.lines = {"a"}, .sent = true},
        {.afterMs = 1500, .lines = {"b"}, .sent = true},
        {.afterMs = 1500, .lines = {"b"}, .sent = false},
        {.afterMs = 500, .lines = {"b"}, .sent = true}}},
      {"applied templates send the whole frame after the set-up",
       kCrystalfontz,
       {{.lines = {"ab"}, .sent = true},
        {.event = Step::kReset, .lines = {"ab"}, .sent = true, .setUp = true}}},
      {"opened again by the settings: the saved levels, the whole frame",
       kZarvik,
       {{.lines = {"ab"}, .sent = true},
        {.event = Step::kOpen, .lines = {"ab"}, .sent = true, .levels = true}}},
      // Nothing is written while nothing changes: the loss is found all the same.
      {"a device back from a loss gets the set-up and the whole frame",
       kCrystalfontz,
       {{.lines = {"ab"}, .sent = true},
        {.event = Step::kLoss, .lines = {"ab"}, .sent = false},
        {.event = Step::kReopen, .afterMs = 1000, .lines = {"ab"}, .sent = true, .setUp = true},
        {.lines = {"ab"}, .sent = false}}},
      // It may have lost its power, and its levels with it.
      {"a Zarvik back from a loss: the saved levels, the whole frame",
       kZarvik,
       {{.lines = {"ab"}, .sent = true},
        {.event = Step::kLoss, .lines = {"cd"}, .sent = false},
        {.event = Step::kReopen, .afterMs = 1000, .lines = {"cd"}, .sent = true, .levels = true}}},
  };
  for (const Case& c : cases) {
    // Contrast 3 and backlight 12 are the values the levels steps expect to find in the bytes.
    EngineRig r({.TypeLCD = c.type, .COM = 1, .C = 16, .L = 2, .contrast = 3, .backlight = 12});
    DisplayDriver& d = *r.drivers.Current();
    d.Open(DisplayDriver::OpenKind::kStart);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      r.clock.now += s.afterMs * kMs;
      // Cleared before the event, so that the bytes Reset or Open sends count for this step
      // together with the frame's. On the first step it also drops whatever the opening wrote.
      r.port.written.clear();
      if (s.event == Step::kReset) d.Reset();
      // The fake port only changes state here. It is the WriteFrame below that has to notice the
      // loss or the return, with no call to Open.
      if (s.event == Step::kLoss) r.port.gone = true;
      if (s.event == Step::kReopen) r.port.gone = false;
      if (s.event == Step::kOpen) d.Open(DisplayDriver::OpenKind::kSettings);
      const DisplayFrame f = Frame(s.lines);
      d.WriteFrame(f);
      // Built in the order the wire must carry it: set-up, levels, frame. A step with none of the
      // three expects silence, which is how the loss steps are checked.
      std::vector<std::uint8_t> expected;
      if (s.setUp) expected = {serial_wire::kSetUp1, serial_wire::kSetUp2};
      if (s.levels)
        expected.insert(expected.end(), {serial_wire::kContrast, 3, serial_wire::kBacklight, 12});
      if (s.sent) {
        const auto frame = Bytes(f);
        expected.insert(expected.end(), frame.begin(), frame.end());
      }
      EXPECT_EQ(r.port.written, expected) << c.name << ", step " << i;
    }
  }
}

// A line the tick did not write (too long for its mode) keeps its separator, and counts in the
// comparison like any other.
TEST(SerialDisplay, UnwrittenLineKeepsItsSeparator) {
  // The bytes are spelled out by hand here. Each character follows the pair 0x1E 0x01, one more
  // pair closes the line, and 0x0C separates. The unwritten second line adds nothing after its
  // separator, not even the closing pair.
  EngineRig r({.TypeLCD = kZarvik, .COM = 1, .C = 16, .L = 2});
  DisplayDriver& d = *r.drivers.Current();
  d.Open(DisplayDriver::OpenKind::kStart);
  r.port.written.clear();  // the saved levels
  DisplayFrame f = Frame({"ab", "cd"});
  f.written[1] = false;
  d.WriteFrame(f);
  EXPECT_EQ(r.port.written,
            (std::vector<std::uint8_t>{0x01, 0x1E, 0x01, 'a', 0x1E, 0x01, 'b', 0x1E, 0x01, 0x0C}));
}

// A 9600-baud link that cannot keep up stays at most one frame behind: a newer frame replaces
// one that has not started.
TEST(SerialDisplay, NewerFrameReplacesOneNotYetStarted) {
  EngineRig r({.TypeLCD = kZarvik, .COM = 1, .C = 16, .L = 2});
  DisplayDriver& d = *r.drivers.Current();
  d.Open(DisplayDriver::OpenKind::kStart);
  r.port.written.clear();  // the saved levels
  // Frame "a" is six bytes long, so a port that takes four leaves it started but unfinished.
  r.port.capacity = 4;
  r.port.busy = false;
  d.WriteFrame(Frame({"a"}));  // partly taken
  r.port.busy = true;
  // "b" has not begun when "c" arrives, so it is dropped. The rest of "a" must still go first, or
  // the display would get a torn frame.
  d.WriteFrame(Frame({"b"}));
  d.WriteFrame(Frame({"c"}));
  r.port.busy = false;
  // Zero lifts the limit: the single Pump below is expected to send all that is left.
  r.port.capacity = 0;
  r.serial.Pump();
  auto expected = Bytes(Frame({"a"}));
  const auto last = Bytes(Frame({"c"}));
  expected.insert(expected.end(), last.begin(), last.end());
  EXPECT_EQ(r.port.written, expected);
}

// The register traffic an HD44780 bus is asked for, one entry per call.
class BusLog : public Hd44780Bus {
 public:
  std::vector<std::string> calls;
  bool restarted = false;
  void Initialise() override { calls.push_back("init"); }
  void RestoreModes() override { calls.push_back("modes"); }
  void Instruction(std::uint8_t b) override {
    char buf[8];
    std::snprintf(buf, sizeof buf, "I%02X", b);
    calls.push_back(buf);
  }
  void Characters(std::string_view text) override { calls.push_back("D" + std::string(text)); }
  // Reading the flag also clears it, so one restart is reported once and does not bring an
  // initialisation with each later frame.
  bool TakeRestart() override { return std::exchange(restarted, false); }
};

// Fills a text with blanks to the full width of a line; a longer one is cut.
std::string Row(std::string_view text, std::size_t width) {
  std::string s(text);
  s.resize(width, ' ');
  return s;
}

TEST(Hd44780Display, WritesOnlyTheCellsThatDiffer) {
  const struct Case {
    const char* name;
    int columns, lines;
    std::vector<std::string> before, after;
    std::vector<std::string> calls;
  } cases[] = {
      {"one cell", 20, 2, {"12:00:00", ""}, {"12:00:01", ""}, {"I87", "D1"}},
      {"two runs one cell apart are one run", 20, 2, {"abcde", ""}, {"xbxde", ""}, {"I80", "Dxbx"}},
      {"two runs two cells apart stay two",
       20,
       2,
       {"abcde", ""},
       {"xbcxe", ""},
       {"I80", "Dx", "I83", "Dx"}},
      {"the last cell of a line", 20, 2, {"", "z"}, {"", Row("z", 19) + "!"}, {"ID3", "D!"}},
      {"lines 3 and 4 on 16x4",
       16,
       4,
       {"", "", "abc", "def"},
       {"", "", "abX", "Yef"},
       {"I96", "DX", "ID4", "DY"}},
      {"lines 3 and 4 on 20x4",
       20,
       4,
       {"", "", "", Row("", 20)},
       {"", "", Row("", 19) + "3", Row("", 19) + "4"},
       {"IA7", "D3", "IE7", "D4"}},
      {"nothing changed, nothing sent", 16, 2, {"same", "here"}, {"same", "here"}, {}},
  };
  for (const Case& c : cases) {
    BusLog bus;
    FakeClock clock;
    const LcdSettings settings;
    Hd44780Display d(bus, clock, settings);
    auto frame = [&](const std::vector<std::string>& texts) {
      std::vector<std::string> rows;
      for (const auto& t : texts) rows.push_back(Row(t, static_cast<std::size_t>(c.columns)));
      return Frame(rows);
    };
    d.Open(DisplayDriver::OpenKind::kStart);
    // The first frame fills the shadow. Its calls are then dropped, and 100 ms keeps the next
    // frame well short of the two-second refresh, so only the differences are left in the log.
    d.WriteFrame(frame(c.before));
    bus.calls.clear();
    clock.now += 100 * kMs;
    d.WriteFrame(frame(c.after));
    EXPECT_EQ(bus.calls, c.calls) << c.name;
  }
}

TEST(Hd44780Display, WholeFramesAndTheTwoSecondRefresh) {
  BusLog bus;
  FakeClock clock;
  const LcdSettings settings;
  Hd44780Display d(bus, clock, settings);
  const DisplayFrame f = Frame({"ab", "cd"});
  // For each line: its address, then 0x0C (display on, cursor off), then the text.
  const std::vector<std::string> whole = {"I80", "I0C", "Dab", "IC0", "I0C", "Dcd"};
  // The log is emptied first, so the result holds only what this WriteFrame asked for. Calls made
  // by Open or Reset have to be checked before the next write.
  auto write = [&](std::int64_t afterMs, const DisplayFrame& frame) {
    bus.calls.clear();
    clock.now += afterMs * kMs;
    d.WriteFrame(frame);
    return bus.calls;
  };

  d.Open(DisplayDriver::OpenKind::kStart);
  EXPECT_EQ(bus.calls, std::vector<std::string>{"init"});
  EXPECT_EQ(write(0, f), whole);
  EXPECT_TRUE(write(1999, f).empty());
  // Every two seconds: the modes and every cell again, with no Clear.
  EXPECT_EQ(write(1, f), (std::vector<std::string>{"modes", "I80", "Dab", "IC0", "Dcd"}));
  // The refresh restarts the two seconds, so the same frame is quiet again.
  EXPECT_TRUE(write(100, f).empty());

  // The settings applied: the whole frame, no initialisation.
  d.Open(DisplayDriver::OpenKind::kSettings);
  // Applying the settings forgets the shadow: the frame is the same as before, yet every cell goes
  // out.
  EXPECT_EQ(write(100, f), whole);
  // The templates applied: initialisation, cursor on, then the whole frame.
  bus.calls.clear();
  // Reset leaves the cursor on and blinking (0x0F); the 0x0C in the next whole frame turns it off.
  d.Reset();
  EXPECT_EQ(bus.calls, (std::vector<std::string>{"init", "I0F"}));
  EXPECT_EQ(write(100, f), whole);
  // A module that restarted: initialised, then the whole frame.
  bus.restarted = true;
  // The restart is found inside WriteFrame, so the initialisation shows up in the same log as the
  // frame, ahead of it.
  std::vector<std::string> again = {"init"};
  again.insert(again.end(), whole.begin(), whole.end());
  EXPECT_EQ(write(100, f), again);
}

// A page with two used lines in mode 1, where short texts stand still. The dwell of 3 is three
// seconds: the tests below expect the turn at 3000 ms.
Page TwoLines(const std::string& name, const std::string& first, const std::string& second) {
  Page p;
  p.name = name;
  p.lines = {{first, second, "", ""}, {"1", "1", "1", "1"}};
  p.dwell = 3;
  return p;
}

TEST(PageChanges, SerialSendsOneFrameAtEachChangeBesideTheTwoSecondRewrite) {
  PagesRig r;
  r.turns.SetPages({TwoLines("A", "Temp 41", "Disque"), TwoLines("B", "Temp 42", "Disque")});
  // How far the port's bytes have been counted. They are not cleared between ticks, so each tick
  // scans only the new ones and can still look one byte back.
  std::size_t seen = 0;
  std::int64_t lastFrameMs = -1;
  std::vector<std::int64_t> frames;
  r.onTick = [&] {
    // A frame starts with a bare 0x01; inside a line it follows 0x1E.
    const auto& w = r.port.written;
    int starts = 0;
    for (std::size_t k = seen; k < w.size(); ++k)
      starts += w[k] == serial_wire::kFrameStart && (k == 0 || w[k - 1] != serial_wire::kGroup1);
    seen = w.size();
    if (starts == 0) return;
    const std::int64_t at = r.clock.now / kMs;
    EXPECT_EQ(starts, 1) << at << " ms";
    // A frame is due for one of two reasons only: a page turned at this very moment, or two
    // seconds have gone by since the last frame.
    const bool change = r.switches.back().atMs == at;
    EXPECT_TRUE(change || at - lastFrameMs >= 2000) << at << " ms";
    lastFrameMs = at;
    frames.push_back(at);
  };
  r.RunUntil(12'000);
  // Pages turn at 0, 3000, 6000, 9000 and 12000 ms. Each turn restarts the two seconds, so a
  // rewrite falls at 2000 and then at 5000, not at 4000.
  EXPECT_EQ(frames,
            (std::vector<std::int64_t>{0, 2000, 3000, 5000, 6000, 8000, 9000, 11000, 12000}));
}

TEST(PageChanges, Hd44780WritesOnlyTheCellsThePagesDoNotShare) {
  BusLog bus;
  FakeClock clock;
  FakeFileSystem fs;
  FakePrompts prompts;
  FakeRegional regional;
  LcdSettings settings{.TypeLCD = kHd44780, .C = 16, .L = 2};
  Hd44780Display display(bus, clock, settings);
  LineWriter writer([&]() -> DisplayDriver* { return &display; });
  DisplayEngine engine(settings, writer, regional);
  lcdproc::Server server(clock, settings);
  writer.SetOverlay([&](DisplayFrame& f, bool own) { return server.Compose(f, own); });
  PageTurns turns(engine, server, nullptr, fs, prompts);
  // The turn is decided before the lines are drawn, so the tick at 3000 ms already shows page B.
  engine.SetBeforeTick([&] { turns.BeforeTick(clock.now); });
  turns.SetPages({TwoLines("A", "Temp 41", "Disque"), TwoLines("B", "Temp 42", "Disque")});
  display.Open(DisplayDriver::OpenKind::kStart);
  engine.RefreshTick();  // page A, whole
  for (std::int64_t ms = 100; ms < 3000; ms += 100) {
    clock.now = ms * kMs;
    if (ms % 1000 == 0) bus.calls.clear();  // past each two-second rewrite
    engine.RefreshTick();
  }
  bus.calls.clear();
  clock.now = 3000 * kMs;
  engine.RefreshTick();
  EXPECT_EQ(turns.Shown(), 1);
  // "Temp 41" and "Temp 42" differ in column 6 alone: address 0x80 + 6, then one character. The
  // last rewrite was at 2000 ms, so none mixes in here.
  EXPECT_EQ(bus.calls, (std::vector<std::string>{"I86", "D2"}));
}

}  // namespace
}  // namespace pixelune
