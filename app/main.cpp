#include <QApplication>

#include "app_context.h"
#include "platform_kit.h"
#include "qt_french.h"
#include "startup.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  pixelune::InstallQtFrench(app);
  // The run ends when the main window unloads or the wizard stops, not when some window closes.
  QApplication::setQuitOnLastWindowClosed(false);
  pixelune::DesktopPlatform platform;
  pixelune::AppContext ctx(platform.Get());
  pixelune::Startup startup(ctx);
  QObject::connect(&startup, &pixelune::Startup::runEnded, &app,
                   [](int code) { QCoreApplication::exit(code); });
  if (!startup.Begin()) return 1;
  return QApplication::exec();
}
