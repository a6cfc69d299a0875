// The serial display vanishing and coming back, many times over, with the real virtual LCD as
// the display: killed (as by a crash or an unplugged adapter) or stopped cleanly, then started
// again, which makes a new pseudo-terminal and a new link.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <memory>

#include "fakes/engine_rig.h"
#include "linux_file_system.h"
#include "linux_serial_port.h"
#include "platform/vlcd_process.h"

#ifdef PIXELUNE_VLCD

namespace pixelune {
namespace {

using namespace testkit;
namespace fs = std::filesystem;

// A virtual Zarvik, 16 x 2, behind com1 in the folder, started again as often as a test
// kills it.
struct LinkedZarvik {
  explicit LinkedZarvik(const TempDir& tmp) : folder(tmp.path), com1(tmp.path / "com1") {}
  // False when its link did not appear: the tool names it on stderr once it is made.
  bool Start() {
    vlcd = std::make_unique<Vlcd>(
        folder, std::vector<std::string>{"--type", "zarvik", "--cols", "16", "--lines", "2",
                                         "--link", com1.string()});
    const std::string linked = "<- " + com1.string();
    return WaitFor([&] { return vlcd->Err().find(linked) != std::string::npos; });
  }
  fs::path folder, com1;
  std::unique_ptr<Vlcd> vlcd;
};

TEST(DisplayFaults, ReconnectsEachTimeTheDisplayComesBackAtMostOnceASecond) {
  TempDir tmp;
  LinkedZarvik z(tmp);
  ASSERT_TRUE(z.Start()) << z.vlcd->Err();
  std::unique_ptr<Vlcd>& vlcd = z.vlcd;

  BasicEngineRig<LinuxSerialPort, LinuxFileSystem> r(
      {.TypeLCD = kZarvik, .COM = 1, .C = 16, .L = 2}, tmp.Folder());
  r.serial.Open(r.settings);
  ASSERT_TRUE(r.serial.IsOpen());
  const auto shows = [&](const std::string& text) {
    return WaitFor([&] {
      r.serial.Pump();
      return vlcd->Out().find(text) != std::string::npos;
    });
  };
  r.engine.ApplyLines({"Cycle 0", "", "", ""}, {"0", "0", "0", "0"});
  r.engine.RefreshTick();
  ASSERT_TRUE(shows("Cycle 0")) << vlcd->Out();

  for (int cycle = 1; cycle <= 30; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    vlcd->Signal(cycle % 2 ? SIGKILL : SIGTERM);
    vlcd->Wait();
    // The next frame finds the display gone.
    r.engine.RefreshTick();
    r.serial.Pump();
    ASSERT_EQ(r.serial.State(), SerialChannel::Link::kLost);
    // Nothing to reconnect to: a dangling link after a kill, no link after a clean stop.
    r.clock.now += SerialChannel::kRetryIntervalNs;
    r.serial.Pump();
    ASSERT_EQ(r.serial.State(), SerialChannel::Link::kLost);

    ASSERT_TRUE(z.Start()) << vlcd->Err();
    // Back within the second, but the channel waits for its next retry.
    r.clock.now += SerialChannel::kRetryIntervalNs / 2;
    r.serial.Pump();
    ASSERT_EQ(r.serial.State(), SerialChannel::Link::kLost);
    r.clock.now += SerialChannel::kRetryIntervalNs / 2;
    r.serial.Pump();
    ASSERT_EQ(r.serial.State(), SerialChannel::Link::kOpen);

    const std::string text = "Cycle " + std::to_string(cycle);
    r.engine.ApplyLines({text, "", "", ""}, {"0", "0", "0", "0"});
    r.engine.RefreshTick();
    ASSERT_TRUE(shows(text + std::string(16 - text.size(), ' ') + "\n")) << vlcd->Out();
  }
  // A display that comes and goes is no news for the user.
  EXPECT_TRUE(r.prompts.messages.empty());
}

// The saved contrast and backlight reach the module when the display is opened, and again each
// time it comes back: a module that lost its power lost its levels too.
TEST(DisplayFaults, SavedLevelsReachTheModuleAtTheOpeningAndAfterEachReturn) {
  TempDir tmp;
  LinkedZarvik z(tmp);
  ASSERT_TRUE(z.Start()) << z.vlcd->Err();
  std::unique_ptr<Vlcd>& vlcd = z.vlcd;

  BasicEngineRig<LinuxSerialPort, LinuxFileSystem> r(
      {.TypeLCD = kZarvik, .COM = 1, .C = 16, .L = 2, .contrast = 3, .backlight = 2}, tmp.Folder());
  r.drivers.Current()->Open(DisplayDriver::OpenKind::kStart);
  ASSERT_TRUE(r.serial.IsOpen());
  const std::string levels =
      "contraste 3  r\xC3\xA9tro\xC3\xA9"
      "clairage 2";
  const auto shows = [&](const std::string& text) {
    return WaitFor([&] {
      r.engine.RefreshTick();
      r.serial.Pump();
      return vlcd->Out().find(text) != std::string::npos;
    });
  };
  r.engine.ApplyLines({"Niveaux", "", "", ""}, {"0", "0", "0", "0"});
  EXPECT_TRUE(shows(levels)) << vlcd->Out();

  vlcd->Signal(SIGKILL);
  vlcd->Wait();
  r.engine.RefreshTick();
  r.serial.Pump();
  ASSERT_EQ(r.serial.State(), SerialChannel::Link::kLost);
  ASSERT_TRUE(z.Start()) << vlcd->Err();
  r.clock.now += SerialChannel::kRetryIntervalNs;
  EXPECT_TRUE(shows(levels)) << vlcd->Out();
  EXPECT_EQ(r.serial.State(), SerialChannel::Link::kOpen);
}

}  // namespace
}  // namespace pixelune

#endif
