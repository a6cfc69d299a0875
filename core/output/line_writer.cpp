#include "output/line_writer.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace pixelune {

void LineWriter::BeginFrame(int count) {
  current_ = Driver();
  frame_.count = std::clamp(count, 0, 4);
  frame_.written.fill(false);
  frame_.backlight = -1;
  line_ = 0;
}

void LineWriter::WriteLine(std::string_view text, std::string_view pieces) {
  const std::size_t start = preview_.size();
  preview_ += text;
  // On the serial types a byte below 0x20 is a control (0x0C starts a line): a form feed
  // pasted into a template would push every line down. It goes out, and shows, as a blank.
  if (!current_ || current_->ControlsAsBlanks())
    std::replace_if(
        preview_.begin() + static_cast<std::ptrdiff_t>(start), preview_.end(),
        [](char c) { return static_cast<std::uint8_t>(c) < 0x20; }, ' ');
  if (line_ < 0 || line_ >= frame_.count) return;
  const auto i = static_cast<std::size_t>(line_);
  frame_.text[i].assign(preview_, start);
  frame_.written[i] = true;
  frame_.pieces[i].assign(pieces.substr(0, text.size()));
  previewAt_[i] = start;
}

void LineWriter::ShowOverlaid() {
  // The overlay's frame brings its own pieces (a client's bars, big digits, icons).
  preview_.clear();
  for (int i = 0; i < frame_.count; ++i) {
    if (i > 0) preview_ += "\r\n";
    previewAt_[static_cast<std::size_t>(i)] = preview_.size();
    preview_ += frame_.text[static_cast<std::size_t>(i)];
  }
}

void LineWriter::Send(DisplayDriver* driver) {
  if (!driver) return;
  if (frame_.backlight >= 0) driver->SetBacklight(std::exchange(frame_.backlight, -1));
  driver->WriteFrame(frame_);
  for (int i = 0; i < frame_.count; ++i) {
    const auto n = static_cast<std::size_t>(i);
    if (frame_.written[n] && previewAt_[n] + frame_.text[n].size() <= preview_.size())
      driver->ToShown(i, std::span<char>(preview_.data() + previewAt_[n], frame_.text[n].size()));
  }
}

void LineWriter::OverlayOnly(int count) {
  if (!overlay_) return;
  frame_.count = std::clamp(count, 0, 4);
  frame_.written.fill(false);
  frame_.backlight = -1;
  if (!overlay_(frame_, false)) {
    // Nothing to show, but a client's screen may have just given the backlight back.
    if (DisplayDriver* d = Driver(); d && frame_.backlight >= 0) d->SetBacklight(frame_.backlight);
    return;
  }
  ShowOverlaid();
  Send(Driver());
}

void LineWriter::EndFrame() {
  if (overlay_ && overlay_(frame_, true)) ShowOverlaid();
  Send(current_);
  current_ = nullptr;
}

}  // namespace pixelune
