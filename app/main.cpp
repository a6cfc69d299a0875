#include <QApplication>

#include "command_line.h"
#include "platform_kit.h"
#include "qt_french.h"
#ifdef _WIN32
#include "parent_console.h"
#else
#include "session_bus.h"
#endif
#include "shell/app_context.h"
#include "startup.h"
#include "window_system.h"

namespace {

constexpr const char* kProgram = "pixelune";
constexpr const char* kUsage =
    "Utilisation : pixelune [--help | --version]\n"
    "Tient un petit afficheur LCD rempli d'informations ; les r\xC3\xA9glages sont dans "
    "param.ini.\n";

}  // namespace

int main(int argc, char** argv) {
  namespace cli = pixelune::cli;
  // The program takes no command line but these two, checked before any window system.
  if (argc > 1) {
#ifdef _WIN32
    // A windowed program: the answer goes to the console it was typed in.
    const pixelune::ParentConsole console;
#endif
    const auto parsed = cli::Parse(argc, argv, {});
    if (const auto* problem = std::get_if<std::string>(&parsed))
      return cli::BadUse(kProgram, *problem, kUsage);
    if (auto done =
            cli::HelpOrVersion(std::get<cli::Options>(parsed), kProgram, kUsage, PIXELUNE_VERSION))
      return *done;
  }
#ifndef _WIN32
  pixelune::KeepDbusFromAutolaunching();  // Windows has no session bus to start
#endif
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
  if (!startup.Begin()) return cli::kExitFailed;
  return QApplication::exec();
}
