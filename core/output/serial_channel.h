#pragma once
// The serial channel to a Zarvik or Crystalfontz controller.
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/settings.h"
#include "platform/clock.h"
#include "platform/prompts.h"
#include "platform/serial_port.h"

namespace pixelune {

// Device path for COM n: a file or link "com<n>" beside the executable when there is one,
// otherwise /dev/ttyS<n-1>.
std::string SerialDevicePath(FileSystem& fs, int com);

class SerialChannel {
 public:
  SerialChannel(SerialPort& port, FileSystem& fs, Prompts& prompts, Clock& clock)
      : port_(port), fs_(fs), prompts_(prompts), clock_(clock) {}

  // Opens the port for a serial type when it is closed; an open port keeps its number.
  void OpenSerialChannel(const LcdSettings& s);
  void CloseSerialChannel();
  bool IsOpen() const { return port_.IsOpen(); }

  void SerialSend(std::initializer_list<std::uint8_t> bytes);
  void SerialSend(const std::uint8_t* data, std::size_t size);

  // The bytes sent between these two calls are one refresh frame.
  void BeginFrame();
  void EndFrame();

  // Hands queued bytes to the port as far as it takes them. Called by the event loop.
  void Pump();
  bool HasPending() const;

 private:
  SerialPort& port_;
  FileSystem& fs_;
  Prompts& prompts_;
  Clock& clock_;
  bool inFrame_ = false;
  std::vector<std::uint8_t> frame_;
  std::deque<std::uint8_t> queue_;
};

}  // namespace pixelune
