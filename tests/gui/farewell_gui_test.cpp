// The window's goodbye page: chosen on the Divers tab, written to a serial display through a
// real tty when the window closes, then the backlight off.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLineEdit>
#include <filesystem>

#include "gui_rig.h"
#include "helpers/temp_dir.h"
#include "linux_file_system.h"
#include "linux_serial_port.h"
#include "output/serial_decoder.h"

namespace pixelune {
namespace {

using namespace testing;

// A pseudo-terminal stands in for the display: the application writes to its slave end through the
// com1 link, and the test reads the master end and decodes the bytes back into lines and a
// backlight level.
TEST(FarewellWindow, ClosingWritesTheChosenPageThenTheBacklightOff) {
  App();
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  // Non-blocking, so the read loop below ends with -1 once nothing is waiting; a blocking read
  // would hang the test.
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  testing::TempDir tmp;
  const std::string dir = tmp.Folder();
  // The link and the settings must be in place before Begin, which loads them and opens the port.
  std::filesystem::create_symlink(ptsname(master), dir + "com1");
  // Each text line is followed by a line holding 0; the accents are single bytes, as the display
  // receives them.
  tmp.Write("au_revoir.txt", "Au revoir\r\n0\r\n\xC0 bient\xF4t\r\n0\r\n\r\n0\r\n\r\n0\r\n");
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
  MainWindow* w = startup.Main();
  ASSERT_TRUE(w);
  w->findChild<QLineEdit*>(QStringLiteral("Text5_0"))->setText(QStringLiteral("Bonjour"));
  w->findChild<QAbstractButton*>(QStringLiteral("Command1"))->click();
  // As the user types it: a path from the settings folder, and the box ticked.
  w->findChild<QLineEdit*>(QStringLiteral("page_au_revoir"))
      ->setText(QStringLiteral("au_revoir.txt"));
  w->findChild<QCheckBox*>(QStringLiteral("retro_eteint_arret"))->setChecked(true);
  EXPECT_EQ(ctx.settings.page_au_revoir, "au_revoir.txt");

  SerialDecoder display(kZarvikController, 16, 2);
  auto read = [&] {
    char buf[512];
    for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;)
      display.Feed(
          std::span(reinterpret_cast<const std::uint8_t*>(buf), static_cast<std::size_t>(n)));
  };
  // Seeing the ordinary line first proves that the later text comes from closing.
  EXPECT_TRUE(SpinUntil([&] {
    read();
    return display.Lines()[0] == "Bonjour         ";
  }));
  w->close();
  // One read with no event loop: the goodbye must be written by the time close returns.
  read();
  // Nine characters and seven blanks fill the 16 columns.
  EXPECT_EQ(display.Lines(),
            (std::vector<std::string>{"Au revoir       ", "\xC0 bient\xF4t       "}));
  EXPECT_EQ(display.Backlight(), 0);
  EXPECT_TRUE(rest.prompts.messages.empty());
  ::close(master);
}

}  // namespace
}  // namespace pixelune
