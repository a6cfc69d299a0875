#pragma once
// The start of a run: the main window when "param.ini" is there, otherwise the wizard first.
#include <QObject>
#include <memory>

#include "shell/app_context.h"

namespace pixelune {

class MainWindow;
class WizardFlow;

class Startup : public QObject {
  Q_OBJECT
 public:
  explicit Startup(AppContext& ctx);
  ~Startup() override;

  // Opens the first window. False when the run is already over: the settings file could not
  // be read and the user has been told.
  bool Begin();

  MainWindow* Main() const { return main_.get(); }
  WizardFlow* Wizard() const { return wizard_.get(); }

 signals:
  // The run is over; the process ends with this code.
  void runEnded(int code);

 private:
  bool OpenMainWindow();

  AppContext& ctx_;
  std::unique_ptr<WizardFlow> wizard_;
  std::unique_ptr<MainWindow> main_;
};

}  // namespace pixelune
