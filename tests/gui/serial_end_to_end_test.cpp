// The window started from a valid "param.ini" drives a serial display through a real tty.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QLineEdit>
#include <filesystem>

#include "gui_rig.h"
#include "helpers/temp_dir.h"
#include "linux_file_system.h"
#include "linux_serial_port.h"

namespace pixelune {
namespace {

using namespace testing;

TEST(SerialEndToEnd, StartupAppliedLineReachesThePseudoTerminal) {
  App();
  // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test process.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  // The master is read inside SpinUntil's condition. Without O_NONBLOCK, a read with nothing
  // waiting would block there and the window's events would stop running.
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

  testing::TempDir tmp;
  const std::string dir = tmp.Folder();
  // The link has to exist before Begin(), which opens the port: .com = 1 in the settings leads to
  // com1 in this folder.
  std::filesystem::create_symlink(slave, dir + "com1");
  {
    LinuxFileSystem writer(dir);
    ASSERT_TRUE(writer
                    .WriteFile(dir + "param.ini",
                               ParamIni({.type = 1, .com = 1, .c = 16, .l = 2, .scrolling = 10}))
                    .Ok());
  }

  LinuxFileSystem fs(dir);
  LinuxSerialPort port;
  FakeRest rest;
  FakePrompts& prompts = rest.prompts;
  AppContext ctx(rest.With(fs, port));
  Startup startup(ctx);
  ASSERT_TRUE(startup.Begin());
  ASSERT_TRUE(startup.Main());
  EXPECT_TRUE(prompts.messages.empty());
  EXPECT_TRUE(port.IsOpen());

  startup.Main()->findChild<QLineEdit*>(QStringLiteral("Text5_0"))->setText(QStringLiteral("Hé"));
  startup.Main()->findChild<QAbstractButton*>(QStringLiteral("Command1"))->click();

  // The saved levels went out at the opening. Then one frame: 0x01, the 16 groups of line 1
  // and its closing pair, then 0x0C for line 2.
  std::string expected = "\x0F\x0A\x0E\x0A\x01";
  // The é typed as Unicode goes out as the single Latin-1 byte 0xE9, so "Hé" takes 2 columns and
  // 14 spaces fill the 16.
  const std::string line = std::string("H\xE9") + std::string(14, ' ');
  // Each character travels as its own group of three bytes. The whole expectation is 5 + 16 * 3 +
  // 3 = 56 bytes.
  for (char c : line) expected += std::string("\x1E\x01") + c;
  expected += "\x1E\x01\x0C";
  std::string received;
  EXPECT_TRUE(SpinUntil([&] {
    char buf[512];
    // One frame may arrive in several pieces, so each pass empties the terminal into received. The
    // loop ends when read gives 0 or -1, the latter also when nothing is waiting.
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;)
      received.append(buf, static_cast<std::size_t>(n));
    return received.size() >= expected.size();
  }));
  // Only the first 56 bytes are compared, since later frames may already have followed them.
  EXPECT_EQ(received.substr(0, expected.size()), expected);

  startup.Main()->close();
  EXPECT_FALSE(port.IsOpen());
  close(master);
}

// The user starts on COM1, then picks COM2 on the LCD tab: "Appliquer" moves the stream to
// what com2 leads to and lets go of com1's.
TEST(SerialEndToEnd, AppliedPortChangeMovesTheStreamToTheOtherPort) {
  App();
  testing::TempDir tmp;
  const std::string dir = tmp.Folder();
  // Plain files stand for the two displays, so a file's size tells how many bytes its port has
  // been sent.
  for (const char* n : {"1", "2"}) {
    tmp.Write(std::string("ecran") + n, "");
    std::filesystem::create_symlink(dir + "ecran" + n, dir + "com" + n);
  }
  {
    LinuxFileSystem writer(dir);
    ASSERT_TRUE(writer
                    .WriteFile(dir + "param.ini",
                               ParamIni({.type = 1, .com = 1, .c = 16, .l = 2, .scrolling = 10}))
                    .Ok());
  }
  LinuxFileSystem fs(dir);
  LinuxSerialPort port;
  FakeRest rest;
  AppContext ctx(rest.With(fs, port));
  Startup startup(ctx);
  ASSERT_TRUE(startup.Begin());
  ASSERT_TRUE(startup.Main());
  QWidget* w = startup.Main();
  auto size = [&](const char* name) { return std::filesystem::file_size(tmp / name); };
  w->findChild<QLineEdit*>(QStringLiteral("Text5_0"))->setText(QStringLiteral("Deux"));
  w->findChild<QAbstractButton*>(QStringLiteral("Command1"))->click();
  // Bytes must have reached com1 before the change; otherwise an unchanged ecran1 would prove
  // nothing.
  ASSERT_TRUE(SpinUntil([&] { return size("ecran1") > 0; }));

  w->findChild<QAbstractButton*>(QStringLiteral("Port_1"))->click();
  w->findChild<QAbstractButton*>(QStringLiteral("Appliquer"))->click();
  // The size is taken right after the click, before events run again. Once ecran2 has grown, a
  // frame still sent to the old port would show as a difference here.
  const auto first = size("ecran1");
  EXPECT_TRUE(SpinUntil([&] { return size("ecran2") > 0; }));
  EXPECT_EQ(size("ecran1"), first);
  EXPECT_EQ(ctx.serial.Device(), dir + "com2");
  std::error_code ec;
  // Each entry of /proc/self/fd links to an open file, so a descriptor left on ecran1 would show
  // up. With ec, an entry that can't be read gives an empty path instead of throwing.
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec))
    EXPECT_NE(std::filesystem::read_symlink(fd, ec), tmp / "ecran1");
  EXPECT_EQ(rest.prompts.messages.size(), 1u);  // the reminder to save alone
  w->close();
}

}  // namespace
}  // namespace pixelune
