// A module on an I2C bus: the bus, the module's address, and the controls its row asks for
// (the backpack's wiring, the OLED's panel).
#include "output/pcf8574.h"
#include "shell/port_rules.h"

namespace pixelune {
namespace {

// The rows on I2C share i2c_adresse: it is a row's own when stored for that row, or set by
// hand while no I2C type was chosen. Otherwise the row's modules' usual address is shown.
int AddressFor(const ControllerRow& row, const LcdSettings& saved) {
  const ControllerRow* savedRow = ControllerFor(saved.TypeLCD);
  const bool savedForI2c = savedRow && savedRow->port == PortKind::kI2c;
  const bool own =
      saved.TypeLCD == row.type || (!savedForI2c && saved.i2c_adresse != LcdSettings{}.i2c_adresse);
  return own || row.i2cAddress == 0 ? saved.i2c_adresse : row.i2cAddress;
}

class I2cRules final : public PortRules {
 public:
  PortEntry Shown(const ControllerRow* row, const LcdSettings& saved, PortPlace) const override {
    PortEntry e;
    e.values = saved;
    if (row && row->port == PortKind::kI2c)
      e.values.i2c_adresse = static_cast<std::int16_t>(AddressFor(*row, saved));
    return e;
  }

  std::optional<PortRefusal> Take(const ControllerRow* row, const PortEntry& entry, PortPlace,
                                  LcdSettings& s) const override {
    const LcdSettings& v = entry.values;
    if (v.i2c_bus.empty() || v.i2c_adresse < 0x03 || v.i2c_adresse > 0x77)
      return PortRefusal{DisplayTabOutcome::NoPort,
                         "Vous devez sp\xE9"
                         "cifier le bus I2C et l'adresse du module."};
    s.i2c_bus = v.i2c_bus;
    s.i2c_adresse = v.i2c_adresse;
    // What the row does not show stays as stored.
    const unsigned extras = row ? row->extras : kNoExtras;
    if (extras & kBackpackWiring) {
      s.i2c_cablage = v.i2c_cablage == 1 ? 1 : 0;
      s.i2c_retro_inverse = v.i2c_retro_inverse != 0 ? 1 : 0;
    }
    if (extras & kOledPanel) {
      s.oled_controleur = v.oled_controleur == 1 ? 1 : 0;
      s.oled_hauteur = v.oled_hauteur == 32 ? 32 : 64;
      s.oled_rotation = v.oled_rotation != 0 ? 1 : 0;
    }
    return std::nullopt;
  }

  std::string StatusText(const LcdSettings& s) const override {
    return "@ : " + I2cAddressText(s.i2c_adresse);
  }
  const char* WizardCaption() const override { return "Bus I2C : "; }
  const char* SummaryLabel() const override { return "Bus :"; }
  std::string SummaryText(const LcdSettings& s) const override {
    return s.i2c_bus + " " + I2cAddressText(s.i2c_adresse);
  }
  void Chosen(const ControllerRow& row, int previous, LcdSettings& s) const override {
    LcdSettings saved = s;
    saved.TypeLCD = static_cast<std::int16_t>(previous);
    s.i2c_adresse = static_cast<std::int16_t>(AddressFor(row, saved));
  }
};

}  // namespace

const PortRules& I2cPortRules() {
  static const I2cRules rules;
  return rules;
}

}  // namespace pixelune
