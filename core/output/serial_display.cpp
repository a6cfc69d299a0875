#include "output/serial_display.h"

#include <algorithm>

#include "common/controllers.h"
#include "output/driver_inputs.h"

namespace pixelune {

void SerialDisplay::Open(OpenKind kind) {
  if (kind == OpenKind::kReload && channel_.State() == SerialChannel::Link::kLost) {
    whole_ = true;
    return;
  }
  // Applied or reread settings name the port now chosen, and its com<n> link may lead
  // elsewhere by now (a virtual LCD started after Pixelune): the one held before lets go.
  if (kind != OpenKind::kStart) channel_.Close();
  channel_.Open(settings_);
  opens_ = channel_.Opens();
  whole_ = true;
  if (channel_.State() == SerialChannel::Link::kOpen) SendLevels();
}

void SerialDisplay::Close() {
  channel_.Close();
  whole_ = true;
}

void SerialDisplay::SendSetUp() {
  if (!controller_.setUp.empty()) channel_.Send(controller_.setUp.data(), controller_.setUp.size());
}

// The module keeps its own levels until told, and forgets them with its power: the saved ones
// go out with every opening and every return.
void SerialDisplay::SendLevels() {
  SetContrast(settings_.contrast);
  SetBacklight(settings_.backlight);
}

void SerialDisplay::Reset() {
  SendSetUp();
  whole_ = true;
}

void SerialDisplay::WriteFrame(const DisplayFrame& frame) {
  bytes_.clear();
  for (int i = 0; i < frame.count; ++i) {
    bytes_.push_back(i == 0 ? serial_wire::kFrameStart : serial_wire::kLineSeparator);
    if (frame.written[i]) serial_wire::AppendLine(bytes_, frame.text[i]);
  }
  // A lost device is tried again on the tick's clock too, however the event loop is doing.
  if (channel_.State() == SerialChannel::Link::kLost) channel_.Pump();
  if (channel_.Opens() != opens_) {
    // The device came back after a loss: it may have restarted and lost its set-up.
    if (opens_ != 0) {
      SendSetUp();
      SendLevels();
    }
    opens_ = channel_.Opens();
    whole_ = true;
  }
  if (channel_.State() != SerialChannel::Link::kOpen) return;
  const std::int64_t now = clock_.MonotonicNs();
  checkedNs_ = now;
  if (!whole_ && bytes_ == sent_ && now - sentNs_ < kFullRefreshNs) {
    channel_.CheckLink();
    return;
  }
  channel_.BeginFrame();
  channel_.Send(bytes_.data(), bytes_.size());
  channel_.EndFrame();
  if (channel_.State() != SerialChannel::Link::kOpen) return;  // goes whole when it is back
  sent_ = bytes_;
  sentNs_ = now;
  whole_ = false;
}

std::int64_t SerialDisplay::NextFrameDueNs(std::int64_t nowNs) const {
  if (whole_ || channel_.Opens() != opens_) return nowNs;
  switch (channel_.State()) {
    case SerialChannel::Link::kLost:
      return std::max(nowNs, channel_.DeadlineNs());  // the channel's next try
    case SerialChannel::Link::kOpen:
      // A device unplugged shows only when looked at: once a second at least.
      return std::min(sentNs_ + kFullRefreshNs, checkedNs_ + kLinkCheckNs);
    default:
      return kNeverNs;  // closed: opening it again asks for a whole frame
  }
}

void SerialDisplay::SetContrast(int level) {
  if (controller_.levels) channel_.Send({serial_wire::kContrast, static_cast<std::uint8_t>(level)});
}

void SerialDisplay::SetBacklight(int level) {
  if (controller_.levels)
    channel_.Send({serial_wire::kBacklight, static_cast<std::uint8_t>(level)});
}

// Both serial controllers share the one serial channel.
std::unique_ptr<DisplayDriver> MakeZarvikDisplay(const DriverInputs& p) {
  return std::make_unique<SerialDisplay>(kZarvikController, p.serial, p.settings, p.clock);
}

std::unique_ptr<DisplayDriver> MakeCrystalfontzDisplay(const DriverInputs& p) {
  return std::make_unique<SerialDisplay>(kCrystalfontzController, p.serial, p.settings, p.clock);
}

}  // namespace pixelune
