#pragma once
// What LCDproc clients put on the display: their screens and widgets, and how a screen is
// drawn into the display's text cells.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pixelune::lcdproc {

// LCDd's priority classes, lowest first; a higher class shows before any lower one.
enum class Priority { kHidden, kBackground, kInfo, kForeground, kAlert, kInput };

// A name ("info") or a number as old clients send it; nullopt when neither.
std::optional<Priority> ParsePriority(std::string_view text);

// LCDd's time unit: durations, scroll speeds and the title's pace count these.
inline constexpr std::int64_t kFrameNs = 125'000'000;
// How long a screen shows when its client does not say.
inline constexpr int kDefaultDuration = 32;

enum class WidgetType { kString, kTitle, kHbar, kVbar, kIcon, kScroller, kFrame, kNum };

std::optional<WidgetType> ParseWidgetType(std::string_view text);
// What an icon is drawn as, in LCDd's text forms (one or two characters); nullopt for a name
// LCDd does not know. Names are taken in any case, as LCDd takes them.
std::optional<std::string_view> IconText(std::string_view name);

struct Widget {
  std::string id;
  WidgetType type = WidgetType::kString;
  std::string frame;  // the frame it sits in; empty: the screen itself
  // 1-based cells. String, bars, icon and num use left/top; scrollers and frames the box.
  int left = 1, top = 1, right = 0, bottom = 0;
  int length = 0;             // bars, in pixels; num: the digit (10 is a colon)
  int width = 0, height = 0;  // a frame's inner size
  char direction = 'h';       // scrollers: h, v, m; frames: h, v
  int speed = 0;              // frames per step (> 0) or steps per frame (< 0)
  std::string text;
};

enum class Cursor { kOff, kBlock, kUnder };

// A client's or a screen's wish for the backlight, as LCDd keeps it: on, off or open (no
// wish), and a blink or a flash over it.
struct Backlight {
  enum class Base { kOpen, kOn, kOff } base = Base::kOpen;
  bool blink = false;
  bool flash = false;

  // "on", "off", "toggle", "blink", "flash", "open"; false for another word.
  bool Take(std::string_view word);
  bool Open() const { return base == Base::kOpen && !blink && !flash; }
};

// Whether the backlight is lit at `frame` while a screen shows; nullopt when neither the
// screen nor its client asks (the display's own setting stays).
std::optional<bool> BacklightLit(const Backlight& screen, const Backlight& client,
                                 std::int64_t frame);

struct Screen {
  std::string id;
  std::string name;
  Priority priority = Priority::kInfo;
  int duration = kDefaultDuration;  // in frames
  int timeout = -1;                 // frames left to show before the screen goes; -1: none
  bool heartbeat = true;            // drawn unless the client turns it off
  Cursor cursor = Cursor::kOff;
  Backlight backlight;
  int cursorX = 1, cursorY = 1;
  std::vector<Widget> widgets;

  Widget* Find(std::string_view widgetId);
  const Widget* Find(std::string_view widgetId) const;
};

struct Canvas {
  int columns = 0;
  int lines = 0;
  int cellWidth = 5;
  int cellHeight = 8;
  char fill = '#';  // the bargraph's characters
  char empty = ' ';
};

// The screen drawn at `frame` (its scrollers' time), one text per line, each `columns` long.
// Control bytes from a client show as blanks.
std::vector<std::string> Draw(const Screen& screen, const Canvas& canvas, std::int64_t frame);
// The same, and in pieces beside each line its GlyphPiece codes (big digits), each cell's
// text being the plain form a display without user characters shows.
std::vector<std::string> Draw(const Screen& screen, const Canvas& canvas, std::int64_t frame,
                              std::vector<std::string>& pieces);

}  // namespace pixelune::lcdproc
