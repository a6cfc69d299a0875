#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace pixelune {

// One serial device, written one way. Writes never block.
class SerialPort {
 public:
  virtual ~SerialPort() = default;
  // Opens the device at 9600 baud, 8N1, raw, no flow control.
  // Returns an empty text on success, otherwise the reason.
  virtual std::string Open(const std::string& devicePath) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // Hands bytes to the device without waiting. Returns how many it took (0 when the
  // link is busy), or -1 when the device failed and the port is unusable.
  virtual long Write(const std::uint8_t* data, std::size_t size) = 0;
};

}  // namespace pixelune
