#pragma once
// I2C on Linux: a /dev/i2c-N device through i2c-dev (I2C_SLAVE, then write()), or, when the
// path names a Unix socket, a virtual module (pixelune-vlcd --type hd44780-i2c) that answers
// as a slave would.
#include <string>

#include "platform/i2c_bus.h"

namespace pixelune {

class LinuxI2cBus : public I2cBus {
 public:
  // How long a virtual module may take to answer one message.
  static constexpr int kVirtualReplyMs = 500;

  LinuxI2cBus() = default;
  ~LinuxI2cBus() override { Close(); }
  LinuxI2cBus(const LinuxI2cBus&) = delete;
  LinuxI2cBus& operator=(const LinuxI2cBus&) = delete;

  std::string Open(const std::string& path, int address) override;
  void Close() override;
  bool IsOpen() const override { return fd_ >= 0; }
  std::string Write(std::span<const std::uint8_t> bytes) override;
  std::vector<int> Probe(const std::string& path, std::span<const int> candidates,
                         std::string& error) override;

 private:
  int fd_ = -1;
  bool virtual_ = false;
  int address_ = 0;
};

}  // namespace pixelune
