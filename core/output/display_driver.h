#pragma once
// One display, whatever reaches it: the refresh hands it whole frames and it decides what to
// send. Each display type is one implementation; the composition root picks it from the type.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "common/subscription.h"
#include "common/waitable.h"
#include "platform/clock.h"

namespace pixelune {

// What a tick built for the display, before anything was sent.
struct DisplayFrame {
  int count = 0;  // display lines this frame covers, 0 to 4
  std::array<std::string, 4> text;
  // False for a line the tick did not write (a line too long for its mode): the display
  // keeps what it shows there.
  std::array<bool, 4> written{};
  // A backlight level (0 to 15) to set with this frame, as a client's screen asks; -1 none.
  int backlight = -1;
  // Beside each written line, the cells a display with user-defined characters may draw as
  // pictures (GlyphPiece codes, output/hd44780_charset.h); empty for a line of text alone.
  // Other displays show the text, which holds each piece's plain form.
  std::array<std::string, 4> pieces;
};

// A display that was power-cycled without the PC knowing is right again within this time;
// a healthy one gets nothing it would show.
inline constexpr std::int64_t kFullRefreshNs = 2'000'000'000;
// A link whose loss shows only when a frame looks at it is looked at this often at least.
inline constexpr std::int64_t kLinkCheckNs = 1'000'000'000;

class DisplayDriver : public Waitable {
 public:
  enum class OpenKind {
    kStart,     // the program's start: a module that needs initialising gets it
    kSettings,  // the type, port or size applied: the next frame goes out whole
    kReload,    // as kSettings, but a lost device is left to its reconnection: its name may
                // lead to another program's terminal by now
  };

  virtual ~DisplayDriver() = default;
  // Opens the way to the display (reporting a failure once); the next frame goes out whole.
  virtual void Open(OpenKind kind) = 0;
  virtual void Close() = 0;
  // The line templates were applied: the module's own set-up, then a whole frame.
  virtual void Reset() = 0;
  // Sends what the display needs to show this frame, by the driver's own rule.
  virtual void WriteFrame(const DisplayFrame& frame) = 0;
  // Slider levels 0 to 15; a display without the setting ignores them.
  virtual void SetContrast(int level) = 0;
  virtual void SetBacklight(int level) = 0;
  // True when bytes below 0x20 are controls on this display's wire: they go out, and show in
  // the preview, as blanks.
  virtual bool ControlsAsBlanks() const = 0;
  // After WriteFrame: turns a line of that frame into what the display shows, character for
  // character, where it draws something else (a letter its character set lacks).
  virtual void ToShown(int /*line*/, std::span<char> /*text*/) const {}
  // After WriteFrame: the eight rows (from the top, bit 4 leftmost) of the user-defined
  // character a cell shows, null where it shows a character of its font, as every cell of a
  // display without user characters does.
  virtual const std::array<std::uint8_t, 8>* ShownPicture(int /*line*/, int /*column*/) const {
    return nullptr;
  }
  // The first moment, on the monotonic clock, at which a frame like the last one must still
  // go out (a whole rewrite, a link to check or to make again); nowNs asks for every tick.
  virtual std::int64_t NextFrameDueNs(std::int64_t nowNs) const { return nowNs; }
  // A driver whose link moves between frames (answers to read, deadlines, next tries): what to
  // watch and when, the work once it is ready, and a call after every change of those. The
  // others go through the refresh alone and watch nothing.
  void Waits(std::vector<DescriptorWait>& /*out*/) const override {}
  void Pump() override {}
  Subscription OnWaitChanged(std::function<void()> /*observer*/) override { return {}; }
};

// The driver serving the type now chosen; null for a type no driver serves.
using DriverChoice = std::function<DisplayDriver*()>;

}  // namespace pixelune
