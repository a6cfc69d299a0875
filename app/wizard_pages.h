#pragma once
// The three windows of the first-run wizard. Each page is built afresh when shown; the
// transitions are SetupWizard's.
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "platform/i2c_bus.h"
#include "shell/wizard.h"

namespace pixelune {

// One page window: sized to its content, centred, no minimise or maximise box. A dialog, so a
// screen reader announces it as a window by its caption, and Enter presses the page's default
// button.
class WizardPageWindow : public QDialog {
  Q_OBJECT
 public:
  WizardPageWindow(const QString& name, const QString& caption);
  std::function<void()> onCloseBox;

  // Takes the least size that shows the page's content whole, the designed size at least,
  // and centres the page on the screen.
  void FitToContent();

  // Escape does nothing: a page ends only by its buttons or its close box.
  void reject() override {}

 protected:
  void closeEvent(QCloseEvent* e) override;
};

class WizardFlow : public QObject {
  Q_OBJECT
 public:
  WizardFlow(LcdSettings& settings, SettingsStore& store, Prompts& prompts, I2cBus& i2c);
  ~WizardFlow() override;

  void Start();
  WizardPageWindow* CurrentPage() const { return page_; }
  WizardPage Page() const { return wizard_.Page(); }

 signals:
  void completed();  // settings saved: the main window opens
  void ended();      // the run ends, nothing written

 private:
  // Shows the page the wizard is on, when it changed.
  void Follow();
  WizardPageWindow* BuildWelcome();
  WizardPageWindow* BuildPort();
  WizardPageWindow* BuildGeometry();

  SetupWizard wizard_;
  Prompts& prompts_;
  I2cBus& i2c_;  // for "Chercher"
  WizardPage shown_ = WizardPage::Ended;
  QPointer<WizardPageWindow> page_;
};

}  // namespace pixelune
