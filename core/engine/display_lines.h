#pragma once
// The four display lines, their scroll modes and the refresh cycle.
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "common/lcd_settings.h"
#include "engine/source_registry.h"
#include "output/line_writer.h"
#include "platform/regional_settings.h"

namespace pixelune {

enum ScrollMode : std::int16_t {
  kBounce = 1,
  kMarqueeLeft = 2,
  kMarqueeRight = 3,
  kBargraph = 4,
  // "Gros chiffres": the line's text in digits three cells wide over the lines below it too.
  kBigDigits = 5,
};

// How many lines a big-digit line at `index` takes on a display of `lineCount` lines: all
// four from the first line of a four-line display, else its own and the next; 0 on the last
// line, which has no room below and shows its text cut instead.
int BigDigitLines(int index, int lineCount);

struct DisplayLine {
  std::string text;  // Windows-1252, one byte per display character
  std::int16_t pos = 0;
  std::int16_t mode = 0;
  std::int16_t length = 0;
  std::int16_t bounceDir = 0;
  std::int16_t active = 0;
  std::int16_t live = 0;
};

using DisplayLines = std::array<DisplayLine, 4>;
using LineTexts = std::array<std::string, 4>;

// Rebuilds live lines from their templates on every tick (variable expansion).
class LineExpander {
 public:
  virtual ~LineExpander() = default;
  virtual void ExpandVariables(DisplayLines& lines, const LineTexts& templates, int lineCount) = 0;
  // The first moment, on the monotonic clock, at which the expansion of `lineTemplate` can
  // differ from what the last tick showed; nowNs when it cannot tell.
  virtual std::int64_t NextChangeNs(const std::string& /*lineTemplate*/, std::int64_t nowNs) const {
    return nowNs;
  }
};

// Reads a mode box. Text that is not a 16-bit whole number gives 0: the line is cut, not
// scrolled, so a typo never stops the display.
std::int16_t ParseScrollMode(const std::string& text);

// The refresh ticks fall on a grid: gridNs plus whole periods. The first of them at or after
// both fromNs and dueNs; a dueNs of kNeverNs gives an hour at most, the loop being woken by
// whatever changes before.
std::int64_t NextGridTickNs(std::int64_t gridNs, std::int64_t periodNs, std::int64_t fromNs,
                            std::int64_t dueNs);

class DisplayEngine {
 public:
  DisplayEngine(const LcdSettings& s, LineWriter& writer, const RegionalSettings& regional)
      : settings_(s), writer_(writer), regional_(regional) {}

  // Without an expander, templates are shown as typed.
  void SetExpander(LineExpander* expander) { expander_ = expander; }

  // Runs first thing in every tick: what decides which lines show (the pages' turns).
  void SetBeforeTick(std::function<void()> hook) { beforeTick_ = std::move(hook); }

  void ResetLines();
  void ApplyLines(const LineTexts& templates, const LineTexts& modes);
  // As ApplyLines, every line from its first position, but the display is not set up
  // again: another page in its turn sends only the cells that differ.
  void ShowLines(const LineTexts& templates, const LineTexts& modes);
  // Restarts one line from its first position with the given text (display tab and profiles).
  void RestartLine(int index, const std::string& text);
  void RefreshTick();
  // The first moment, on the monotonic clock, at which a tick could show or send anything
  // other than the last one did: nowNs while a line scrolls or was just applied, the sources'
  // next change for lines that fit, the driver's own next due frame. kNeverNs when no tick
  // can change anything.
  std::int64_t NextChangeNs(std::int64_t nowNs) const;

  DisplayLines& Lines() { return lines_; }
  const DisplayLines& Lines() const { return lines_; }
  const LineTexts& LineTemplates() const { return lineTemplates_; }

 private:
  void DrawLine(DisplayLine& line);
  // Draws a big-digit line at `index` and returns the lines it took.
  int DrawBigLine(DisplayLine& line, int index, int count);
  void Drawn();
  void TakeLines(const LineTexts& templates, const LineTexts& modes);

  const LcdSettings& settings_;
  LineWriter& writer_;
  const RegionalSettings& regional_;
  LineExpander* expander_ = nullptr;
  std::function<void()> beforeTick_;
  DisplayLines lines_{};
  LineTexts lineTemplates_{};
  std::string doubled_;                             // reused marquee buffer
  std::string padded_;                              // reused buffer of a fixed line
  std::string barPieces_;                           // a bargraph line's user-character cells
  std::array<std::string, 4> bigText_, bigPieces_;  // a big-digit line's rows
  // What the last tick drew from: lines applied since, or another geometry or bargraph
  // strings, need a tick at once.
  bool drawn_ = false;
  int drawnC_ = 0, drawnL_ = 0;
  std::string drawnFill_, drawnEmpty_;
};

}  // namespace pixelune
