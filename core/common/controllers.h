#pragma once
// One row per display controller: what the window, the wizard and the settings check show and
// ask for each type, and how its driver is made. A new type on an existing transport is its
// driver file plus its row here.
#include <array>
#include <cstddef>
#include <memory>
#include <span>

#include "common/lcd_settings.h"

namespace pixelune {

// How a controller is reached; it decides the port controls, their texts and their checks.
enum class PortKind {
  kSerial,    // COM 1 or 2
  kParallel,  // a port address held in COM
  kI2c,       // i2c_bus and i2c_adresse
  kNetwork,   // lcdd_hote and lcdd_port
};
inline constexpr int kPortKinds = 4;

// The character-set choices a controller offers, in the order of jeu_caracteres's values.
// An HD44780's ROM, and LCDd, whose drivers may drop or garble what is not ASCII.
inline constexpr const char* kRomCharsets[] = {"Tel quel (page de code Windows)",
                                               "A00 (japonais, le plus courant)",
                                               // \351 is é: \xE9 would take the e.
                                               "A02 (europ\351en)"};
inline constexpr const char* kAsciiCharsets[] = {"Tel quel (page de code Windows)",
                                                 "ASCII seul (\351 devient e, \260 devient o)"};

// Port controls a row asks for beyond those of its transport.
enum PortExtras : unsigned {
  kNoExtras = 0,
  kBackpackWiring = 1u << 0,  // the PCF8574 backpack's wiring and backlight polarity
  kOledPanel = 1u << 1,       // the OLED's controller, height and rotation
};

class DisplayDriver;
struct DriverInputs;  // output/driver_inputs.h
using DriverFactory = std::unique_ptr<DisplayDriver> (*)(const DriverInputs&);

// Each defined beside its driver.
std::unique_ptr<DisplayDriver> MakeZarvikDisplay(const DriverInputs& inputs);
std::unique_ptr<DisplayDriver> MakeCrystalfontzDisplay(const DriverInputs& inputs);
std::unique_ptr<DisplayDriver> MakeParallelHd44780Display(const DriverInputs& inputs);
std::unique_ptr<DisplayDriver> MakeI2cHd44780Display(const DriverInputs& inputs);
std::unique_ptr<DisplayDriver> MakeLcddDisplay(const DriverInputs& inputs);
std::unique_ptr<DisplayDriver> MakeOledDisplay(const DriverInputs& inputs);

// Texts are Windows-1252.
struct ControllerRow {
  LcdType type;
  const char* option;   // the LCD tab's choice
  const char* welcome;  // the wizard's first page
  const char* name;     // the wizard's later pages
  const char* status;   // the status bar, after "Type : "
  PortKind port;
  // What "Jeu de caractères du module" offers; empty: not offered.
  std::span<const char* const> charsets;
  DriverFactory make;
  unsigned extras = kNoExtras;  // PortExtras
  // On I2C: the address its modules come set to, shown until the user sets one for it.
  int i2cAddress = 0;
  // Said under the LCD tab's choices while the type is chosen; null: nothing to say.
  const char* note = nullptr;
};

// In the order of their TypeLCD numbers, from 1.
inline constexpr std::array<ControllerRow, 6> kControllerRows = {{
    // The serial controllers do their own character mapping.
    {kZarvik,
     "Zarvik (interface serie)",
     "Zarvik",
     "Zarvik",
     "Zarvik",
     PortKind::kSerial,
     {},
     MakeZarvikDisplay},
    {kCrystalfontz,
     "Crystalfontz (serie)",
     "Crystalfontz",
     "CrystalFontz",
     "Crystalfontz",
     PortKind::kSerial,
     {},
     MakeCrystalfontzDisplay},
    {kHd44780, "HD44780 (parralelle)", "HD 44780", "HD 44780", "HD44780", PortKind::kParallel,
     kRomCharsets, MakeParallelHd44780Display},
    {kHd44780I2c, "HD 44780 (I2C)", "HD 44780 (I2C)", "HD 44780 (I2C)", "HD44780 (I2C)",
     PortKind::kI2c, kRomCharsets, MakeI2cHd44780Display, kBackpackWiring, 0x27},
    // LCDd takes no contrast from its clients: the slider cannot reach it.
    {kLcdd, "LCDd (r\xE9seau)", "LCDd (r\xE9seau)", "LCDd (r\xE9seau)", "LCDd", PortKind::kNetwork,
     kAsciiCharsets, MakeLcddDisplay, kNoExtras, 0,
     "LCDd : le contraste se r\xE8gle dans LCDd.conf, pas ici."},
    // Every glyph is drawn from the preview's font: no character ROM to choose.
    {kOled,
     "OLED (I2C)",
     "OLED (I2C)",
     "OLED (I2C)",
     "OLED (I2C)",
     PortKind::kI2c,
     {},
     MakeOledDisplay,
     kOledPanel,
     0x3C},
}};

constexpr bool RowsFollowTypeNumbers() {
  for (std::size_t i = 0; i < kControllerRows.size(); ++i)
    if (kControllerRows[i].type != static_cast<int>(i) + 1) return false;
  return true;
}
static_assert(RowsFollowTypeNumbers(), "a controller row out of its type's place");

// The row of a TypeLCD number; null for a number no controller has.
constexpr const ControllerRow* ControllerFor(int typeLcd) {
  if (typeLcd < 1 || typeLcd > static_cast<int>(kControllerRows.size())) return nullptr;
  return &kControllerRows[static_cast<std::size_t>(typeLcd - 1)];
}

// How a type is reached; a number no controller has asks for a serial port, as the first
// choices do.
constexpr PortKind PortKindOf(int typeLcd) {
  const ControllerRow* row = ControllerFor(typeLcd);
  return row ? row->port : PortKind::kSerial;
}

// The character-set choices of a type; none for a number no controller has.
constexpr std::span<const char* const> CharsetsOf(int typeLcd) {
  const ControllerRow* row = ControllerFor(typeLcd);
  return row ? row->charsets : std::span<const char* const>();
}

// The choice a saved jeu_caracteres stands for among a type's: a value it does not offer is
// the narrowest set it has (A02 kept for LCDd is its plain ASCII).
constexpr int CharsetIndexOf(int typeLcd, int saved) {
  const int count = static_cast<int>(CharsetsOf(typeLcd).size());
  if (count == 0 || saved <= 0) return 0;
  return saved < count ? saved : count - 1;
}

}  // namespace pixelune
