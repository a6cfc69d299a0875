// Renders the main window on each tab and the three wizard pages to PNG files.
// Runs against a throw-away folder, a silent prompt and a serial port that goes nowhere.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "main_window.h"
#include "platform_kit.h"
#include "shell/app_context.h"
#include "tab_strip.h"
#include "wizard_pages.h"

namespace {

using namespace pixelune;

// Answers at once and shows nothing, so no modal box can stop the run while it waits for a user.
class SilentPrompts : public Prompts {
 public:
  PromptAnswer Message(const std::string&, const std::string&, PromptIcon,
                       PromptButtons b) override {
    // Any button set other than Ok alone is answered Yes, so a question takes its confirming path.
    return b == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::Yes;
  }
  std::optional<std::string> Input(const std::string&, const std::string&,
                                   const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> OpenFile(const std::string&, int) override { return std::nullopt; }
  std::optional<std::string> SaveFile(const std::string&, int) override { return std::nullopt; }
};

// Accepts every path and every write without touching a device; the only state is whether it was
// opened and not closed since.
class NowhereSerialPort : public SerialPort {
 public:
  IoResult Open(const std::string&) override {
    open_ = true;
    return IoResult::Moved();
  }
  IoResult Reopen(const std::string& path) override { return Open(path); }
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }
  // Reports the full size as moved, so the caller is never left with a partial write to continue.
  IoResult Write(const std::uint8_t*, std::size_t size) override { return IoResult::Moved(size); }

 private:
  bool open_ = false;
};

// Handling one event can post others, such as a layout followed by a paint, hence several passes.
// It does not wait for timers that are not yet due.
void Settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Draws the widget into a pixmap, and the ".png" suffix in the name selects the format. The result
// is both printed and returned, so the caller can go on after a failure.
bool Save(QWidget* w, const QString& dir, const QString& name) {
  Settle();
  const QString path = dir + QLatin1Char('/') + name;
  const bool ok = w->grab().save(path);
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
  return ok;
}

// WriteOnly truncates, so each geometry's settings replace the previous ones. Without the Text
// flag the CR LF pairs are written as given.
void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

}  // namespace

