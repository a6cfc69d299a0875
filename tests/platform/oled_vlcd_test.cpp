// The virtual OLED replaying what the driver sent over the virtual I2C bus: the text read back
// is the lines, for both controllers, both heights and a panel turned upside down; transfers
// to another address are refused; its options are checked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fakes/fakes.h"
#include "helpers/display_frame.h"
#include "helpers/temp_dir.h"
#include "i2c_socket_wire.h"
#include "output/oled_display.h"
#include "platform/vlcd_process.h"

#ifdef PIXELUNE_VLCD

namespace pixelune {
namespace {

using namespace testkit;
namespace fs = std::filesystem;

// The driver writes to a fake bus that records its transfers; they are encoded into a log, and the
// emulator replays that file and prints the text it finds.
TEST(OledVlcd, ReplayReadsBackTheLines) {
  struct Case {
    const char* type;
    OledSetup setup;
    int lines;
  };
  // Height divided by lines gives a different room per line: 64/4 is 16 pixel rows, 32/4 is 8,
  // 64/2 is 32 and 32/2 is 16.
  const Case cases[] = {
      {"ssd1306", {OledController::kSsd1306, 64, false}, 4},
      {"ssd1306", {OledController::kSsd1306, 32, true}, 4},
      {"sh1106", {OledController::kSh1106, 64, true}, 2},
      {"sh1106", {OledController::kSh1106, 32, false}, 2},
  };
  TempDir tmp;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.setup.height));
    LcdSettings s{
        .C = 16, .L = static_cast<std::int16_t>(c.lines), .backlight = 5, .i2c_adresse = 0x3C};
    FakeI2cBus i2c;
    FakeClock clock;
    FakePrompts prompts;
    OledDisplay display(i2c, clock, prompts, s, c.setup);
    display.Open(DisplayDriver::OpenKind::kStart);
    display.WriteFrame(Frame(std::vector<std::string>{"Rejou\xE9", "OLED", "3", "4"}));
    // 100 ms pass between the frames. The second changes the first line alone, so the text read
    // back must combine both writes.
    clock.now += 100'000'000;
    display.WriteFrame(Frame(std::vector<std::string>{"Rejou\xE9 2", "OLED", "3", "4"}));
    std::string log;
    for (const auto& t : i2c.transfers) {
      log += i2c_wire::Encode(i2c_wire::kWrite, 0x3C, t);
      // Each transfer is repeated one address higher, which must leave the text untouched and show
      // up in the status as refused.
      log += i2c_wire::Encode(i2c_wire::kWrite, 0x3D, t);  // refused
    }
    const fs::path file = tmp.path / "oled.log";
    // The temporary stream closes at the end of this statement, so the log is complete before the
    // emulator starts. Truncating matters because the cases share one folder.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << log;
    Vlcd vlcd(tmp.path,
              {"--type", c.type, "--cols", "16", "--lines", std::to_string(c.lines), "--height",
               std::to_string(c.setup.height), "--replay", file.string(), "--status"});
    ASSERT_EQ(vlcd.Wait(), 0) << vlcd.Err();
    // The frame's single byte E9 comes back as the two UTF-8 bytes C3 A9, so this 16-column line
    // is 17 bytes long.
    std::string expected = "Rejou\xC3\xA9 2        \nOLED            \n";
    if (c.lines == 4) expected += "3               \n4               \n";
    const std::string out = vlcd.Out();
    // Only the start is compared, as the status text follows the lines.
    EXPECT_EQ(out.substr(0, expected.size()), expected) << out;
    EXPECT_NE(out.find("allum\xC3\xA9  contraste 0"), std::string::npos) << out;
    EXPECT_EQ(out.find("tourn\xC3\xA9") != std::string::npos, c.setup.rotated) << out;
    EXPECT_NE(out.find("refus\xC3\xA9s"), std::string::npos) << out;
  }
}

TEST(OledVlcd, RejectsHeightsAndOptionsOfOtherTypes) {
  TempDir tmp;
  // The faulty option must stay at index 6 in each row: the checks below look for args[6] in the
  // error output.
  const std::vector<std::vector<std::string>> bad = {
      {"--type", "ssd1306", "--cols", "16", "--lines", "2", "--height", "48"},
      {"--type", "hd44780-i2c", "--cols", "16", "--lines", "2", "--height", "64"},
      {"--type", "sh1106", "--cols", "16", "--lines", "2", "--wiring", "1"},
  };
  for (const auto& args : bad) {
    Vlcd vlcd(tmp.path, args);
    EXPECT_EQ(vlcd.Wait(), 1) << args[6];
    EXPECT_NE(vlcd.Err().find(args[6]), std::string::npos) << vlcd.Err();
  }
}

}  // namespace
}  // namespace pixelune

#endif
