#include <QApplication>
#include <cstdio>
#include <cstring>

#include "platform_kit.h"
#include "qt_french.h"
#include "shell/app_context.h"
#include "startup.h"
#include "window_system.h"

namespace {

constexpr const char* kUsage =
    "usage: pixelune [--help | --version]\n"
    "Tient un petit afficheur LCD rempli d'informations ; les réglages sont dans "
    "param.ini.\n";

}  // namespace

int main(int argc, char** argv) {
  // The program takes no command line but these two, checked before any window system.
  if (argc > 1) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
      std::printf("pixelune %s\n", PIXELUNE_VERSION);
      return 0;
    }
    std::fprintf(stderr, "pixelune: unknown argument %s\n%s", argv[1], kUsage);
    return 1;
  }
  pixelune::PrepareWindowSystem();
  QApplication app(argc, argv);
  pixelune::InstallQtFrench(app);
  // The run ends when the main window unloads or the wizard stops, not when some window closes.
  QApplication::setQuitOnLastWindowClosed(false);
  pixelune::DesktopPlatform platform;
  pixelune::AppContext ctx(platform.Get());
  pixelune::Startup startup(ctx);
  QObject::connect(&startup, &pixelune::Startup::runEnded, &app,
                   [](int code) { QCoreApplication::exit(code); });
  if (!startup.Begin()) return 2;
  return QApplication::exec();
}
