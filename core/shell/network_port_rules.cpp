// LCDd, reached at a host and a port.
#include "output/lcdd_display.h"
#include "shell/port_rules.h"

namespace pixelune {
namespace {

// Keeps the LCDd address as two settings, lcdd_hote and lcdd_port, but shows and takes it as a
// single text. The controller row and the place of entry are ignored, so both places behave alike.
class NetworkRules final : public PortRules {
 public:
  PortEntry Shown(const ControllerRow*, const LcdSettings& saved, PortPlace) const override {
    PortEntry e;
    e.text = LcddAddressText(saved);
    return e;
  }

  std::optional<PortRefusal> Take(const ControllerRow*, const PortEntry& entry, PortPlace,
                                  LcdSettings& s) const override {
    // The text is parsed into a copy and only the two address fields are brought back, so a
    // refused entry leaves s as it was.
    LcdSettings taken = s;
    if (!TakeLcddAddress(entry.text, taken))
      return PortRefusal{DisplayTabOutcome::BadAddress, kLcddAddressRefused};
    s.lcdd_hote = taken.lcdd_hote;
    s.lcdd_port = taken.lcdd_port;
    return std::nullopt;
  }

  std::string StatusText(const LcdSettings& s) const override { return "Port : " + s.lcdd_port; }
  const char* WizardCaption() const override { return "Adresse de LCDd : "; }
  const char* SummaryLabel() const override { return "LCDd :"; }
  std::string SummaryText(const LcdSettings& s) const override { return LcddAddressText(s); }
};

}  // namespace

const PortRules& NetworkPortRules() {
  static const NetworkRules rules;
  return rules;
}

}  // namespace pixelune
