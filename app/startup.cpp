/*
 * Opens the main window at once when the settings file is present, else runs the wizard, whose
 * completion leads to the same OpenMainWindow. Closing either window's run is reported through
 * runEnded.
 */
#include "startup.h"

#include "main_window.h"
#include "wizard_pages.h"

namespace pixelune {

Startup::Startup(AppContext& ctx) : ctx_(ctx) {}

// Defined here, where MainWindow and WizardFlow are complete types, as the unique_ptr members need
// to delete them.
Startup::~Startup() = default;

bool Startup::Begin() {
  if (ctx_.store.SettingsFilePresent()) return OpenMainWindow();
  wizard_ = std::make_unique<WizardFlow>(ctx_.settings, ctx_.store, ctx_.services.prompts,
                                         ctx_.services.i2c ? *ctx_.services.i2c : ctx_.noI2c);
  connect(wizard_.get(), &WizardFlow::ended, this, [this] { emit runEnded(0); });
  connect(wizard_.get(), &WizardFlow::completed, this, [this] {
    if (!OpenMainWindow()) emit runEnded(2);  // a failed run
  });
  wizard_->Start();
  return true;
}

bool Startup::OpenMainWindow() {
  main_ = std::make_unique<MainWindow>(ctx_);
  connect(main_.get(), &MainWindow::unloaded, this, [this] { emit runEnded(0); });
  if (!main_->Load()) {
    main_.reset();
    return false;
  }
  main_->show();
  return true;
}

}  // namespace pixelune
