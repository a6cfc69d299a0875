#pragma once
#include "platform/serial_port.h"

namespace pixelune {

// A serial tty (or a pseudo-terminal standing in for one) in raw 9600 8N1 mode without flow
// control, opened non-blocking and locked against a second writer. A regular file is
// accepted too and receives the bytes as a capture.
class LinuxSerialPort : public SerialPort {
 public:
  // Bytes allowed to wait in the driver's output queue: about 67 ms at 9600 baud. Without
  // a limit the kernel would take 4 KiB and the display would lag seconds behind.
  static constexpr int kMaxQueued = 64;

  ~LinuxSerialPort() override;
  std::string Open(const std::string& devicePath) override;
  void Close() override;
  bool IsOpen() const override { return fd_ >= 0; }
  long Write(const std::uint8_t* data, std::size_t size) override;
  int Fd() const { return fd_; }

 private:
  int fd_ = -1;
  bool tty_ = false;
};

}  // namespace pixelune
