#pragma once
// The one configuration record every layer reads: display type, geometry, levels, folders.
#include <cstdint>
#include <string>

namespace pixelune {

enum LcdType : std::int16_t { kZarvik = 1, kCrystalfontz = 2, kHd44780 = 3 };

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

  bool operator==(const LcdSettings&) const = default;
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
