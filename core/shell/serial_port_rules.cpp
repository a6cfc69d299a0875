// A serial controller on COM1 or COM2.
#include "common/numbers.h"
#include "shell/port_rules.h"

namespace pixelune {
namespace {

class SerialRules final : public PortRules {
 public:
  // The chosen row is ignored: what is shown depends on the type the settings were stored for.
  PortEntry Shown(const ControllerRow*, const LcdSettings& saved, PortPlace where) const override {
    PortEntry e;
    const ControllerRow* savedRow = ControllerFor(saved.TypeLCD);
    // The two places treat an unexpected number differently: a stored COM of 3 shows as COM1 in
    // the wizard and as COM2 on the display tab.
    if (where == PortPlace::kWizard)
      e.option = saved.COM == 2 ? 1 : 0;  // COM1 unless COM2 was chosen
    else if (savedRow && savedRow->port == PortKind::kSerial)
      e.option = saved.COM == 1 ? 0 : 1;
    // Stored for another transport, COM holds no port: the user chooses one.
    return e;
  }

  std::optional<PortRefusal> Take(const ControllerRow*, const PortEntry& entry, PortPlace where,
                                  LcdSettings& s) const override {
    // Shown can leave the tab at -1, so a missing choice is refused here before s is written. The
    // wizard is not checked, as Shown preselects an option there.
    if (where == PortPlace::kDisplayTab && entry.option != 0 && entry.option != 1)
      return PortRefusal{DisplayTabOutcome::NoPort,
                         "Vous devez sp\xE9"
                         "cifier un type de port pour ce type de controleur."};
    s.COM = entry.option == 0 ? 1 : 2;
    return std::nullopt;
  }

  std::string StatusText(const LcdSettings& s) const override { return "Port : " + IntText(s.COM); }
  const char* WizardCaption() const override { return "Port de com : "; }
  const char* SummaryLabel() const override { return "Port :"; }
  std::string SummaryText(const LcdSettings& s) const override { return "COM" + IntText(s.COM); }
};

}  // namespace

// Built at the first call and kept until the program ends, so PortRulesOf can hold its address.
const PortRules& SerialPortRules() {
  static const SerialRules rules;
  return rules;
}

}  // namespace pixelune
