/*
 * Rebuilds the text a serial module shows, one byte at a time, with a small state machine. Feed
 * passes bytes to Step, which settles each by the state the previous one left and hands it to Idle
 * when it begins something new; after construction, Put alone writes to the screen. State and
 * cursor persist between calls, so a sequence may be split anywhere.
 */
#include "output/serial_decoder.h"

#include <algorithm>

#include "output/serial_wire.h"

namespace pixelune {
using namespace serial_wire;

SerialDecoder::SerialDecoder(const SerialController& controller, int columns, int lines)
    : controller_(controller), columns_(std::max(columns, 0)), lines_(std::max(lines, 0)) {
  screen_.assign(static_cast<std::size_t>(lines_),
                 std::string(static_cast<std::size_t>(columns_), ' '));
}

void SerialDecoder::Feed(std::span<const std::uint8_t> bytes) {
  for (std::uint8_t b : bytes) Step(b);
}

// Keep in step with the branches of Idle: a code missing here is drawn as a character after a
// pair.
bool SerialDecoder::IsControl(std::uint8_t b) const {
  if (b == kFrameStart || b == kLineSeparator) return true;
  if (controller_.levels && (b == kContrast || b == kBacklight)) return true;
  return !controller_.setUp.empty() && b == controller_.setUp[0];
}

void SerialDecoder::Step(std::uint8_t b) {
  switch (state_) {
    case State::kIdle:
      Idle(b);
      return;
    case State::kAfter1E:
      // Reset before Idle runs, since Idle may itself enter a new state.
      state_ = State::kIdle;
      if (b == kGroup2) {
        state_ = State::kAfterPair;
        return;
      }
      // The second byte still counts: 0x1E 0x1E 0x01 ignores one byte, then completes a pair.
      ++ignored_;  // a lone 0x1E
      Idle(b);
      return;
    case State::kAfterPair:
      state_ = State::kIdle;
      if (IsControl(b))
        Idle(b);  // the pair closed the line
      else
        Put(b);
      return;
    case State::kContrast:
      contrast_ = b;  // the value byte is never a control, whatever it is
      state_ = State::kIdle;
      return;
    case State::kBacklight:
      backlight_ = b;
      state_ = State::kIdle;
      return;
    case State::kInSetUp:
      if (b == controller_.setUp[setUpAt_]) {
        if (++setUpAt_ == controller_.setUp.size()) {
          ++setUps_;
          state_ = State::kIdle;
        }
        return;
      }
      // The mismatched byte may start a new sequence: with set-up 0x14 0x18, the stream 0x14 0x14
      // 0x18 ignores one byte and still counts one set-up.
      state_ = State::kIdle;
      ++ignored_;
      Idle(b);
      return;
  }
}

void SerialDecoder::Idle(std::uint8_t b) {
  if (b == kFrameStart) {
    // Back to the top left; the display keeps what it shows until overwritten.
    row_ = 0;
    col_ = 0;
    ++frames_;
  } else if (b == kLineSeparator) {
    // Past the last line the cursor leaves the display: what follows is not shown
    // until the next frame start.
    row_ = std::min(row_ + 1, lines_);
    col_ = 0;
  } else if (b == kGroup1) {
    state_ = State::kAfter1E;
  } else if (controller_.levels && b == kContrast) {
    state_ = State::kContrast;
  } else if (controller_.levels && b == kBacklight) {
    state_ = State::kBacklight;
  } else if (!controller_.setUp.empty() && b == controller_.setUp[0]) {
    setUpAt_ = 1;
    // A one-byte set-up ends here; entering kInSetUp would make Step read past its end.
    if (setUpAt_ == controller_.setUp.size()) {
      ++setUps_;
    } else {
      state_ = State::kInSetUp;
    }
  } else {
    ++ignored_;
  }
}

void SerialDecoder::Put(std::uint8_t ch) {
  // row_ can equal lines_, so this check also guards the indexing.
  if (row_ >= lines_ || col_ >= columns_) return;
  screen_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(col_)] = static_cast<char>(ch);
  ++col_;
}

std::string SerialDecoder::Status() const {
  auto level = [](const std::optional<int>& v) {
    return v ? std::to_string(*v) : std::string("-");
  };
  // The literal is split after \xE9 because a hex escape would swallow the following c as another
  // digit.
  if (controller_.levels)
    return "contraste " + level(contrast_) +
           "  r\xE9tro\xE9"
           "clairage " +
           level(backlight_);
  return std::string(setUps_ > 0 ? "initialisation re\xE7ue" : "initialisation non re\xE7ue");
}

}  // namespace pixelune
