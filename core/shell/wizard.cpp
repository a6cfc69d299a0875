/*
 * Walks the first-run setup through its three pages by changing page_. Each transition checks the
 * current page first, so an event from another page does nothing. Choices go into the shared
 * LcdSettings as pages are left, and the views of later pages are built from them. Only Finish
 * saves, after the user answers Yes, and only a successful save leads to MainWindow.
 */
#include "shell/wizard.h"

#include "common/controllers.h"
#include "common/numbers.h"

namespace pixelune {

std::string WizardControllerName(int typeLcd) {
  const ControllerRow* row = ControllerFor(typeLcd);
  return row ? row->name : "";
}

WelcomeView SetupWizard::Welcome() const {
  // The list index is the type minus one: type 3 selects index 2. A type with no controller row
  // falls back to the first entry.
  return {ControllerFor(settings_.TypeLCD) ? settings_.TypeLCD - 1 : 0};
}

PortView SetupWizard::Port() const {
  PortView v;
  const PortRules& rules = PortRulesOf(PortKindOf(settings_.TypeLCD));
  v.controller = WizardControllerName(settings_.TypeLCD);
  v.frameCaption = rules.WizardCaption();
  v.port = PortKindOf(settings_.TypeLCD);
  v.addresses = store_.LoadPortList();
  return v;
}

GeometryView SetupWizard::Geometry() const {
  GeometryView v;
  const PortRules& rules = PortRulesOf(PortKindOf(settings_.TypeLCD));
  v.controller = WizardControllerName(settings_.TypeLCD);
  v.charsets = CharsetsOf(settings_.TypeLCD);
  v.portLabel = rules.SummaryLabel();
  v.port = rules.SummaryText(settings_);
  return v;
}

void SetupWizard::Quit() {
  if (page_ == WizardPage::Welcome) page_ = WizardPage::Ended;
}

void SetupWizard::Close() {
  // MainWindow is left out, so closing the last page's window after a successful Finish does not
  // turn the result into Ended.
  if (page_ == WizardPage::Welcome || page_ == WizardPage::Port || page_ == WizardPage::Geometry)
    page_ = WizardPage::Ended;
}

void SetupWizard::NextFromWelcome(int type) {
  if (page_ != WizardPage::Welcome) return;
  // The index is turned back into a type, so 0 looks up type 1. An index with no row keeps the
  // previous type, and the wizard still moves on.
  if (const ControllerRow* row = ControllerFor(type + 1)) {
    // Read before TypeLCD is overwritten, since Chosen is given the old type as well as the new
    // row.
    const int previous = settings_.TypeLCD;
    settings_.TypeLCD = row->type;
    PortRulesOf(row->port).Chosen(*row, previous, settings_);
  }
  page_ = WizardPage::Port;
}

void SetupWizard::BackFromPort() {
  if (page_ == WizardPage::Port) page_ = WizardPage::Welcome;
}

void SetupWizard::NextFromPort(const PortEntry& entry) {
  if (page_ != WizardPage::Port) return;
  // Take works on a copy, so a refused entry leaves settings_ and the page as they were.
  LcdSettings taken = settings_;
  if (const auto refused =
          PortRulesOf(PortKindOf(settings_.TypeLCD))
              .Take(ControllerFor(settings_.TypeLCD), entry, PortPlace::kWizard, taken)) {
    prompts_.Message("Configuration", refused->text, PromptIcon::Information, PromptButtons::Ok);
    return;
  }
  settings_ = taken;
  page_ = WizardPage::Geometry;
}

void SetupWizard::BackFromGeometry() {
  if (page_ == WizardPage::Geometry) page_ = WizardPage::Port;
}

void SetupWizard::Finish(int lineIndex, int columnIndex, int charset) {
  if (page_ != WizardPage::Geometry) return;
  // Only index 0 selects the small size; 1 and the unchecked -1 both give 4 lines, and likewise 20
  // columns below.
  settings_.L = lineIndex == 0 ? 2 : 4;
  settings_.C = columnIndex == 0 ? 16 : 20;
  // An index outside the offered set leaves the stored one alone: with two choices, 0 and 1 are
  // taken, -1 and 2 are not.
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
  // No and Cancel both stay on this page. The lines and columns set above remain in memory, and
  // the next Finish sets them again.
  if (prompts_.Message("Configuration", text, PromptIcon::None, PromptButtons::YesNoCancel) !=
      PromptAnswer::Yes)
    return;
  // Set before the save so that the written file holds these starting values.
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
