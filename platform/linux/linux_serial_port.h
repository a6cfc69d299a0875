#pragma once
#include "platform/serial_port.h"

namespace pixelune {

// A tty (or pseudo-terminal) in raw 9600 8N1 mode, opened non-blocking.
class LinuxSerialPort : public SerialPort {
 public:
  ~LinuxSerialPort() override;
  std::string Open(const std::string& devicePath) override;
  void Close() override;
  bool IsOpen() const override { return fd_ >= 0; }
  long Write(const std::uint8_t* data, std::size_t size) override;
  int Fd() const { return fd_; }

 private:
  int fd_ = -1;
};

}  // namespace pixelune
