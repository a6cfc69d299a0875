// pixelune-headless on the virtual OLED, chosen by its settings alone: the panel shows the lines
// for either controller and height, turned or not.
#include <gtest/gtest.h>

#include <string>

#include "helpers/temp_dir.h"
#include "platform/headless_process.h"
#include "platform/vlcd_process.h"

namespace pixelune {
namespace {

using namespace testkit;

TEST(OledHeadless, TheVirtualPanelShowsTheLines) {
  struct Case {
    const char* type;
    // The controller number goes into the settings and must name the same chip as the emulator's
    // type: 0 goes with ssd1306, 1 with sh1106.
    int controller, height, rotation;
  } const cases[] = {
      {"ssd1306", 0, 64, 0},
      {"sh1106", 1, 32, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    TempDir tmp;
    // The emulator has to be up first, since its link becomes i2c_bus in the settings. Both sides
    // take their height from the same case, so they agree on the panel.
    LinkedVlcd vlcd(tmp.path, {"--type", c.type, "--cols", "16", "--lines", "4", "--height",
                               std::to_string(c.height)});
    ASSERT_TRUE(vlcd.Linked()) << vlcd.Err();
    // The address is written in decimal: 60 is 0x3C.
    tmp.Write("param.ini",
              "[parametres]\r\nTypeLCD=6\r\nCOM=1\r\nC=16\r\nL=4\r\ncontrast=10\r\n"
              "backlight=10\r\nrefresh=10\r\nscrolling=10\r\nrep_winamp=\r\nrep_seti=\r\n"
              " \r\n#\r\n \r\ni2c_bus=" +
                  vlcd.Link().string() + "\r\ni2c_adresse=60\r\noled_controleur=" +
                  std::to_string(c.controller) + "\r\noled_hauteur=" + std::to_string(c.height) +
                  "\r\noled_rotation=" + std::to_string(c.rotation) + "\r\n");
    tmp.Write("lines.txt", Profile({"Pixelune", "1", "sur OLED", "1", "3", "1", "4", "1"}));
    Headless run(tmp.path, {});
    // Two separate processes are at work, so the output is polled. Each text is padded to 16
    // columns: "Pixelune" has 8 letters and gets 8 spaces.
    EXPECT_TRUE(WaitFor([&] {
      return vlcd.Out().find(
                 "Pixelune        \nsur OLED        \n3               \n"
                 "4               \n") != std::string::npos;
    })) << vlcd.Out()
        << run.Err();
    // Only the turned case looks for this word; the other doesn't check that it is absent.
    if (c.rotation == 1) {
      EXPECT_NE(vlcd.Out().find("tourn\xC3\xA9"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace pixelune
