#pragma once
// A main window or wizard wired to the in-memory platform, for headless GUI tests.
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <memory>
#include <string>

#include "fakes/fakes.h"
#include "main_window.h"
#include "shell/app_context.h"
#include "startup.h"

namespace pixelune::testkit {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "gui_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* a = new QApplication(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return a;
  }();
  return *app;
}

// The control of that name in scope: the one in sight when several share it, as the address
// boxes of the parallel port and of LCDd do.
template <class T = QWidget>
T* FindShown(QWidget* scope, const QString& name) {
  const QList<T*> all = scope->findChildren<T*>(name);
  for (T* w : all)
    if (w->isVisibleTo(scope)) return w;
  return all.isEmpty() ? nullptr : all.front();
}

struct ParamFields {
  int type = 1, com = 1, c = 16, l = 2, contrast = 10, backlight = 10, refresh = 10,
      scrolling = 150;
  std::string winamp = "/opt/winamp/", seti = "/opt/seti/";
  std::string keyed;  // lines after the fourteen, CR LF each
};

inline std::string ParamIni(const ParamFields& p) {
  auto n = [](int v) { return std::to_string(v); };
  return "[parametres]\r\nTypeLCD=" + n(p.type) + "\r\nCOM=" + n(p.com) + "\r\nC=" + n(p.c) +
         "\r\nL=" + n(p.l) + "\r\ncontrast=" + n(p.contrast) + "\r\nbacklight=" + n(p.backlight) +
         "\r\nrefresh=" + n(p.refresh) + "\r\nscrolling=" + n(p.scrolling) +
         "\r\nrep_winamp=" + p.winamp + "\r\nrep_seti=" + p.seti + "\r\n \r\n#\r\n \r\n" + p.keyed;
}

// Everything of a run's platform but its file system and serial port, in memory.
struct FakeRest {
  FakePrompts prompts;
  FakePortIo io;
  FakeClock clock;
  FakeRegional regional;
  FakeMemoryStatus memory;
  FakeNetworkAdapters adapters;
  FakeDrives drives;
  FakeWindowMessages windows;
  FakeI2cBus i2c;

  Services With(FileSystem& fs, SerialPort& port) {
    Services s{fs, prompts, port, io, clock, regional, memory, adapters, drives, windows};
    s.i2c = &i2c;
    return s;
  }
};

struct GuiRig : FakeRest {
  FakeFileSystem fs;
  FakeSerialPort port;
  Services services = With(fs, port);
  std::unique_ptr<AppContext> ctx;
  std::unique_ptr<MainWindow> window;
  std::string param = fs.exeDir + "param.ini";

  GuiRig() {
    App();
    ctx = std::make_unique<AppContext>(services);
  }
  explicit GuiRig(const ParamFields& p) : GuiRig() { fs.files[param] = ParamIni(p); }

  // Builds and loads the main window; nullptr when the load failed.
  MainWindow* Open() {
    window = std::make_unique<MainWindow>(*ctx);
    if (!window->Load()) window.reset();
    return window.get();
  }

  template <class T = QWidget>
  T* Find(const char* name) const {
    return FindShown<T>(window.get(), QLatin1String(name));
  }
  void Click(const char* name) const { Find<QAbstractButton>(name)->click(); }
  // One firing of Timer1.
  void Tick() const { QMetaObject::invokeMethod(window->RefreshTimer(), "timeout"); }
  QString Panel(int n) const {
    return window->findChild<QLabel*>(QStringLiteral("Panel%1").arg(n))->text();
  }
};

// Runs the event loop until pred holds or the time is up.
template <class Pred>
bool SpinUntil(Pred pred, int timeoutMs = 2000) {
  QElapsedTimer t;
  t.start();
  while (!pred()) {
    if (t.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace pixelune::testkit
