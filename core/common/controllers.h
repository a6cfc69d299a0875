#pragma once
// One row per display controller: what the window, the wizard and the settings check show and
// ask for each type. Only the composition root (shell/app_context.h) turns a type into a driver.
#include <array>
#include <cstddef>

#include "common/lcd_settings.h"

namespace pixelune {

// How a controller is reached; it decides the port controls, their texts and their checks.
enum class PortKind {
  kSerial,    // COM 1 or 2
  kParallel,  // a port address held in COM
  kI2c,       // i2c_bus and i2c_adresse
  kNetwork,   // lcdd_hote and lcdd_port
};

// Texts are Windows-1252.
struct ControllerRow {
  LcdType type;
  const char* option;   // the LCD tab's choice
  const char* welcome;  // the wizard's first page
  const char* name;     // the wizard's later pages
  const char* status;   // the status bar, after "Type : "
  PortKind port;
  bool hd44780Rom;  // an HD44780's character ROM: the character-set choice applies
};

// In the order of their TypeLCD numbers, from 1.
inline constexpr std::array<ControllerRow, 5> kControllerRows = {{
    {kZarvik, "Zarvik (interface serie)", "Zarvik", "Zarvik", "Zarvik", PortKind::kSerial, false},
    {kCrystalfontz, "Crystalfontz (serie)", "Crystalfontz", "CrystalFontz", "Crystalfontz",
     PortKind::kSerial, false},
    {kHd44780, "HD44780 (parralelle)", "HD 44780", "HD 44780", "HD44780", PortKind::kParallel,
     true},
    {kHd44780I2c, "HD 44780 (I2C)", "HD 44780 (I2C)", "HD 44780 (I2C)", "HD44780 (I2C)",
     PortKind::kI2c, true},
    {kLcdd, "LCDd (r\xE9seau)", "LCDd (r\xE9seau)", "LCDd (r\xE9seau)", "LCDd", PortKind::kNetwork,
     false},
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

}  // namespace pixelune
