#pragma once
// The one place that chooses the platform objects of a desktop run.
#include "linux_clock.h"
#include "linux_drives.h"
#include "linux_file_system.h"
#include "linux_memory_status.h"
#include "linux_network_adapters.h"
#include "linux_port_io.h"
#include "linux_regional_settings.h"
#include "linux_serial_port.h"
#include "linux_shared_memory.h"
#include "linux_window_messages.h"
#include "platform/port_io.h"
#include "platform/window_messages.h"
#include "qt_prompts.h"

namespace pixelune {

struct Services;

// A port that takes every write and goes nowhere (screenshots); reads give 0.
class NullPortIo : public PortIo {
 public:
  void WritePort(std::uint16_t, std::uint8_t) override {}
  std::uint8_t ReadPort(std::uint16_t) override { return 0; }
};

// Finds no window, so every media player query gives its default (screenshots).
class NoWindowMessages : public WindowMessages {
 public:
  bool FindWindow(const std::string&) override { return false; }
  std::optional<std::int64_t> SendUserMessage(const std::string&, int, std::int64_t) override {
    return std::nullopt;
  }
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
  LinuxRegionalSettings regional_;
  LinuxMemoryStatus memory_;
  LinuxNetworkAdapters adapters_;
  LinuxDrives drives_;
  QtPrompts prompts_;
  LinuxPortIo portIo_;
  LinuxSharedMemory sharedMemory_;
  LinuxWindowMessages windows_;  // the media player bridge, pixelune-mpris
};

}  // namespace pixelune
