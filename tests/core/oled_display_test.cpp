// The OLED driver on a fake bus: the set-up and whole writes of both controllers at both
// heights, the shadow's partial writes with their addressing, the periodic rewrite, contrast
// and backlight, and a panel lost and back; what it sends, decoded, shows the lines.
#include "output/oled_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "fakes/fakes.h"
#include "helpers/display_frame.h"

namespace pixelune {
namespace {

using testkit::FakeClock;
using testkit::FakeI2cBus;
using testkit::FakePrompts;
using testkit::Frame;
using Bytes = std::vector<std::uint8_t>;

// The settings, bus, clock and prompts stand before the display because members are built in
// declaration order and the driver is handed them in its constructor. The tests change the set-up,
// the clock and the bus's error through these same members after that, and expect the driver to
// follow.
struct Rig {
  // The body runs after the display is built, so the driver's constructor sees L = 4 even in a
  // two-line rig; the asked number of lines counts from Open onwards.
  explicit Rig(OledSetup s, int lines = 4) : setup(s) {
    settings.L = static_cast<std::int16_t>(lines);
    i2c.present = {0x3C};
  }
  OledSetup setup;
  // The address has to be the one put in i2c.present, or the panel would not answer. Contrast 8 of
  // 15 is the 0x88 after 0x81 in the set-ups below: 8 * 17 = 136.
  LcdSettings settings{.C = 20, .L = 4, .contrast = 8, .backlight = 10, .i2c_adresse = 0x3C};
  FakeI2cBus i2c;
  FakeClock clock;
  FakePrompts prompts;
  OledDisplay display{i2c, clock, prompts, settings, setup};

