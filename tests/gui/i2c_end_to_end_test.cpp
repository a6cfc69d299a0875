// The window on the I2C module end to end: started from "param.ini" with TypeLCD=4, it drives
// pixelune-vlcd's virtual backpack through the real I2C layer, for both wirings and sizes, and
// "Chercher" finds it.
#include <gtest/gtest.h>
#include <signal.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <memory>

#include "common/cp1252.h"
#include "gui_rig.h"
#include "linux_file_system.h"
#include "linux_i2c_bus.h"
#include "linux_serial_port.h"
#include "platform/vlcd_process.h"

#ifdef PIXELUNE_VLCD

namespace pixelune {
namespace {

using namespace testing;

// The window over the real file system, serial port and I2C layer, the rest of the platform
// in memory, started from the param.ini written in its folder.
struct RealI2cWindow {
  TempDir dir;
  LinuxFileSystem fs{dir.Folder()};
  LinuxSerialPort port;
  LinuxI2cBus i2c;
  FakeRest rest;
  std::unique_ptr<AppContext> ctx;
  std::unique_ptr<Startup> startup;

  MainWindow* Start(const ParamFields& param) {
    if (!fs.WriteFile(dir.Folder() + "param.ini", ParamIni(param)).Ok()) return nullptr;
    Services services = rest.With(fs, port);
    services.i2c = &i2c;
    ctx = std::make_unique<AppContext>(services);
    startup = std::make_unique<Startup>(*ctx);
    return startup->Begin() ? startup->Main() : nullptr;
  }
};

TEST(I2cEndToEnd, TheWindowDrivesTheVirtualModule) {
  struct Case {
    int columns, lines, wiring;
    std::string address;  // as the backpack is set
  };
  for (const Case& c : {Case{16, 2, 0, "0x27"}, Case{20, 4, 1, "0x3F"}}) {
    SCOPED_TRACE(::testing::Message() << c.columns << "x" << c.lines << " wiring " << c.wiring);
    App();
    RealI2cWindow run;
    LinkedVlcd vlcd(run.dir.path, {"--type", "hd44780-i2c", "--cols", std::to_string(c.columns),
                                   "--lines", std::to_string(c.lines), "--wiring",
                                   std::to_string(c.wiring), "--address", c.address});
    ASSERT_TRUE(vlcd.Linked()) << vlcd.Err();
    const std::string link = vlcd.Link().string();
    FakeRest& rest = run.rest;
    MainWindow* w = run.Start({.type = 4,
                               .c = c.columns,
                               .l = c.lines,
                               .scrolling = 10,
                               .keyed = "i2c_bus=" + link + "\r\ni2c_adresse=" +
                                        std::to_string(std::stoi(c.address, nullptr, 16)) +
                                        "\r\ni2c_cablage=" + std::to_string(c.wiring) + "\r\n"});
    ASSERT_TRUE(w);

    const char* texts[] = {"Fen\xC3\xAAtre I2C", "deuxi\xC3\xA8me", "trois", "quatre"};
    for (int i = 0; i < c.lines; ++i)
      w->findChild<QLineEdit*>(QStringLiteral("Text5_%1").arg(i))
          ->setText(QString::fromUtf8(texts[i]));
    w->findChild<QAbstractButton*>(QStringLiteral("Command1"))->click();
    std::string screen;
    for (int i = 0; i < c.lines; ++i) {
      std::string line = texts[i];
      // Accented letters are two bytes here and one cell on the display.
      const auto cells = static_cast<std::size_t>(QString::fromUtf8(texts[i]).size());
      line.append(static_cast<std::size_t>(c.columns) - cells, ' ');
      screen += (i ? "\n" : "") + line;
    }
    EXPECT_TRUE(SpinUntil([&] { return Showed(vlcd, screen); }, 5000)) << vlcd.Out();
    EXPECT_TRUE(rest.prompts.messages.empty());

    // Chercher on the LCD tab finds the module where it is.
    w->findChild<QAbstractButton*>(QStringLiteral("Chercher"))->click();
    ASSERT_EQ(rest.prompts.messages.size(), 1u);
    EXPECT_EQ(rest.prompts.messages[0].text,
              Utf8ToCp1252("Sur " + link +
                           ", un module r\xC3\xA9pond \xC3\xA0 "
                           "l'adresse " +
                           I2cAddressText(std::stoi(c.address, nullptr, 16)) + "."));
    w->close();
    vlcd.Signal(SIGTERM);
    EXPECT_EQ(vlcd.Wait(), 0);
  }
}

// The module stops answering while the window shows a clock, and answers again while its error
// box is still open: the box is answered only at the end. The fake clock follows the real one
// while the loop runs, so the seconds shown and the next tries pass as they would.
TEST(I2cEndToEnd, TheModuleComesBackWhileItsErrorBoxIsStillOpen) {
  App();
  RealI2cWindow run;
  LinkedVlcd vlcd(run.dir.path, {"--type", "hd44780-i2c", "--cols", "16", "--lines", "2",
                                 "--wiring", "0", "--address", "0x27"});
  ASSERT_TRUE(vlcd.Linked()) << vlcd.Err();
  FakeRest& rest = run.rest;
  MainWindow* w = run.Start(
      {.type = 4,
       .c = 16,
       .l = 2,
       .scrolling = 10,
       .keyed = "i2c_bus=" + vlcd.Link().string() + "\r\ni2c_adresse=39\r\ni2c_cablage=0\r\n"});
  ASSERT_TRUE(w);
  rest.prompts.queueTold = true;
  FakeClock& clock = rest.clock;
  const std::int64_t start = clock.now;
  QElapsedTimer real;
  real.start();
  auto step = [&] {
    clock.now = start + real.nsecsElapsed();
    const int s = 9 + static_cast<int>((clock.now - start) / 1'000'000'000);
    clock.local = {2026, 12, 15, 13, 5 + s / 60, s % 60};
  };
  // What the module shows at the clock's current second.
  auto screen = [&] {
    char row[32];
    std::snprintf(row, sizeof row, "13:%02d:%02d", clock.local.minute, clock.local.second);
    return std::string(row) + std::string(8, ' ') + "\nI2C" + std::string(13, ' ');
  };
  w->findChild<QLineEdit*>(QStringLiteral("Text5_0"))->setText(QStringLiteral("%%time"));
  w->findChild<QLineEdit*>(QStringLiteral("Text5_1"))->setText(QStringLiteral("I2C"));
  w->findChild<QAbstractButton*>(QStringLiteral("Command1"))->click();
  ASSERT_TRUE(SpinUntil(
      [&] {
        step();
        return Showed(vlcd, screen());
      },
      5000))
      << vlcd.Out();

  bool opened = false, back = false;
  step();
  const std::string stopped = screen();
  rest.prompts.whileOpen = [&] {
    if (std::exchange(opened, true)) return;
    vlcd.Signal(SIGCONT);
    // A second that was never shown before the module stopped, on the module.
    back = SpinUntil(
        [&] {
          step();
          return screen() != stopped && Showed(vlcd, screen());
        },
        10000);
  };
  vlcd.Signal(SIGSTOP);  // as Ctrl-Z does: connected, silent
  ASSERT_TRUE(SpinUntil(
      [&] {
        step();
        return opened;
      },
      10000))
      << "no box for the silent module";
  ASSERT_EQ(rest.prompts.messages.size(), 1u);
  EXPECT_EQ(rest.prompts.messages[0].title, "Bus I2C");
  EXPECT_NE(rest.prompts.messages[0].text.find("ne r\xE9pond pas"), std::string::npos)
      << rest.prompts.messages[0].text;
  EXPECT_TRUE(back) << vlcd.Out();
  w->close();
  vlcd.Signal(SIGTERM);
  EXPECT_EQ(vlcd.Wait(), 0);
}

// The OLED chosen on the LCD tab of a window started for the parallel port: its bus, its
// controller and height, "Appliquer", and the virtual panel shows the lines. The panel is the
// SH1106 of 128 x 32: an SSD1306's commands or a 64-row frame would not read back as the text.
TEST(I2cEndToEnd, TheOledChosenOnTheLcdTabShowsTheLines) {
  App();
  RealI2cWindow run;
  LinkedVlcd vlcd(run.dir.path,
                  {"--type", "sh1106", "--height", "32", "--cols", "16", "--lines", "4"});
  ASSERT_TRUE(vlcd.Linked()) << vlcd.Err();
  MainWindow* w = run.Start({.type = 3, .com = 888, .c = 20, .l = 2, .scrolling = 10});
  ASSERT_TRUE(w);
  auto find = [w](const char* name) { return FindShown(w, QLatin1String(name)); };
  static_cast<QAbstractButton*>(find("Type_A_5"))->click();
  static_cast<QLineEdit*>(find("i2c_bus"))->setText(QString::fromStdString(vlcd.Link().string()));
  EXPECT_EQ(static_cast<QComboBox*>(find("i2c_adresse"))->currentText(), QStringLiteral("0x3C"));
  auto* controller = static_cast<QComboBox*>(find("oled_controleur"));
  controller->setCurrentIndex(controller->findText(QStringLiteral("SH1106")));
  auto* height = static_cast<QComboBox*>(find("oled_hauteur"));
  height->setCurrentIndex(height->findText(QStringLiteral("128 × 32")));
  static_cast<QAbstractButton*>(find("Ligne_1"))->click();
  static_cast<QAbstractButton*>(find("Colonne_0"))->click();
  const char* texts[] = {"Pixelune", "sur OLED", "3", "4"};
  for (int i = 0; i < 4; ++i)
    static_cast<QLineEdit*>(find(("Text5_" + std::to_string(i)).c_str()))
        ->setText(QString::fromUtf8(texts[i]));
  static_cast<QAbstractButton*>(find("Appliquer"))->click();
  EXPECT_TRUE(SpinUntil(
      [&] {
        return vlcd.Out().find(
                   "Pixelune        \nsur OLED        \n3               \n"
                   "4               \n") != std::string::npos;
      },
      5000))
      << vlcd.Out();
  ASSERT_EQ(run.rest.prompts.messages.size(), 1u);  // "Appliquer"'s reminder alone
  EXPECT_EQ(run.rest.prompts.messages[0].text, kAppliedText);
  w->close();
  vlcd.Signal(SIGTERM);
  EXPECT_EQ(vlcd.Wait(), 0);
}

}  // namespace
}  // namespace pixelune

#endif
