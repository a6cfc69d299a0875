#pragma once
// The one place that chooses the platform objects of a desktop run.
#include "linux_clock.h"
#include "linux_file_system.h"
#include "linux_port_io.h"
#include "linux_serial_port.h"
#include "platform/port_io.h"
#include "platform/regional_settings.h"
#include "qt_prompts.h"

namespace pixelune {

struct Services;

// A port that takes every write and goes nowhere (screenshots); reads give 0.
class NullPortIo : public PortIo {
 public:
  void WritePort(std::uint16_t, std::uint8_t) override {}
  std::uint8_t ReadPort(std::uint16_t) override { return 0; }
};

// The user's formats as the system locale gives them.
class QtRegionalSettings : public RegionalSettings {
 public:
  std::string DecimalSeparator() const override;
  std::string GroupSeparator() const override;
  std::string ShortDate(const LocalDateTime& t) const override;
  std::string Time(const LocalDateTime& t) const override;
};

class DesktopPlatform {
 public:
  // exeDir overrides the folder of the executable; empty means the real one.
  // The virtual module's socket is looked for beside the executable, like com<n>.
  explicit DesktopPlatform(std::string exeDir = {})
      : fs_(std::move(exeDir)),
        portIo_(prompts_, DefaultParportOpener({.virtualDir = fs_.ExecutableDir()})) {}
  Services Get();

 private:
  LinuxFileSystem fs_;
  LinuxClock clock_;
  LinuxSerialPort serial_;
  QtRegionalSettings regional_;
  QtPrompts prompts_;
  LinuxPortIo portIo_;
};

}  // namespace pixelune
