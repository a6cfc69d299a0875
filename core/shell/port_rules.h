#pragma once
// The rules of each transport's port controls, without widgets: what they show for the stored
// settings, the checks "Appliquer" and the wizard's "Suivant" make with their messages, and the
// texts the status bar and the wizard give the port. The window's port widgets only show a
// PortEntry and give one back. A new transport is one file defining its rules and one line in
// PortRulesOf's table.
#include <optional>
#include <string>

#include "common/controllers.h"
#include "common/lcd_settings.h"

namespace pixelune {

// Where the controls are: the checks and their messages differ between the two.
enum class PortPlace { kDisplayTab, kWizard };

// What a transport's port controls hold.
struct PortEntry {
  int option = -1;     // the checked port option (0 for COM1), -1 for none
  std::string text;    // an address box as typed, Windows-1252
  LcdSettings values;  // the controls that hold a setting as it is, under its field
};

enum class DisplayTabOutcome { Applied, NoPort, BadAddress };

// What a check refused, and the text that tells the user (Windows-1252).
struct PortRefusal {
  DisplayTabOutcome outcome;
  std::string text;
};

class PortRules {
 public:
  virtual ~PortRules() = default;

  // What the controls show for `row` (null when none is chosen) from the settings as stored,
  // `saved.TypeLCD` being the type they were stored for.
  virtual PortEntry Shown(const ControllerRow* row, const LcdSettings& saved,
                          PortPlace where) const = 0;
  // Checks the entry for `row` (null when none is chosen); when accepted, writes it into `s`.
  virtual std::optional<PortRefusal> Take(const ControllerRow* row, const PortEntry& entry,
                                          PortPlace where, LcdSettings& s) const = 0;
  // The status bar's second panel.
  virtual std::string StatusText(const LcdSettings& s) const = 0;
  // The wizard's port frame and the port's line on its last page and in its summary.
  virtual const char* WizardCaption() const = 0;
  virtual const char* SummaryLabel() const = 0;
  virtual std::string SummaryText(const LcdSettings& s) const = 0;
  // The wizard's first page moves on with `row` chosen, `previous` being the type before.
  virtual void Chosen(const ControllerRow& /*row*/, int /*previous*/, LcdSettings& /*s*/) const {}
};

const PortRules& PortRulesOf(PortKind kind);

// Each defined in its own file.
const PortRules& SerialPortRules();
const PortRules& ParallelPortRules();
const PortRules& I2cPortRules();
const PortRules& NetworkPortRules();

}  // namespace pixelune
