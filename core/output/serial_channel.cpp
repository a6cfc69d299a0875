#include "output/serial_channel.h"

#include "common/cp1252.h"

namespace pixelune {

std::string SerialDevicePath(FileSystem& fs, int com) {
  const std::string local = fs.ExecutableDir() + "com" + std::to_string(com);
  if (fs.IsFile(local)) return local;
  return "/dev/ttyS" + std::to_string(com - 1);
}

void SerialChannel::OpenSerialChannel(const LcdSettings& s) {
  if (s.TypeLCD == kHd44780) return;
  if (port_.IsOpen()) return;
  const std::string device = SerialDevicePath(fs_, s.COM);
  const std::string error = port_.Open(device);
  if (!error.empty()) {
    prompts_.Message("Port s\xE9rie",
                     "Impossible d'ouvrir le port COM" + std::to_string(s.COM) + " (" +
                         Utf8ToCp1252(device) + ") : " + Utf8ToCp1252(error) + ".",
                     PromptIcon::Critical, PromptButtons::Ok);
  }
}

void SerialChannel::CloseSerialChannel() {
  if (port_.IsOpen()) port_.Close();
  queue_.clear();
}

void SerialChannel::SerialSend(std::initializer_list<std::uint8_t> bytes) {
  SerialSend(bytes.begin(), bytes.size());
}

void SerialChannel::SerialSend(const std::uint8_t* data, std::size_t size) {
  if (!port_.IsOpen()) return;
  if (inFrame_) {
    frame_.insert(frame_.end(), data, data + size);
  } else {
    queue_.insert(queue_.end(), data, data + size);
    Pump();
  }
}

void SerialChannel::BeginFrame() {
  inFrame_ = true;
  frame_.clear();
}

void SerialChannel::EndFrame() {
  inFrame_ = false;
  queue_.insert(queue_.end(), frame_.begin(), frame_.end());
  frame_.clear();
  Pump();
}

void SerialChannel::Pump() {
  while (!queue_.empty() && port_.IsOpen()) {
    std::uint8_t chunk[256];
    std::size_t n = 0;
    while (n < sizeof chunk && n < queue_.size()) chunk[n] = queue_[n], ++n;
    const long taken = port_.Write(chunk, n);
    if (taken <= 0) return;
    queue_.erase(queue_.begin(), queue_.begin() + taken);
  }
}

bool SerialChannel::HasPending() const { return !queue_.empty(); }

}  // namespace pixelune
