#pragma once
// The one place that chooses the platform objects of a desktop run.
#include "linux_platform.h"
#include "platform/port_io.h"
#include "qt_prompts.h"

namespace pixelune {

// A port that takes every write and goes nowhere (screenshots); reads give 0.
class NullPortIo : public PortIo {
 public:
  void WritePort(std::uint16_t, std::uint8_t) override {}
  std::uint8_t ReadPort(std::uint16_t) override { return 0; }
};

class DesktopPlatform {
 public:
  // exeDir overrides the folder of the executable; empty means the real one.
  explicit DesktopPlatform(std::string exeDir = {}) : linux_(prompts_, std::move(exeDir)) {}
  Services Get() { return linux_.Get(); }

 private:
  QtPrompts prompts_;  // before linux_, which keeps a reference to it
  LinuxPlatform linux_;
};

}  // namespace pixelune
