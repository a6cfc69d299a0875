// pixelune-driven: the real Pixelune window with its real platform, with the line templates
// typed in and "Appliquer" pressed for it, for the soak run and the side-by-side comparison.
// Like pixelune it reads param.ini beside its own binary.
//
//   pixelune-driven [--line N TEXT]... [--mode N MODE]... [--minimised]
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "main_window.h"
#include "platform_kit.h"
#include "shell/app_context.h"
#include "startup.h"
#include "window_system.h"

namespace {

class BoxAnswerer : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show)
      if (auto* box = qobject_cast<QMessageBox*>(watched)) {
        std::fprintf(stderr, "pixelune-driven: answered \"%s\"\n", qPrintable(box->text()));
        QTimer::singleShot(0, box, &QMessageBox::accept);
      }
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  pixelune::PrepareWindowSystem();  // as pixelune does
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  pixelune::DesktopPlatform platform;
  pixelune::AppContext ctx(platform.Get());
  pixelune::Startup startup(ctx);
  QObject::connect(&startup, &pixelune::Startup::runEnded, &app,
                   [](int code) { QCoreApplication::exit(code); });
  // A message box (a folder not set, a port that cannot be opened) would hold the run: it is
  // printed and answered as it shows. Watching for it costs no wake-up of its own, which a
  // polling timer would add to every figure measured here.
  BoxAnswerer answerer;
  app.installEventFilter(&answerer);
  if (!startup.Begin()) return 1;
  pixelune::MainWindow* window = startup.Main();
  if (!window) {
    std::fprintf(stderr, "pixelune-driven: no param.ini beside the binary\n");
    return 2;
  }
  bool minimised = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--line" || arg == "--mode") && i + 2 < argc) {
      const QString box = QStringLiteral("%1_%2")
                              .arg(arg == "--line" ? "Text5" : "Text1")
                              .arg(std::atoi(argv[i + 1]));
      auto* edit = window->findChild<QLineEdit*>(box);
      if (!edit) {
        std::fprintf(stderr, "pixelune-driven: no box %s\n", qPrintable(box));
        return 2;
      }
      edit->setText(QString::fromUtf8(argv[i + 2]));
      i += 2;
    } else if (arg == "--minimised") {
      minimised = true;
    } else {
      std::fprintf(stderr,
                   "usage: pixelune-driven [--line N TEXT]... [--mode N MODE]... [--minimised]\n");
      return 2;
    }
  }
  window->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
  // Minimised, then unmapped as a window manager does with an iconified window (Xvfb has none).
  if (minimised)
    QTimer::singleShot(0, window, [window] {
      window->showMinimized();
      window->hide();
    });
  return QApplication::exec();
}
