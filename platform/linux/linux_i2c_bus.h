#pragma once
// I2C on Linux: a /dev/i2c-N device through i2c-dev (I2C_SLAVE, then write()), or, when the
// path names a Unix socket, a virtual module (pixelune-vlcd --type hd44780-i2c) that answers
// as a slave would.
#include <memory>
#include <string>
#include <vector>

#include "platform/i2c_bus.h"

namespace pixelune {

class LinuxI2cBus : public I2cBus {
 public:
  // How long a virtual module may take to answer one message.
  static constexpr int kVirtualReplyMs = 500;

  LinuxI2cBus();
  ~LinuxI2cBus() override;
  LinuxI2cBus(const LinuxI2cBus&) = delete;
  LinuxI2cBus& operator=(const LinuxI2cBus&) = delete;

  IoResult Open(const std::string& path, int address) override;
  void Close() override;
  bool IsOpen() const override;
  // A virtual module's messages go from a thread of their own: a write only queues them, and
  // a module that failed to answer is told at the next write.
  IoResult Write(std::span<const std::uint8_t> bytes) override;
  bool Acknowledged() const override;
  IoResult Probe(const std::string& path, std::span<const int> candidates,
                 std::vector<int>& found) override;

 private:
  class VirtualLink;

  int fd_ = -1;  // i2c-dev
  std::unique_ptr<VirtualLink> link_;
  // Closed links still handing their last messages over, each within one answer's time.
  std::vector<std::unique_ptr<VirtualLink>> retired_;
  int address_ = 0;
};

}  // namespace pixelune
