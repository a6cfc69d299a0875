#include "shell/wizard.h"

#include "common/controllers.h"
#include "common/numbers.h"
#include "output/lcdd_display.h"
#include "output/pcf8574.h"

namespace pixelune {

std::string WizardControllerName(int typeLcd) {
  const ControllerRow* row = ControllerFor(typeLcd);
  return row ? row->name : "";
}

WelcomeView SetupWizard::Welcome() const {
  return {ControllerFor(settings_.TypeLCD) ? settings_.TypeLCD - 1 : 0};
}

PortView SetupWizard::Port() {
  PortView v;
  v.controller = WizardControllerName(settings_.TypeLCD);
  switch (PortKindOf(settings_.TypeLCD)) {
    case PortKind::kI2c:
      v.serial = false;
      v.i2c = true;
      v.frameCaption = "Bus I2C : ";
      v.i2cBus = settings_.i2c_bus;
      v.i2cAddress = settings_.i2c_adresse;
      v.i2cWiring = settings_.i2c_cablage;
      v.i2cInverted = settings_.i2c_retro_inverse != 0;
      break;
    case PortKind::kNetwork:
      v.serial = false;
      v.frameCaption = "Adresse de LCDd : ";
      v.address = LcddAddressText(settings_);
      break;
    case PortKind::kParallel:
      v.serial = false;
      v.frameCaption = "Adresse du port // : ";
      v.addresses = store_.LoadPortList();
      break;
    case PortKind::kSerial:
      v.frameCaption = "Port de com : ";
      break;
  }
  v.comIndex = settings_.COM == 2 ? 1 : 0;
  return v;
}

GeometryView SetupWizard::Geometry() const {
  GeometryView v;
  v.controller = WizardControllerName(settings_.TypeLCD);
  v.charsets = CharsetsOf(settings_.TypeLCD);
  switch (PortKindOf(settings_.TypeLCD)) {
    case PortKind::kParallel:
      v.portLabel = "Adresse :";
      v.port = IntText(settings_.COM);
      break;
    case PortKind::kI2c:
      v.portLabel = "Bus :";
      v.port = settings_.i2c_bus + " " + I2cAddressText(settings_.i2c_adresse);
      break;
    case PortKind::kNetwork:
      v.portLabel = "LCDd :";
      v.port = LcddAddressText(settings_);
      break;
    case PortKind::kSerial:
      v.portLabel = "Port :";
      v.port = "COM" + IntText(settings_.COM);
      break;
  }
  return v;
}

void SetupWizard::Quit() {
  if (page_ == WizardPage::Welcome) page_ = WizardPage::Ended;
}

void SetupWizard::Close() {
  if (page_ == WizardPage::Welcome || page_ == WizardPage::Port || page_ == WizardPage::Geometry)
    page_ = WizardPage::Ended;
}

void SetupWizard::NextFromWelcome(int type) {
  if (page_ != WizardPage::Welcome) return;
  if (const ControllerRow* row = ControllerFor(type + 1)) {
    settings_.TypeLCD = row->type;
    if (row->port == PortKind::kParallel) settings_.COM = 3;
  }
  page_ = WizardPage::Port;
}

void SetupWizard::BackFromPort() {
  if (page_ == WizardPage::Port) page_ = WizardPage::Welcome;
}

void SetupWizard::NextFromI2cPort(const std::string& bus, int address, int wiring, bool inverted) {
  if (page_ != WizardPage::Port || PortKindOf(settings_.TypeLCD) != PortKind::kI2c) return;
  if (bus.empty() || address < 0x03 || address > 0x77) {
    prompts_.Message("Configuration",
                     "Vous devez sp\xE9"
                     "cifier le bus I2C et l'adresse du module.",
                     PromptIcon::Information, PromptButtons::Ok);
    return;
  }
  settings_.i2c_bus = bus;
  settings_.i2c_adresse = static_cast<std::int16_t>(address);
  settings_.i2c_cablage = static_cast<std::int16_t>(wiring == 1 ? 1 : 0);
  settings_.i2c_retro_inverse = inverted ? 1 : 0;
  page_ = WizardPage::Geometry;
}

void SetupWizard::NextFromPort(int comIndex, const std::string& address) {
  if (page_ != WizardPage::Port) return;
  switch (PortKindOf(settings_.TypeLCD)) {
    case PortKind::kI2c:
      return;  // its page has its own choices
    case PortKind::kNetwork:
      if (!TakeLcddAddress(address, settings_)) {
        prompts_.Message("Configuration", kLcddAddressRefused, PromptIcon::Information,
                         PromptButtons::Ok);
        return;
      }
      break;
    case PortKind::kParallel: {
      if (address.empty()) {
        prompts_.Message("Configuration",
                         "Vous devez sp\xE9"
                         "cifier une adresse pour le port //",
                         PromptIcon::Information, PromptButtons::Ok);
        return;
      }
      const auto value = ParseInt16(address);
      if (!value) {
        prompts_.Message("Configuration",
                         "L'adresse du port // doit \xEAtre un nombre entier de -32768 \xE0 32767",
                         PromptIcon::Information, PromptButtons::Ok);
        return;
      }
      settings_.COM = *value;
      break;
    }
    case PortKind::kSerial:
      settings_.COM = comIndex == 0 ? 1 : 2;
      break;
  }
  page_ = WizardPage::Geometry;
}

void SetupWizard::BackFromGeometry() {
  if (page_ == WizardPage::Geometry) page_ = WizardPage::Port;
}

void SetupWizard::Finish(int lineIndex, int columnIndex, int charset) {
  if (page_ != WizardPage::Geometry) return;
  settings_.L = lineIndex == 0 ? 2 : 4;
  settings_.C = columnIndex == 0 ? 16 : 20;
  if (charset >= 0 && static_cast<std::size_t>(charset) < CharsetsOf(settings_.TypeLCD).size())
    settings_.jeu_caracteres = static_cast<std::int16_t>(charset);
  const GeometryView g = Geometry();
  const std::string text =
      "Vos param\xE8tres de fonctionnements sont : \n\r"
      "- Controleur : " +
      g.controller +
      "\n\r"
      "- " +
      g.portLabel + " " + g.port +
      "\n\r"
      "- Colonnes : " +
      IntText(settings_.C) +
      "\n\r"
      "- Lignes : " +
      IntText(settings_.L) + "\n\r";
  if (prompts_.Message("Configuration", text, PromptIcon::None, PromptButtons::YesNoCancel) !=
      PromptAnswer::Yes)
    return;
  settings_.scrolling = 10;
  settings_.refresh = 10;
  settings_.contrast = 10;
  settings_.backlight = 10;
  // A failed save has told the user why; staying here lets them retry instead of the main
  // window ending the run for want of a file. No session has started yet, so the message
  // says what the wizard does rather than what the main window would.
  if (!store_.SaveSettings(settings_, false, kSaveFailedWizardStaysOpen)) return;
  page_ = WizardPage::MainWindow;
}

}  // namespace pixelune
