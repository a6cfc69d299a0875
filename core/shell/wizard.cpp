#include "shell/wizard.h"

#include "common/numbers.h"
#include "output/lcdd_display.h"
#include "output/pcf8574.h"

namespace pixelune {

std::string WizardControllerName(int typeLcd) {
  switch (typeLcd) {
    case kZarvik:
      return "Zarvik";
    case kCrystalfontz:
      return "CrystalFontz";
    case kHd44780:
      return "HD 44780";
    case kHd44780I2c:
      return "HD 44780 (I2C)";
    case kLcdd:
      return "LCDd (r\xE9seau)";
    default:
      return {};
  }
}

WelcomeView SetupWizard::Welcome() const {
  const int t = settings_.TypeLCD;
  return {t >= kZarvik && t <= kLcdd ? t - 1 : 0};
}

PortView SetupWizard::Port() {
  PortView v;
  v.controller = WizardControllerName(settings_.TypeLCD);
  if (settings_.TypeLCD == kHd44780I2c) {
    v.serial = false;
    v.i2c = true;
    v.frameCaption = "Bus I2C : ";
    v.i2cBus = settings_.i2c_bus;
    v.i2cAddress = settings_.i2c_adresse;
    v.i2cWiring = settings_.i2c_cablage;
    v.i2cInverted = settings_.i2c_retro_inverse != 0;
  } else if (settings_.TypeLCD == kLcdd) {
    v.serial = false;
    v.frameCaption = "Adresse de LCDd : ";
    v.address = LcddAddressText(settings_);
  } else if (settings_.TypeLCD >= kHd44780) {
    v.serial = false;
    v.frameCaption = "Adresse du port // : ";
    v.addresses = store_.LoadPortList();
  } else {
    v.frameCaption = "Port de com : ";
  }
  v.comIndex = settings_.COM == 2 ? 1 : 0;
  return v;
}

GeometryView SetupWizard::Geometry() const {
  GeometryView v;
  v.controller = WizardControllerName(settings_.TypeLCD);
  if (settings_.TypeLCD == kHd44780) {
    v.portLabel = "Adresse :";
    v.port = IntText(settings_.COM);
  } else if (settings_.TypeLCD == kHd44780I2c) {
    v.portLabel = "Bus :";
    v.port = settings_.i2c_bus + " " + I2cAddressText(settings_.i2c_adresse);
  } else if (settings_.TypeLCD == kLcdd) {
    v.portLabel = "LCDd :";
    v.port = LcddAddressText(settings_);
  } else {
    v.portLabel = "Port :";
    v.port = "COM" + IntText(settings_.COM);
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
  if (type == 0) {
    settings_.TypeLCD = kZarvik;
  } else if (type == 1) {
    settings_.TypeLCD = kCrystalfontz;
  } else if (type == 2) {
    settings_.TypeLCD = kHd44780;
    settings_.COM = 3;
  } else if (type == 3) {
    settings_.TypeLCD = kHd44780I2c;
  } else if (type == kLcdd - 1) {
    settings_.TypeLCD = kLcdd;
  }
  page_ = WizardPage::Port;
}

void SetupWizard::BackFromPort() {
  if (page_ == WizardPage::Port) page_ = WizardPage::Welcome;
}

void SetupWizard::NextFromI2cPort(const std::string& bus, int address, int wiring, bool inverted) {
  if (page_ != WizardPage::Port || settings_.TypeLCD != kHd44780I2c) return;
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
  if (settings_.TypeLCD == kHd44780I2c) return;  // its page has its own choices
  if (settings_.TypeLCD == kLcdd) {
    if (!TakeLcddAddress(address, settings_)) {
      prompts_.Message("Configuration", kLcddAddressRefused, PromptIcon::Information,
                       PromptButtons::Ok);
      return;
    }
  } else if (settings_.TypeLCD >= kHd44780) {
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
  } else {
    settings_.COM = comIndex == 0 ? 1 : 2;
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
  if (charset >= 0 && charset <= 2) settings_.jeu_caracteres = static_cast<std::int16_t>(charset);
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
