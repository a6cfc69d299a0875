// An HD44780 on the parallel port, at an address held in COM.
#include "common/numbers.h"
#include "shell/port_rules.h"

namespace pixelune {
namespace {

class ParallelRules final : public PortRules {
 public:
  PortEntry Shown(const ControllerRow*, const LcdSettings& saved, PortPlace where) const override {
    PortEntry e;
    // The wizard's box starts empty, on its list of addresses; the tab shows the stored one
    // when it was stored for this port.
    const ControllerRow* savedRow = ControllerFor(saved.TypeLCD);
    if (where == PortPlace::kDisplayTab && savedRow && savedRow->port == PortKind::kParallel)
      e.text = IntText(saved.COM);
    return e;
  }

  std::optional<PortRefusal> Take(const ControllerRow*, const PortEntry& entry, PortPlace where,
                                  LcdSettings& s) const override {
    const bool wizard = where == PortPlace::kWizard;
    if (wizard && entry.text.empty())
      return PortRefusal{DisplayTabOutcome::BadAddress,
                         "Vous devez sp\xE9"
                         "cifier une adresse pour le port //"};
    // An address the port list cannot hold is refused before anything changes.
    const auto address = ParseInt16(entry.text);
    if (!address)
      return PortRefusal{DisplayTabOutcome::BadAddress,
                         std::string("L'adresse du port // doit \xEAtre un nombre entier de "
                                     "-32768 \xE0 32767") +
                             (wizard ? "" : ".")};
    s.COM = *address;
    return std::nullopt;
  }

  std::string StatusText(const LcdSettings& s) const override { return "@ : " + IntText(s.COM); }
  const char* WizardCaption() const override { return "Adresse du port // : "; }
  const char* SummaryLabel() const override { return "Adresse :"; }
  std::string SummaryText(const LcdSettings& s) const override { return IntText(s.COM); }
  // The wizard's list offers addresses; COM starts as a port number no address has.
  void Chosen(const ControllerRow&, int, LcdSettings& s) const override { s.COM = 3; }
};

}  // namespace

const PortRules& ParallelPortRules() {
  static const ParallelRules rules;
  return rules;
}

}  // namespace pixelune
