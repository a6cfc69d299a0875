#pragma once
// The one way a finished display line leaves the system: the preview shows every line of every
// frame; the frame then goes to the display's driver, which decides what to send.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "output/display_driver.h"

namespace pixelune {

class LineWriter {
 public:
  explicit LineWriter(DriverChoice driver) : driver_(std::move(driver)) {}

  // A frame of `count` lines; each line's text comes by BeginLine then WriteLine.
  void BeginFrame(int count);
  void BeginLine(int index) { line_ = index; }
  // pieces: the line's GlyphPiece codes, cell for cell (empty for text alone).
  void WriteLine(std::string_view text, std::string_view pieces = {});
  // Hands the frame to the driver; the preview then shows each line as the display does.
  void EndFrame();

  // Something else may own the display this frame (another program's screen in its turn):
  // it then rewrites the frame, pieces too, and returns true, and the preview shows that
  // frame instead.
  // ownLines is false when there are no lines of our own to show.
  using Overlay = std::function<bool(DisplayFrame& frame, bool ownLines)>;
  void SetOverlay(Overlay overlay) { overlay_ = std::move(overlay); }
  // A tick without lines of our own: the overlay's frame of `count` lines, if it has one.
  void OverlayOnly(int count);

  // The driver of the type now chosen; null when no driver serves it.
  DisplayDriver* Driver() const { return driver_(); }

  // The preview caption (Windows-1252, lines joined by CR LF).
  const std::string& Preview() const { return preview_; }
  void ClearPreview() { preview_.clear(); }
  void AppendPreview(std::string_view text) { preview_ += text; }

 private:
  DriverChoice driver_;
  Overlay overlay_;
  DisplayDriver* current_ = nullptr;  // during a frame
  DisplayFrame frame_;                // its line buffers reused from tick to tick
  void ShowOverlaid();
  // The frame to the driver, and the preview's lines as the display shows them.
  void Send(DisplayDriver* driver);
  int line_ = 0;
  std::array<std::size_t, 4> previewAt_{};  // where each line of the frame starts in preview_
  std::string preview_;
};

}  // namespace pixelune
