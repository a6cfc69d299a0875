#pragma once
// The Linux platform objects of a run, Qt-free: the window and pixelune-headless build the
// same set and differ only in how they ask the user (boxes or stderr).
#include <string>

#include "app_context.h"
#include "linux_clock.h"
#include "linux_drives.h"
#include "linux_file_system.h"
#include "linux_memory_status.h"
#include "linux_network_adapters.h"
#include "linux_port_io.h"
#include "linux_regional_settings.h"
#include "linux_serial_port.h"
#include "platform/prompts.h"

namespace pixelune {

class LinuxPlatform {
 public:
  // exeDir overrides the folder of the executable; empty means the real one. The virtual
  // module's socket is looked for in the settings folder, like com<n>.
  explicit LinuxPlatform(Prompts& prompts, std::string exeDir = {})
      : prompts_(prompts),
        fs_(std::move(exeDir)),
        portIo_(prompts_, DefaultParportOpener({.virtualDir = fs_.SettingsDir()})) {}

  Services Get() {
    return Services{fs_,       prompts_, serial_,   portIo_, clock_,
                    regional_, memory_,  adapters_, drives_};
  }
  LinuxFileSystem& Fs() { return fs_; }
  LinuxSerialPort& Serial() { return serial_; }

 private:
  Prompts& prompts_;
  LinuxFileSystem fs_;
  LinuxClock clock_;
  LinuxSerialPort serial_;
  LinuxRegionalSettings regional_;
  LinuxMemoryStatus memory_;
  LinuxNetworkAdapters adapters_;
  LinuxDrives drives_;
  LinuxPortIo portIo_;
};

}  // namespace pixelune