  // Replays the log into a new module, so the text rests on what was sent and not on the driver's
  // own shadow.
  std::vector<std::string> Decoded() const {
    OledModule m(setup.controller, setup.height);
    // Taken from the first transfer on, since a partial write makes sense only over the set-up and
    // the memory sent before it.
    for (const auto& t : i2c.transfers) m.Feed(t);
    // Seen as mounted: upside down when the set-up says so.
    return m.Text(OledLayoutFor(setup.height, settings.L, settings.C), setup.rotated);
  }
  // The transfers from `from` on.
  std::vector<Bytes> Since(std::size_t from) const {
    // A copy, so what a test holds stays as it was when later writes lengthen the log.
    return {i2c.transfers.begin() + static_cast<long>(from), i2c.transfers.end()};
  }
};

// The fields are the controller, the height in rows and whether the panel is mounted upside down.
constexpr OledSetup kSsd64{OledController::kSsd1306, 64, false};
constexpr OledSetup kSsd32{OledController::kSsd1306, 32, false};
constexpr OledSetup kSh64{OledController::kSh1106, 64, false};
constexpr OledSetup kSh32{OledController::kSh1106, 32, false};

// Open sends the answer check and the set-up; the first frame then brings the memory and, last,
// the display on. The set-ups vary with the height too: the byte after 0xA8 is the height less
// one, 0x3F for 64 rows and 0x1F for 32.
TEST(OledDisplay, SetUpAndWholeWriteForEachControllerAndHeight) {
  struct Case {
    OledSetup setup;
    Bytes setupCommands;
    std::vector<Bytes> addressing;  // before each data transfer
  };
  const Case cases[] = {
      {kSsd64,
       {0x00, 0xAE, 0xD5, 0x80, 0xA8, 0x3F, 0xD3, 0x00, 0x40, 0x8D, 0x14, 0x20, 0x00,
        0xA1, 0xC8, 0xDA, 0x12, 0x81, 0x88, 0xD9, 0xF1, 0xDB, 0x40, 0xA4, 0xA6},
       {{0x00, 0x21, 0x00, 0x7F, 0x22, 0x00, 0x07}}},
      {kSsd32,
       {0x00, 0xAE, 0xD5, 0x80, 0xA8, 0x1F, 0xD3, 0x00, 0x40, 0x8D, 0x14, 0x20, 0x00,
        0xA1, 0xC8, 0xDA, 0x02, 0x81, 0x88, 0xD9, 0xF1, 0xDB, 0x40, 0xA4, 0xA6},
       {{0x00, 0x21, 0x00, 0x7F, 0x22, 0x00, 0x03}}},
      {kSh32,
       {0x00, 0xAE, 0xD5, 0x80, 0xA8, 0x1F, 0xD3, 0x00, 0x40, 0xAD, 0x8B, 0x32,
        0xA1, 0xC8, 0xDA, 0x02, 0x81, 0x88, 0xD9, 0x22, 0xDB, 0x35, 0xA4, 0xA6},
       {{0x00, 0xB0, 0x02, 0x10},
        {0x00, 0xB1, 0x02, 0x10},
        {0x00, 0xB2, 0x02, 0x10},
        {0x00, 0xB3, 0x02, 0x10}}},
  };
  for (const Case& c : cases) {
    Rig r(c.setup);
    r.display.Open(DisplayDriver::OpenKind::kStart);
    r.display.WriteFrame(Frame({"Pixelune", "ligne 2", "", "fin"}));
    const std::vector<Bytes>& t = r.i2c.transfers;
    // Check and set-up, an addressing and a data transfer per entry, then the display on: 2 + 2 +
    // 1 = 5 for an SSD1306 with its one window, 2 + 8 + 1 = 11 for the four pages of a 32-row
    // SH1106. It is an assert because the indexes below depend on it.
    ASSERT_EQ(t.size(), 2 + 2 * c.addressing.size() + 1);
    EXPECT_EQ(t[0], (Bytes{0x00, 0xE3})) << "the answer check";
    EXPECT_EQ(t[1], c.setupCommands);
    // One bit per pixel: 64 * 128 / 8 = 1024 bytes, or 512 at 32 rows.
    const std::size_t dataBytes = static_cast<std::size_t>(c.setup.height) * 128 / 8;
    std::size_t data = 0;
    for (std::size_t i = 0; i < c.addressing.size(); ++i) {
      EXPECT_EQ(t[2 + 2 * i], c.addressing[i]);
      EXPECT_EQ(t[3 + 2 * i][0], 0x40);
      // Less one for the 0x40 control byte that leads a data transfer.
      data += t[3 + 2 * i].size() - 1;
    }
    EXPECT_EQ(data, dataBytes);
    EXPECT_EQ(t.back(), (Bytes{0x00, 0xAF})) << "on after the memory";
    EXPECT_EQ(r.Decoded(),
              (std::vector<std::string>{"Pixelune            ", "ligne 2             ",
                                        "                    ", "fin                 "}));
  }
}

TEST(OledDisplay, OnlyChangedRunsWithTheirAddressing) {
  // "|" lights the middle column of its cell: in cell 0 column 6 (4 + 2), in cell 1 column 12.
  // Doubled on 64 rows it fills page 0 (FF) and rows 0-5 of page 1 (3F); at 32 rows, rows
  // 0-6 of page 0 (7F). Five unchanged columns between two changes cost less than a new SSD1306
  // window, more than an SH1106 page address.
  struct Case {
    OledSetup setup;
    std::vector<Bytes> expected;
  };
  // On the SSD1306 the window 6 to 12 takes seven data bytes, the two lit columns and the five
  // between. The SH1106 column is sent shifted by 2 and in two halves: 6 + 2 = 8 gives 0x08 0x10,
  // and 12 + 2 = 14 gives 0x0E 0x10.
  const Case cases[] = {
      {kSsd64,
       {{0x00, 0x21, 6, 12, 0x22, 0, 0},
        {0x40, 0xFF, 0, 0, 0, 0, 0, 0xFF},
        {0x00, 0x21, 6, 12, 0x22, 1, 1},
        {0x40, 0x3F, 0, 0, 0, 0, 0, 0x3F}}},
      {kSsd32, {{0x00, 0x21, 6, 12, 0x22, 0, 0}, {0x40, 0x7F, 0, 0, 0, 0, 0, 0x7F}}},
      {kSh64,
       {{0x00, 0xB0, 0x08, 0x10},
        {0x40, 0xFF},
        {0x00, 0xB0, 0x0E, 0x10},
        {0x40, 0xFF},
        {0x00, 0xB1, 0x08, 0x10},
        {0x40, 0x3F},
        {0x00, 0xB1, 0x0E, 0x10},
        {0x40, 0x3F}}},
      {kSh32, {{0x00, 0xB0, 0x08, 0x10}, {0x40, 0x7F}, {0x00, 0xB0, 0x0E, 0x10}, {0x40, 0x7F}}},
  };
  for (const Case& c : cases) {
    Rig r(c.setup);
    r.display.Open(DisplayDriver::OpenKind::kStart);
    r.display.WriteFrame(Frame({"", "ligne 2", "", ""}));
    // Taken after the whole first write, so that what follows is the partial writing alone.
    std::size_t mark = r.i2c.transfers.size();
    // One tick at 10 Hz, well short of the periodic rewrite, which would otherwise send a page
    // here.
    r.clock.now += 100'000'000;
    r.display.WriteFrame(Frame({"", "ligne 2", "", ""}));
    EXPECT_EQ(r.i2c.transfers.size(), mark) << "nothing changed, nothing sent";
    r.display.WriteFrame(Frame({"||", "ligne 2", "", ""}));
    EXPECT_EQ(r.Since(mark), c.expected)
        << static_cast<int>(c.setup.controller) << " " << c.setup.height;
    // The log now holds a whole write and the runs over it, so this also shows that the runs
    // landed in the right cells.
    EXPECT_EQ(r.Decoded()[0], "||                  ");
  }
}

// The same frame is written throughout, so what is sent comes from the period alone. Each rewrite
// repeats the set-up, addresses one page, sends it and switches the display on.
TEST(OledDisplay, RewritesOnePageAPeriodInTurnWithTheSetUpWithoutSwitchingOff) {
  struct Case {
    OledSetup setup;
    Bytes firstPage;  // how the page-0 rewrite is addressed
  };
  const Case cases[] = {
      {kSsd64, {0x00, 0x21, 0, 127, 0x22, 0, 0}},
      {kSsd32, {0x00, 0x21, 0, 127, 0x22, 0, 0}},
      {kSh64, {0x00, 0xB0, 0x02, 0x10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup.height);
    Rig r(c.setup);
    r.display.Open(DisplayDriver::OpenKind::kStart);
    r.display.WriteFrame(Frame({"a", "b", "c", "d"}));
    // One nanosecond short of the period: still nothing to send.
    r.clock.now += kFullRefreshNs - 1;
    std::size_t mark = r.i2c.transfers.size();
    r.display.WriteFrame(Frame({"a", "b", "c", "d"}));
    EXPECT_EQ(r.i2c.transfers.size(), mark);
    const int pages = c.setup.height / 8;
    // A round and one more: each page once, then the first again.
    for (int n = 0; n <= pages; ++n) {
      // The first step adds the missing nanosecond and lands exactly on the period; the later ones
      // wait a full period each.
      r.clock.now += n == 0 ? 1 : kFullRefreshNs;
      mark = r.i2c.transfers.size();
      r.display.WriteFrame(Frame({"a", "b", "c", "d"}));
      const std::vector<Bytes> t = r.Since(mark);
      ASSERT_EQ(t.size(), 4u);
      // Byte 1 is the first command after the control byte. At the start it is 0xAE, display off,
      // which would make the picture blink at each rewrite.
      EXPECT_EQ(t[0][1], 0xD5) << "the set-up, without the display off";
      Bytes address = c.firstPage;
      // An SSD1306 window carries its first and last page, equal here; the SH1106 has the page in
      // the command itself. As % binds before |, page 8 of 8 becomes 0xB0 | 0, the first page
      // again.
      if (c.setup.controller == OledController::kSsd1306)
        address[5] = address[6] = static_cast<std::uint8_t>(n % pages);
      else
        address[1] = static_cast<std::uint8_t>(0xB0 | n % pages);
      EXPECT_EQ(t[1], address) << "page " << n;
      EXPECT_EQ(t[2].size(), 1u + kOledWidth);
      EXPECT_EQ(t.back(), (Bytes{0x00, 0xAF}));
    }
    EXPECT_EQ(r.Decoded()[3], "d                   ");
  }
}

TEST(OledDisplay, BytesOnTheBusPerTickAt10Hz) {
  // Over a minute at 10 Hz on 128 x 64, against a whole frame (1 KiB of data) per tick.
  struct Case {
    const char* what;
    std::function<std::string(int tick)> line0;
    // 0.01 of a 1024-byte frame is about 10 bytes a tick, or 6144 over the 600 ticks.
    double atMost;  // share of a frame per tick
  };
  const std::string text = "Pixelune sur un OLED de 128 x 64  ";
  const Case cases[] = {
      {"static", [](int) { return std::string("Serveur maison"); }, 0.01},
      {"a clock, the seconds changing",
       [](int tick) {
         // Ten ticks make a second: tick 600 is s = 60, shown as 12:01:00.
         const int s = tick / 10;
         char hms[16];
         std::snprintf(hms, sizeof hms, "12:%02d:%02d", s / 60 % 60, s % 60);
         return std::string(hms);
       },
       0.05},
      // Every cell changes every tick: the runs cost no more than the whole frame.
      {"a marquee", [&](int tick) { return text.substr(tick % text.size()) + text; }, 1.05},
  };
  for (const Case& c : cases) {
    for (const OledSetup setup : {kSsd64, kSh64}) {
      Rig r(setup);
      r.display.Open(DisplayDriver::OpenKind::kStart);
      r.display.WriteFrame(Frame({c.line0(0), "CPU 12%", "RAM 2,1 Go", "Up 3j 04:12"}));
      // The opening whole write is left out of the count, which is about the running cost.
      const std::size_t first = r.i2c.transfers.size();
      constexpr int kTicks = 600;
      for (int tick = 1; tick <= kTicks; ++tick) {
        r.clock.now += 100'000'000;
        r.display.WriteFrame(Frame({c.line0(tick), "CPU 12%", "RAM 2,1 Go", "Up 3j 04:12"}));
      }
      std::size_t bytes = 0;
      // Control and command bytes count as well as pixel data; the address byte of a transfer does
      // not.
      for (const Bytes& t : r.Since(first)) bytes += t.size();
      const double share = static_cast<double>(bytes) / kTicks / (kOledWidth * 8);
      EXPECT_LE(share, c.atMost) << c.what << " " << static_cast<int>(setup.controller);
      // Twenty blanks are added before the cut so that a short line gets the panel's padding and a
      // long marquee its first twenty cells.
      EXPECT_EQ(r.Decoded()[0], (c.line0(kTicks) + std::string(20, ' ')).substr(0, 20));
      std::printf("%s, %s: %.2f %% of a frame per tick\n", c.what,
                  setup.controller == OledController::kSsd1306 ? "SSD1306" : "SH1106", share * 100);
    }
  }
}

TEST(OledDisplay, AWholeRewriteOf128x64At400kHz) {
  // What the bus carries for one: the set-up, the memory and the display on, each transfer
  // with its address byte, each byte nine clocks with its acknowledge, a start and a stop.
  for (const OledSetup setup : {kSsd64, kSh64}) {
    Rig r(setup);
    r.display.Open(DisplayDriver::OpenKind::kStart);
    r.display.WriteFrame(Frame({"a", "b", "c", "d"}));
    std::size_t clocks = 0;
    // The SSD1306's data transfer is 1025 bytes: 1026 * 9 + 2 = 9236 clocks, about 23 ms of the 30
    // allowed. The other four bring the total to 9604 clocks, 24 ms.
    for (const Bytes& t : r.i2c.transfers) clocks += (t.size() + 1) * 9 + 2;
    const double ms = static_cast<double>(clocks) / 400'000 * 1000;
    EXPECT_LT(ms, 30) << static_cast<int>(setup.controller);
    std::printf("%s: %zu transfers, %.1f ms at 400 kHz\n",
                setup.controller == OledController::kSsd1306 ? "SSD1306" : "SH1106",
                r.i2c.transfers.size(), ms);
  }
}

TEST(OledDisplay, SettingsAppliedSetTheNewRotationUpBeforeTheWholeWrite) {
  Rig r(kSsd64);
  r.display.Open(DisplayDriver::OpenKind::kStart);
  r.display.WriteFrame(Frame({"a", "b", "c", "d"}));
  r.setup.rotated = true;
  // The frame that follows is the same as before and the period has not run out, so this call is
  // the reason for the whole rewrite.
  r.display.Open(DisplayDriver::OpenKind::kSettings);
  const std::size_t mark = r.i2c.transfers.size();
  r.clock.now += 100'000'000;
  r.display.WriteFrame(Frame({"a", "b", "c", "d"}));
  const std::vector<Bytes> t = r.Since(mark);
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0][1], 0xD5) << "the set-up, without the display off";
  // 0xA0 in place of 0xA1 is the turned column order. It must reach the panel ahead of the memory,
  // which is laid out for it.
  EXPECT_NE(std::find(t[0].begin(), t[0].end(), 0xA0), t[0].end());
  EXPECT_EQ(t[2].size(), 1025u);
  EXPECT_EQ(r.Decoded()[0], "a                   ");
}

TEST(OledDisplay, ContrastBacklightAndRotation) {
  Rig r({OledController::kSsd1306, 64, true}, 2);
  r.display.Open(DisplayDriver::OpenKind::kStart);
  // Positions 13 and 14 hold 0xA1 and 0xC8 in an upright set-up; both change when the panel is
  // turned.
  EXPECT_EQ(r.i2c.transfers[1][13], 0xA0);
  EXPECT_EQ(r.i2c.transfers[1][14], 0xC0);
  r.display.WriteFrame(Frame({"Haut", "bas \xE0 l'envers"}));
  EXPECT_EQ(r.Decoded(),
            (std::vector<std::string>{"Haut                ", "bas \xE0 l'envers      "}));
  std::size_t mark = r.i2c.transfers.size();
  // Contrast runs from 0 to 15 in steps of 17, so 15 gives 0xFF. The backlight has no levels here:
  // 0 is the display off, and 3 is simply on.
  r.display.SetContrast(15);
  r.display.SetContrast(0);
  r.display.SetBacklight(0);
  r.display.SetBacklight(3);
  EXPECT_EQ(
      r.Since(mark),
      (std::vector<Bytes>{{0x00, 0x81, 0xFF}, {0x00, 0x81, 0x00}, {0x00, 0xAE}, {0x00, 0xAF}}));
  // A client's screen asking for the backlight off switches the panel off.
  DisplayFrame f = Frame({"Haut", "bas \xE0 l'envers"});
  // The text is unchanged, so the off command is the one transfer expected.
  f.backlight = 0;
  mark = r.i2c.transfers.size();
  r.display.WriteFrame(f);
  EXPECT_EQ(r.Since(mark), (std::vector<Bytes>{{0x00, 0xAE}}));
}

TEST(OledDisplay, LostPanelToldOnceAndSetUpAgainOnReturn) {
  Rig r(kSsd64);
  r.display.Open(DisplayDriver::OpenKind::kStart);
  r.display.WriteFrame(Frame({"12:00", "", "", ""}));
  r.i2c.writeError = "Remote I/O error";
  r.display.WriteFrame(Frame({"12:01", "", "", ""}));
  EXPECT_EQ(r.display.State(), I2cLink::Link::kLost);
  // Past the wait, this write tries the panel again and fails again; the message count below shows
  // that the second failure is not told.
  r.clock.now += I2cLink::kRetryNs;
  r.display.WriteFrame(Frame({"12:02", "", "", ""}));
  ASSERT_EQ(r.prompts.messages.size(), 1u);
  EXPECT_NE(r.prompts.messages[0].text.find("0x3C"), std::string::npos);

  r.i2c.writeError.clear();
  // Emptied so that index 1 is the new set-up, and so that the decoding starts from a blank
  // module: the text reads back only if the whole memory was sent again.
  r.i2c.transfers.clear();
  r.clock.now += I2cLink::kRetryNs;
  r.display.WriteFrame(Frame({"12:03", "", "", ""}));
  EXPECT_EQ(r.display.State(), I2cLink::Link::kOpen);
  ASSERT_GE(r.i2c.transfers.size(), 3u);
  EXPECT_EQ(r.i2c.transfers[1][1], 0xAE) << "set up again from the start";
  EXPECT_EQ(r.Decoded()[0], "12:03               ");
  // Still the one message from the loss; the return adds none.
  EXPECT_EQ(r.prompts.messages.size(), 1u);
}

}  // namespace
}  // namespace pixelune
