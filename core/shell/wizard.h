#pragma once
// The first-run setup wizard as a state machine: three pages, their contents and transitions.
// The windows only show a page's view and report its events.
#include <span>
#include <string>
#include <vector>

#include "common/controllers.h"
#include "platform/prompts.h"
#include "shell/port_rules.h"
#include "shell/settings.h"

namespace pixelune {

enum class WizardPage { Welcome, Port, Geometry, MainWindow, Ended };

struct WelcomeView {
  int type = 0;  // T_LCD index to select
};

struct PortView {
  std::string controller;              // Label2
  std::string frameCaption;            // Frame1
  PortKind port = PortKind::kSerial;   // whose controls the page shows
  std::vector<std::string> addresses;  // "_port.ini", for the controls with an address list
};

struct GeometryView {
  std::string controller;  // Label3
  std::string portLabel;   // Label2
  std::string port;        // Label4
  // The character-set choices the page offers; empty for none.
  std::span<const char* const> charsets;
};

class SetupWizard {
 public:
  SetupWizard(LcdSettings& settings, SettingsStore& store, Prompts& prompts)
      : settings_(settings), store_(store), prompts_(prompts) {}

  WizardPage Page() const { return page_; }
  // The settings as chosen so far: the port page's controls start from them.
  const LcdSettings& Settings() const { return settings_; }

  // Each page is built afresh from the settings when shown.
  WelcomeView Welcome() const;
  PortView Port() const;
  GeometryView Geometry() const;

  // Page 1.
  void Quit();
  void NextFromWelcome(int type);
  // Page 2: what its port controls hold.
  void BackFromPort();
  void NextFromPort(const PortEntry& entry);
  // Page 3. lineIndex / columnIndex: the checked option, -1 for none; charset: the character
  // set chosen for an HD44780 (jeu_caracteres), -1 when the page did not offer it.
  void BackFromGeometry();
  void Finish(int lineIndex, int columnIndex, int charset = -1);
  // A page closed by its close box: the run ends and nothing is written.
  void Close();

 private:
  LcdSettings& settings_;
  SettingsStore& store_;
  Prompts& prompts_;
  WizardPage page_ = WizardPage::Welcome;
};

// The controller's name on pages 2 and 3.
std::string WizardControllerName(int typeLcd);

}  // namespace pixelune
