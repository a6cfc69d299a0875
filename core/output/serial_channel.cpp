#include "output/serial_channel.h"

#include <algorithm>
#include <bitset>

#include "common/cp1252.h"

namespace pixelune {

std::string SerialDevicePath(FileSystem& fs, int com, HostSystem system) {
  // "com<n>" is a device name in every Windows folder: there it would open the port itself,
  // so the port is always the system's own (wine maps it where a test wants).
  if (system == HostSystem::kWindows) return "\\\\.\\COM" + std::to_string(com);
  const std::string local = fs.SettingsDir() + "com" + std::to_string(com);
  // A com<n> link that leads nowhere (a virtual LCD that died) must not send the stream to
  // the real port: the open then fails and says so.
  if (fs.EntryExists(local)) return local;
  return "/dev/ttyS" + std::to_string(com - 1);
}

namespace {

std::string OpenFailureText(int com, const std::string& device, const std::string& error,
                            const Prompts& prompts) {
  return "Impossible d'ouvrir le port COM" + std::to_string(com) + " (" + Utf8ToCp1252(device) +
         ") : " + error + ".\n\r" + GoesOnWithoutDisplay(prompts, true);
}

}  // namespace

void SerialChannel::Open(const LcdSettings& s) {
  if (port_.IsOpen()) return;
  com_ = s.COM;
  device_ = SerialDevicePath(fs_, s.COM);
  const IoResult opened = port_.Open(device_);
  if (opened.Ok()) {
    link_ = Link::kOpen;
    ++opens_;
    Flush();  // commands kept while the device was lost
    return;
  }
  link_ = Link::kClosed;
  queue_.clear();
  headSent_ = 0;
  commandBytes_ = 0;
  Changed();
  prompts_.Tell("Port s\xE9rie", OpenFailureText(s.COM, device_, opened.reason, prompts_),
                PromptIcon::Critical);
}

void SerialChannel::Close() {
  if (port_.IsOpen()) port_.Close();
  link_ = Link::kClosed;
  queue_.clear();
  headSent_ = 0;
  commandBytes_ = 0;
  inFrame_ = false;
  frame_.clear();
  Changed();
}

void SerialChannel::Send(std::initializer_list<std::uint8_t> bytes) {
  Send(bytes.begin(), bytes.size());
}

void SerialChannel::Send(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  if (inFrame_) {
    if (link_ == Link::kOpen) frame_.insert(frame_.end(), data, data + size);
    return;
  }
  // Commands wait through a lost device (it gets the latest levels when it is back), but
  // go nowhere while the channel is closed.
  if (link_ == Link::kClosed) return;
  queue_.push_back({std::vector<std::uint8_t>(data, data + size), false});
  commandBytes_ += size;
  LimitCommands();
  Flush();
}

void SerialChannel::BeginFrame() {
  inFrame_ = true;
  frame_.clear();
}

void SerialChannel::EndFrame() {
  inFrame_ = false;
  if (link_ != Link::kOpen || frame_.empty()) {
    frame_.clear();
    // A lost device is tried again on the frame too, however the event loop is doing.
    if (link_ == Link::kLost) Flush();
    return;
  }
  DropUnsentFrames();
  if (queue_.empty()) {
    // The usual case, an idle link: no copy.
    const IoResult sent = port_.Write(frame_.data(), frame_.size());
    if (sent.Lost()) {
      frame_.clear();
      Lose();
      Changed();
      return;
    }
    const auto taken = std::min(sent.bytes, frame_.size());
    if (taken == frame_.size()) {
      frame_.clear();
      return;
    }
    headSent_ = taken;
  }
  queue_.push_back({std::move(frame_), true});
  frame_ = {};
  frame_.reserve(256);
  Flush();
}

void SerialChannel::Pump() {
  if (link_ == Link::kOpen && queue_.empty())
    CheckLink();  // only its hangup was watched
  else
    Flush();
}

void SerialChannel::Flush() {
  Drain();
  Changed();
}

void SerialChannel::Retry() {
  if (clock_.MonotonicNs() < nextRetryNs_) return;
  const IoResult reopened = port_.Reopen(device_);
  if (reopened.Ok()) {
    link_ = Link::kOpen;
    ++opens_;
    sessionTerminalTold_ = false;
    return;
  }
  nextRetryNs_ = clock_.MonotonicNs() + kRetryIntervalNs;
  if (reopened.reason != kSessionTerminalRefused || sessionTerminalTold_) return;
  sessionTerminalTold_ = true;
  prompts_.Tell("Port s\xE9rie", OpenFailureText(com_, device_, reopened.reason, prompts_),
                PromptIcon::Critical);
}

void SerialChannel::CheckLink() {
  if (link_ != Link::kOpen || !queue_.empty() || !port_.HungUp()) return;
  Lose();
  Changed();
}

void SerialChannel::Waits(std::vector<DescriptorWait>& out) const {
  if (link_ != Link::kOpen) return;
  const int fd = port_.WriteDescriptor();
  if (fd < 0) return;
  if (queue_.empty())
    out.push_back({.descriptor = fd});
  else if (port_.HoldNs() <= 0)
    out.push_back({.descriptor = fd, .write = true});
}

std::int64_t SerialChannel::DeadlineNs() const {
  if (link_ == Link::kLost) return nextRetryNs_;
  if (link_ != Link::kOpen || queue_.empty()) return kNeverNs;
  if (const std::int64_t hold = port_.HoldNs(); hold > 0) return clock_.MonotonicNs() + hold;
  return port_.WriteDescriptor() < 0 ? clock_.MonotonicNs() + kNoDescriptorRetryNs : kNeverNs;
}

void SerialChannel::Drain() {
  if (link_ == Link::kLost) Retry();
  if (link_ != Link::kOpen) return;
  while (!queue_.empty()) {
    Chunk& head = queue_.front();
    const IoResult sent = port_.Write(head.bytes.data() + headSent_, head.bytes.size() - headSent_);
    if (sent.Lost()) {
      Lose();
      return;
    }
    if (sent.bytes == 0) return;  // the link is busy; the next Pump goes on
    headSent_ = std::min(headSent_ + sent.bytes, head.bytes.size());
    if (headSent_ < head.bytes.size()) continue;
    if (!head.frame) commandBytes_ -= head.bytes.size();
    queue_.pop_front();
    headSent_ = 0;
  }
}

std::size_t SerialChannel::PendingBytes() const {
  std::size_t total = 0;
  for (const Chunk& c : queue_) total += c.bytes.size();
  return total - headSent_;
}

void SerialChannel::Lose() {
  port_.Close();
  link_ = Link::kLost;
  sessionTerminalTold_ = false;
  nextRetryNs_ = clock_.MonotonicNs() + kRetryIntervalNs;
  // Frames are stale by the time the device is back; the next tick sends a fresh one.
  // A command cut short goes again whole: the device may have restarted.
  std::erase_if(queue_, [](const Chunk& c) { return c.frame; });
  headSent_ = 0;
}

void SerialChannel::DropUnsentFrames() {
  for (auto it = queue_.begin(); it != queue_.end();) {
    const bool started = it == queue_.begin() && HeadStarted();
    if (it->frame && !started) {
      it = queue_.erase(it);
      ++droppedFrames_;
    } else {
      ++it;
    }
  }
}

void SerialChannel::LimitCommands() {
  if (commandBytes_ <= kCommandBudget) return;
  // Walk back from the newest: within each run of commands between two frames, only the
  // latest of each kind (its first byte) is kept. The order with the frames is unchanged.
  std::bitset<256> seen;
  const std::size_t first = HeadStarted() ? 1 : 0;
  for (std::size_t i = queue_.size(); i-- > first;) {
    Chunk& c = queue_[i];
    if (c.frame) {
      seen.reset();
      continue;
    }
    const std::uint8_t kind = c.bytes.front();
    if (seen.test(kind)) {
      commandBytes_ -= c.bytes.size();
      queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      seen.set(kind);
    }
  }
}

}  // namespace pixelune
