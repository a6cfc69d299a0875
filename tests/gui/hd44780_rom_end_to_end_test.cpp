// The window drives a virtual HD44780 with the Japanese ROM (pixelune-vlcd --rom a00) through
// the real port layer: the character set chosen on the LCD tab puts French text on the glass
// as it was typed, and the preview shows the same.
#include <gtest/gtest.h>
#include <signal.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>

#include "gui_rig.h"
#include "lcd_preview.h"
#include "linux_file_system.h"
#include "linux_port_io.h"
#include "linux_serial_port.h"
#include "platform/vlcd_process.h"

#ifdef PIXELUNE_VLCD

namespace pixelune {
namespace {

using namespace testing;

TEST(Hd44780RomEndToEnd, TheCharacterSetChosenOnTheLcdTabPutsFrenchTextOnTheGlass) {
  App();
  TempDir dir;
  const std::string link = dir.Folder() + "parport-378";
  Vlcd vlcd(dir.path,
            {"--type", "hd44780", "--cols", "20", "--lines", "2", "--rom", "a00", "--link", link});
  ASSERT_TRUE(WaitFor([&] { return vlcdfs::is_symlink(link); })) << vlcd.Err();
  {
    LinuxFileSystem writer(dir.Folder());
    ASSERT_TRUE(writer
                    .WriteFile(dir.Folder() + "param.ini",
                               ParamIni({.type = 3, .com = 888, .c = 20, .l = 2, .scrolling = 10}))
                    .Ok());
  }
  LinuxFileSystem fs(dir.Folder());
  LinuxSerialPort port;
  FakeRest rest;
  LinuxPortIo io(rest.prompts, DefaultParportOpener({dir.Folder() + "noproc",
                                                     dir.Folder() + "nodev", dir.Folder(), false}));
  AppContext ctx(Services{fs, rest.prompts, port, io, rest.clock, rest.regional, rest.memory,
                          rest.adapters, rest.drives, rest.windows});
  Startup startup(ctx);
  ASSERT_TRUE(startup.Begin());
  MainWindow* w = startup.Main();
  ASSERT_TRUE(w);

  // Offered for the HD44780, as-is from a file that does not say.
  auto* charset = w->findChild<QComboBox*>(QStringLiteral("jeu_caracteres"));
  ASSERT_TRUE(charset);
  EXPECT_TRUE(charset->isVisibleTo(w->findChild<QWidget*>(QStringLiteral("Ze_LCD"))));
  EXPECT_EQ(charset->currentIndex(), 0);
  w->findChild<QAbstractButton*>(QStringLiteral("Type_A_0"))->click();
  EXPECT_FALSE(charset->isVisibleTo(w->findChild<QWidget*>(QStringLiteral("Ze_LCD"))));
  w->findChild<QAbstractButton*>(QStringLiteral("Type_A_2"))->click();
  EXPECT_TRUE(charset->isVisibleTo(w->findChild<QWidget*>(QStringLiteral("Ze_LCD"))));

  charset->setCurrentIndex(1);  // A00
  w->findChild<QAbstractButton*>(QStringLiteral("Appliquer"))->click();
  EXPECT_EQ(ctx.settings.jeu_caracteres, 1);

  w->findChild<QLineEdit*>(QStringLiteral("Text5_0"))->setText(QStringLiteral("Mémoire à 45 °C"));
  w->findChild<QLineEdit*>(QStringLiteral("Text5_1"))->setText(QStringLiteral("Dur\u00e9e \\ ~"));
  w->findChild<QAbstractButton*>(QStringLiteral("Command1"))->click();
  const std::string screen = "Mémoire à 45 °C     \nDurée \\ ~           \n";
  EXPECT_TRUE(SpinUntil([&] { return vlcd.Out().find(screen) != std::string::npos; }, 5000))
      << vlcd.Out() << vlcd.Err();
  EXPECT_EQ(w->findChild<LcdPreview*>(QStringLiteral("LCDText"))->text(),
            QStringLiteral("Mémoire à 45 °C     \nDurée \\ ~           "));

  w->close();
  vlcd.Signal(SIGTERM);
  EXPECT_EQ(vlcd.Wait(), 0);
}

}  // namespace
}  // namespace pixelune

#endif
