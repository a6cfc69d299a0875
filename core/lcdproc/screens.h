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
// The character an icon name is drawn as; nullopt for a name LCDd does not know.
std::optional<char> IconCharacter(std::string_view name);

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

struct Screen {
  std::string id;
  std::string name;
  Priority priority = Priority::kInfo;
  int duration = kDefaultDuration;  // in frames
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

}  // namespace pixelune::lcdproc