int main(int argc, char** argv) {
  constexpr const char* kUsage = "usage: pixelune-screenshots OUTPUT_DIR | --help | --version\n";
  // The options are handled before QApplication is made, so they also work without a display.
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("pixelune-screenshots %s\n", PIXELUNE_VERSION);
    return 0;
  }
  // A leading dash is refused so that a mistyped option does not become a folder name.
  if (argc != 2 || argv[1][0] == '-') {
    std::fputs(kUsage, stderr);
    return 1;
  }
  QApplication app(argc, argv);
  const QString out = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(out);
  // Two folders, so the wizard's run does not see the main window's param.ini. Both are removed
  // when main returns.
  QTemporaryDir mainDir, wizardDir;
  bool ok = true;

  SilentPrompts prompts;
  NowhereSerialPort serial;
  NullPortIo io;
  LinuxClock clock;
  LinuxRegionalSettings regional;
  LinuxMemoryStatus memory;
  LinuxNetworkAdapters adapters;
  LinuxDrives drives;
  NoWindowMessages windows;

  // The main window at each display geometry, lines with descenders to show the preview's fit;
  // the 20 x 4 window also on each tab.
  const struct { int c, l; } geometries[] = {{16, 2}, {20, 2}, {16, 4}, {20, 4}};
  // The context and window are built anew for each geometry, because the size is read from the
  // settings file written just before.
  for (const auto& g : geometries) {
    const QByteArray param = "[parametres]\r\nTypeLCD=1\r\nCOM=1\r\nC=" + QByteArray::number(g.c) +
                             "\r\nL=" + QByteArray::number(g.l) +
                             "\r\ncontrast=10\r\nbacklight=10\r\nrefresh=10\r\nscrolling=150\r\n"
                             "rep_winamp=/opt/winamp/\r\nrep_seti=/opt/seti/\r\n \r\n#\r\n \r\n";
    Write(mainDir.filePath(QStringLiteral("param.ini")), param);
    // QTemporaryDir::path() ends without a slash, so one is added.
    LinuxFileSystem fs(mainDir.path().toStdString() + "/");
    AppContext ctx(
        Services{fs, prompts, serial, io, clock, regional, memory, adapters, drives, windows});
    MainWindow window(ctx);
    if (!window.Load()) return 2;
    window.show();
    const QString lines[] = {QStringLiteral("Bonjour !"), QStringLiteral("Pixelune: gjpqy_"),
                             QStringLiteral("Ecran %1 x %2").arg(g.c).arg(g.l),
                             QStringLiteral("Zarvik sur COM1")};
    // All four fields, Text5_0 to Text5_3, are filled even for a two-line display. Widgets are
    // found by object name, so one renamed in the window must be renamed here too.
    for (int i = 0; i < 4; ++i)
      window.findChild<QLineEdit*>(QStringLiteral("Text5_%1").arg(i))->setText(lines[i]);
    window.findChild<QAbstractButton*>(QStringLiteral("Command1"))->click();
    // Emits the timer's signal directly, so a refresh runs now instead of after the interval and
    // the picture shows the new lines.
    QMetaObject::invokeMethod(window.RefreshTimer(), "timeout");
    // With &= the call is made even after an earlier failure, so the remaining pictures are still
    // written.
    ok &= Save(&window, out, QStringLiteral("main-%1x%2.png").arg(g.c).arg(g.l));
    if (g.c == 20 && g.l == 4) {
      auto* tabs = window.findChild<TabStrip*>(QStringLiteral("TabStrip1"));
      // One slug per tab, in tab order, since the tab's index selects it. File names count from 1:
      // index 0 gives main-1-lcd.png.
      const char* slugs[] = {"lcd",    "reglages", "systeme", "mbm",   "winamp",
                             "unreal", "counter",  "quake",   "divers"};
      for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        ok &= Save(&window, out,
                   QStringLiteral("main-%1-%2.png").arg(i + 1).arg(QLatin1String(slugs[i])));
      }
      // Back to the first tab, both for main.png and for the LCD controls pictured further down.
      tabs->setCurrentIndex(0);
      ok &= Save(&window, out, QStringLiteral("main.png"));
      // The pages dialog, the lines above added twice as pages.
      window.findChild<QAction*>(QStringLiteral("mnuPages"))->trigger();
      // The lookup runs once trigger() has returned, so the action must open the dialog without
      // blocking in exec().
      if (auto* pages = window.findChild<QDialog*>(QStringLiteral("frmPages"))) {
        for (int i = 0; i < 2; ++i)
          pages->findChild<QAbstractButton*>(QStringLiteral("cmdAjouterLignes"))->click();
        ok &= Save(pages, out, QStringLiteral("pages.png"));
        pages->close();
      }
      // The LCD tab's own controls for the I2C module, LCDd and the OLED, chosen but not
      // applied.
      const char* types[][2] = {{"Type_A_3", "main-1-lcd-i2c.png"},
                                {"Type_A_4", "main-1-lcd-lcdd.png"},
                                {"Type_A_5", "main-1-lcd-oled.png"}};
      for (const auto& t : types) {
        // click() sends the clicked signal as a user's press does; setChecked() would not.
        window.findChild<QAbstractButton*>(QLatin1String(t[0]))->click();
        ok &= Save(&window, out, QLatin1String(t[1]));
      }
    }
    window.close();
  }

  {
    Write(wizardDir.filePath(QStringLiteral("_port.ini")), "888\r\n632\r\n956\r\n");
    LinuxFileSystem fs(wizardDir.path().toStdString() + "/");
    LcdSettings settings;
    SettingsStore store(fs, prompts);
    NoI2cBus i2c;
    // Declared last, the flow is destroyed first, before the settings, store and bus it was given.
    WizardFlow flow(settings, store, prompts, i2c);
    flow.Start();
    ok &= Save(flow.CurrentPage(), out, QStringLiteral("wizard-1-accueil.png"));
    flow.CurrentPage()->findChild<QAbstractButton*>(QStringLiteral("T_LCD_2"))->click();
    flow.CurrentPage()->findChild<QAbstractButton*>(QStringLiteral("Command2"))->click();
    // The next page is fetched before Save() does its own settling, so the events of the page
    // change are handled here first.
    Settle();
    flow.CurrentPage()->findChild<QComboBox*>(QStringLiteral("Combo1"))->setCurrentIndex(0);
    ok &= Save(flow.CurrentPage(), out, QStringLiteral("wizard-2-config_2.png"));
    flow.CurrentPage()->findChild<QAbstractButton*>(QStringLiteral("Command2"))->click();
    Settle();
    ok &= Save(flow.CurrentPage(), out, QStringLiteral("wizard-3-config_3.png"));
  }
  // 2 means a picture or the window's loading failed; 1 is kept for wrong usage.
  return ok ? 0 : 2;
}
