#pragma once
// The one configuration record every layer reads: display type, geometry, levels, folders.
#include <cstdint>
#include <string>
#include <vector>

#include "common/tcp_port.h"

namespace pixelune {

enum LcdType : std::int16_t {
  kZarvik = 1,
  kCrystalfontz = 2,
  kHd44780 = 3,
  kHd44780I2c = 4,
  kLcdd = 5,
  kOled = 6
};

struct LcdSettings {
  std::int16_t TypeLCD = 0;
  std::int16_t COM = 0;  // COM number for serial types, port address for the HD44780
  std::int16_t C = 0;    // columns
  std::int16_t L = 0;    // lines
  std::int16_t contrast = 0;
  std::int16_t backlight = 0;
  std::int16_t refresh = 0;
  std::int16_t scrolling = 0;
  std::string rep_winamp;  // folder ending with "/", or empty
  std::string rep_seti;
  std::string barFill;
  std::string barEmpty;

  // Kept after the fourteen positional lines of param.ini, one "key=value" line each, under
  // the field's own name (kKeyedSettings). The value here is the default a missing key takes.
  std::int16_t winamp_option = 0;  // an untagged track shows: 0 nothing, 1 file name, 2 path
  // The account, a name or a uid, whose sensor segments are believed besides the user's own
  // and root's: the system service reading a user's pixelune-sensors. Empty: none.
  std::string mbm_uid_pont;
  // The HD44780 module's character ROM: 0 bytes sent as they are, 1 A00 (Japanese), 2 A02
  // (European).
  std::int16_t jeu_caracteres = 0;
  // LCDproc clients are served (1) on this address and port. Off by default: the protocol has
  // no authentication, so it listens on this machine only unless told otherwise.
  std::int16_t lcdproc_serveur = 0;
  std::int32_t lcdproc_port = 13666;
  std::string lcdproc_adresse = "127.0.0.1";
  // Where LCDd listens, for the LCDd type: a numeric address, and a port from 1 to 65535.
  std::string lcdd_hote = "127.0.0.1";
  std::string lcdd_port = "13666";
  // The HD44780 behind a PCF8574 expander: the bus device (or a virtual module's socket), the
  // expander's 7-bit address, its wiring preset (0 the common backpack, 1 the other) and
  // whether its backlight line works the other way round from the preset's.
  std::string i2c_bus = "/dev/i2c-1";
  std::int16_t i2c_adresse = 39;
  std::int16_t i2c_cablage = 0;
  std::int16_t i2c_retro_inverse = 0;
  // A bargraph line on an HD44780 draws its bar from the module's user-defined characters,
  // five steps per cell (1), instead of whole cells of the fill character.
  std::int16_t barres_lisses = 0;
  // The OLED type: its controller (0 SSD1306, 1 SH1106), its height in pixels (64 or 32) and
  // whether it is mounted upside down (1). Its address is i2c_adresse.
  std::int16_t oled_controleur = 0;
  std::int16_t oled_hauteur = 64;
  std::int16_t oled_rotation = 0;
  // The interface whose rates the vitals show; empty: the default route's.
  std::string interface_reseau;
  // The page written when the run ends or the machine goes to sleep: a profile file, its path
  // absolute or from the settings folder; empty: none. And whether the backlight goes off
  // then too (1), on the displays whose backlight Pixelune drives.
  std::string page_au_revoir;
  std::int16_t retro_eteint_arret = 0;

  // Lines after the fourteen that this version does not read: written back as found, so a
  // file from a later version keeps its settings.
  std::vector<std::string> otherLines;

  bool operator==(const LcdSettings&) const = default;
};

// One setting stored as "key=value" after the fourteen lines: a number within [min, max] or a
// text. A value that cannot be read leaves the field at its default.
struct KeyedSetting {
  const char* key;
  std::int16_t LcdSettings::*number = nullptr;
  std::string LcdSettings::*text = nullptr;
  std::int32_t min = 0, max = 0;
  std::int32_t LcdSettings::*wide = nullptr;  // a number past the 16-bit range (a port)
};

// Written in this order after the fourteen lines; read by key in any order.
inline constexpr KeyedSetting kKeyedSettings[] = {
    {.key = "winamp_option", .number = &LcdSettings::winamp_option, .max = 2},
    {.key = "mbm_uid_pont", .text = &LcdSettings::mbm_uid_pont},
    {.key = "jeu_caracteres", .number = &LcdSettings::jeu_caracteres, .max = 2},
    {.key = "lcdproc_serveur", .number = &LcdSettings::lcdproc_serveur, .max = 1},
    {.key = "lcdproc_port",
     .min = TcpPort::kFirst,
     .max = TcpPort::kLast,
     .wide = &LcdSettings::lcdproc_port},
    {.key = "lcdproc_adresse", .text = &LcdSettings::lcdproc_adresse},
    {.key = "lcdd_hote", .text = &LcdSettings::lcdd_hote},
    {.key = "lcdd_port", .text = &LcdSettings::lcdd_port},
    {.key = "i2c_bus", .text = &LcdSettings::i2c_bus},
    {.key = "i2c_adresse", .number = &LcdSettings::i2c_adresse, .min = 0x03, .max = 0x77},
    {.key = "i2c_cablage", .number = &LcdSettings::i2c_cablage, .max = 1},
    {.key = "i2c_retro_inverse", .number = &LcdSettings::i2c_retro_inverse, .max = 1},
    {.key = "barres_lisses", .number = &LcdSettings::barres_lisses, .max = 1},
    {.key = "oled_controleur", .number = &LcdSettings::oled_controleur, .max = 1},
    {.key = "oled_hauteur", .number = &LcdSettings::oled_hauteur, .min = 32, .max = 64},
    {.key = "oled_rotation", .number = &LcdSettings::oled_rotation, .max = 1},
    {.key = "interface_reseau", .text = &LcdSettings::interface_reseau},
    {.key = "page_au_revoir", .text = &LcdSettings::page_au_revoir},
    {.key = "retro_eteint_arret", .number = &LcdSettings::retro_eteint_arret, .max = 1},
};

// Slider ranges; a stored level outside them is brought back inside on load.
struct LevelRange {
  std::int16_t min, max;
};
inline constexpr LevelRange kContrastRange{0, 15};
inline constexpr LevelRange kBacklightRange{0, 15};
inline constexpr LevelRange kRefreshRange{1, 30};
inline constexpr LevelRange kScrollingRange{1, 1000};

}  // namespace pixelune
