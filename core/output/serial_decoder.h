#pragma once
// What a Zarvik or Crystalfontz module shows for the serial byte stream it receives.
//
// Stream: 0x01 starts a frame on line 1, 0x0C moves to the next line, 0x1E 0x01 ch puts one
// character, a bare 0x1E 0x01 closes a line. Zarvik: 0x0F v contrast, 0x0E v backlight.
// Crystalfontz: 0x14 0x18 set-up.
//
// One ambiguity: after 0x1E 0x01 the next byte is either a character or, when the pair closed
// the line, the control that follows it. Rule: a byte that can start a control for this module
// (0x01, 0x0C, and the level commands or the set-up's first byte where the controller has
// them) is always the control.
// Those codes are C0 controls with no glyph in Windows-1252, so ordinary text never holds
// them, and the rule needs no look-ahead: each byte is decided as it arrives, which a live
// display needs. Any other byte after the pair, 0x1E included, is a character.
#include <cstddef>
#include <optional>

#include "output/serial_wire.h"
#include "output/virtual_screen.h"

namespace pixelune {

class SerialDecoder : public VirtualScreen {
 public:
  // controller is kZarvikController or kCrystalfontzController; the screen starts blank.
  SerialDecoder(const SerialController& controller, int columns, int lines);

  void Feed(std::span<const std::uint8_t> bytes) override;
  std::vector<std::string> Lines() const override { return screen_; }
  std::string Status() const override;

  // Zarvik levels as last received; nothing until the first command.
  std::optional<int> Contrast() const { return contrast_; }
  std::optional<int> Backlight() const { return backlight_; }
  // Complete set-up sequences received.
  int SetUps() const { return setUps_; }
  int Frames() const { return frames_; }
  // Bytes that fit nowhere in the vocabulary (noise, a stream joined mid-way).
  std::size_t IgnoredBytes() const { return ignored_; }

 private:
  enum class State { kIdle, kAfter1E, kAfterPair, kContrast, kBacklight, kInSetUp };

  void Step(std::uint8_t b);
  void Idle(std::uint8_t b);
  bool IsControl(std::uint8_t b) const;
  void Put(std::uint8_t ch);

  SerialController controller_;
  int columns_;
  int lines_;
  std::vector<std::string> screen_;
  State state_ = State::kIdle;
  int row_ = 0;  // == lines_ once a separator went past the last line
  int col_ = 0;  // saturates at columns_: later characters are not shown
  std::optional<int> contrast_, backlight_;
  std::size_t setUpAt_ = 0;  // in kInSetUp: the set-up byte expected next
  int setUps_ = 0;
  int frames_ = 0;
  std::size_t ignored_ = 0;
};

}  // namespace pixelune
