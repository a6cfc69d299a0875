// The sensors end to end: pixelune-sensors publishes fixed values, the window started from
// "param.ini" reads them and drives pixelune-vlcd, a virtual serial display, through its
// pseudo-terminal. The values stay after the bridge stops.
#include <gtest/gtest.h>
#include <signal.h>

#include <QComboBox>
#include <QLineEdit>

#include "gui_rig.h"
#include "linux_file_system.h"
#include "linux_serial_port.h"
#include "linux_shared_memory.h"
#include "platform/sensors_process.h"
#include "platform/vlcd_process.h"

#if defined(PIXELUNE_SENSORS) && defined(PIXELUNE_VLCD)

namespace pixelune {
namespace {

using namespace testing;

TEST(SensorsEndToEnd, BridgeValuesShowOnTheVirtualDisplayAndStayAfterItStops) {
  App();
  TempDir dir;
  const std::string com1 = dir.Folder() + "com1";
  Vlcd vlcd(dir.path, {"--type", "zarvik", "--cols", "16", "--lines", "2", "--link", com1});
  ASSERT_TRUE(WaitFor([&] { return vlcdfs::is_symlink(com1); })) << vlcd.Err();

  const std::string prefix = UniqueShmPrefix();
  Bridge bridge(PIXELUNE_SENSORS, {"--shm-prefix", prefix, "--interval", "100", "--set", "temp1=42",
                                   "--set", "charge=12.5", "--name", "temp1=CPU"});
  ASSERT_TRUE(WaitFor([&] {
    return ShmExists("/" + prefix + kMbmDataSegment) && ShmExists("/" + prefix + kMbmNamesSegment);
  })) << bridge.Err();

  {
    LinuxFileSystem writer(dir.Folder());
    ASSERT_TRUE(writer
                    .WriteFile(dir.Folder() + "param.ini",
                               ParamIni({.type = 1, .com = 1, .c = 16, .l = 2, .scrolling = 10}))
                    .Ok());
  }
  LinuxFileSystem fs(dir.Folder());
  LinuxSerialPort port;
  LinuxSharedMemory shm(prefix);
  FakeRest rest;
  FakePrompts& prompts = rest.prompts;
  Services services = rest.With(fs, port);
  services.sharedMemory = &shm;
  AppContext ctx(services);
  Startup startup(ctx);
  ASSERT_TRUE(startup.Begin());
  MainWindow* w = startup.Main();
  ASSERT_TRUE(w);
  EXPECT_TRUE(prompts.messages.empty());
  EXPECT_TRUE(w->MbmPresent());
  auto* temps = w->findChild<QComboBox*>(QStringLiteral("mbm_temp"));
  ASSERT_EQ(temps->count(), 11);
  EXPECT_EQ(temps->itemText(1), QStringLiteral("1 : CPU"));
  EXPECT_EQ(temps->itemText(2), QStringLiteral("2 : -1"));

  w->findChild<QLineEdit*>(QStringLiteral("Text5_0"))->setText(QStringLiteral("T %%temp1 C"));
  w->findChild<QLineEdit*>(QStringLiteral("Text5_1"))->setText(QStringLiteral("L %%charge %"));
  w->findChild<QAbstractButton*>(QStringLiteral("Command1"))->click();
  const std::string screen = "T 42 C          \nL 12,5 %        \n";
  EXPECT_TRUE(SpinUntil([&] { return vlcd.Out().find(screen) != std::string::npos; }, 5000))
      << vlcd.Out();

  // The bridge stops and removes its names; the display keeps showing the last values.
  bridge.Signal(SIGTERM);
  EXPECT_EQ(bridge.Wait(), 0) << bridge.Err();
  EXPECT_FALSE(ShmExists("/" + prefix + kMbmDataSegment));
  const std::size_t before = vlcd.Out().size();
  // Later frames (the timer keeps running) still show the same screen; the same lines go
  // out again once two seconds have passed.
  rest.clock.now += kFullRefreshNs;
  EXPECT_TRUE(SpinUntil([&] { return vlcd.Out().size() > before + screen.size(); }, 5000));
  const std::string later = vlcd.Out().substr(before);
  EXPECT_NE(later.find(screen), std::string::npos) << later;
  EXPECT_EQ(later.find(" 0 C"), std::string::npos) << later;
  EXPECT_TRUE(prompts.messages.empty());

  w->close();
  vlcd.Signal(SIGTERM);
  EXPECT_EQ(vlcd.Wait(), 0);
}

}  // namespace
}  // namespace pixelune

#endif
