#pragma once
// The Windows platform objects of a run, as LinuxPlatform is on Linux: pixelune-headless.exe
// builds this set. No I2C bus, no kernel files and no sensor chips of its own: their tokens
// stay as typed, and the sensors come from a Motherboard Monitor-compatible program.
#include <string>

#include "platform/i2c_bus.h"
#include "platform/prompts.h"
#include "shell/app_context.h"
#include "windows_clock.h"
#include "windows_drives.h"
#include "windows_file_system.h"
#include "windows_memory_status.h"
#include "windows_network_adapters.h"
#include "windows_port_io.h"
#include "windows_regional_settings.h"
#include "windows_serial_port.h"
#include "windows_shared_memory.h"
#include "windows_tcp.h"
#include "windows_window_messages.h"

namespace pixelune {

class WindowsPlatform {
 public:
  // exeDir overrides the folder of the executable; empty means the real one.
  explicit WindowsPlatform(Prompts& prompts, std::string exeDir = {})
      : prompts_(prompts), fs_(std::move(exeDir)), portIo_(prompts_) {}

  Services Get() {
    Services s{fs_,       prompts_, serial_,   portIo_, clock_,
               regional_, memory_,  adapters_, drives_, windows_};
    s.sharedMemory = &sharedMemory_;
    s.tcpListener = &tcpListener_;
    s.tcp = &tcp_;
    s.i2c = &i2c_;
    return s;
  }
  WindowsFileSystem& Fs() { return fs_; }
  WindowsSerialPort& Serial() { return serial_; }
  WindowsNetworkAdapters& Adapters() { return adapters_; }
  WindowsSharedMemory& SharedMemory() { return sharedMemory_; }
  WindowsTcpSocket& Tcp() { return tcp_; }

 private:
  Prompts& prompts_;
  WindowsFileSystem fs_;
  WindowsClock clock_;
  WindowsSerialPort serial_;
  WindowsRegionalSettings regional_;
  WindowsMemoryStatus memory_;
  WindowsNetworkAdapters adapters_;
  WindowsDrives drives_;
  WindowsPortIo portIo_;
  NoI2cBus i2c_;
  WindowsSharedMemory sharedMemory_;
  WindowsTcpSocket tcp_;           // to LCDd
  WindowsWindowMessages windows_;  // Winamp, or a player answering its messages
  WindowsTcpListener tcpListener_;
};

}  // namespace pixelune
