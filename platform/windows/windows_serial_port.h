#pragma once
// A COM port (\\.\COMn) in 9600 8N1 without flow control, opened for this program alone with
// overlapped writes, so that no write holds the loop. A file on a disk is accepted too and
// receives the bytes as a capture.
#include <array>
#include <cstdint>
#include <string>

#include "platform/serial_port.h"
#include "win_api.h"

namespace pixelune {

class WindowsSerialPort : public SerialPort {
 public:
  // Bytes handed to a driver that keeps them on the wire: about 67 ms at 9600 baud, so the
  // display never lags more than that behind the frame that replaced the one still there.
  static constexpr std::size_t kMaxInFlight = 64;
  // Bytes handed at once to a driver that took the last write whole without waiting (a USB
  // adapter's buffer, a pseudo-terminal under wine): a 4 x 20 frame in one call, since every
  // call costs the system a round of its own.
  static constexpr std::size_t kMaxTaken = 256;
  // One byte on the wire at 9600 baud, 8N1: ten bits.
  static constexpr std::int64_t kByteNs = 1'041'667;

  WindowsSerialPort() = default;
  ~WindowsSerialPort() override;
  WindowsSerialPort(const WindowsSerialPort&) = delete;
  WindowsSerialPort& operator=(const WindowsSerialPort&) = delete;

  IoResult Open(const std::string& devicePath) override;
  // A COM port has no number another terminal could get meanwhile: it is opened as at first.
  IoResult Reopen(const std::string& devicePath) override { return Open(devicePath); }
  void Close() override;
  bool IsOpen() const override { return handle_ != INVALID_HANDLE_VALUE; }
  IoResult Write(const std::uint8_t* data, std::size_t size) override;
  std::int64_t HoldNs() const override { return holdNs_; }
  bool HungUp() const override;

 private:
  // Whether the write in flight is done: 1 done, 0 still going, -1 failed.
  int Settle();

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  HANDLE claim_ = nullptr;  // the port's name taken among Pixelune's own runs
  bool capture_ = false;    // a file, written at once
  // No event: the loop never waits on the write, it comes back after the hold and asks.
  OVERLAPPED overlapped_{};
  bool inFlight_ = false;
  DWORD inFlightBytes_ = 0;
  std::size_t room_ = kMaxInFlight;  // what the next write may hand over
  std::int64_t holdNs_ = 0;
  std::array<std::uint8_t, kMaxTaken> buffer_{};  // the bytes of the write in flight
};

}  // namespace pixelune
