#pragma once
// The Linux platform objects of a run, Qt-free: the window and pixelune-headless build the
// same set and differ only in how they ask the user (boxes or stderr).
#include <string>

#include "background_system_files.h"
#include "linux_clock.h"
#include "linux_command_runner.h"
#include "linux_drives.h"
#include "linux_file_system.h"
#include "linux_http_client.h"
#include "linux_i2c_bus.h"
#include "linux_machine_sensors.h"
#include "linux_memory_status.h"
#include "linux_mqtt_client.h"
#include "linux_network_adapters.h"
#include "linux_nvml_gpu.h"
#include "linux_port_io.h"
#include "linux_regional_settings.h"
#include "linux_serial_port.h"
#include "linux_shared_memory.h"
#include "linux_sleep_watch.h"
#include "linux_system_files.h"
#include "linux_tcp_listener.h"
#include "linux_tcp_socket.h"
#include "linux_window_messages.h"
#include "platform/prompts.h"
#include "platform/window_messages.h"
#include "shell/app_context.h"

namespace pixelune {

// Finds no window, so every media player query gives its default.
class NoWindowMessages : public WindowMessages {
 public:
  bool FindWindow(const std::string&) override { return false; }
  std::optional<std::int64_t> SendUserMessage(const std::string&, int, std::int64_t) override {
    return std::nullopt;
  }
};

class LinuxPlatform {
 public:
  // exeDir overrides the folder of the executable; empty means the real one. The virtual
  // module's socket is looked for in the settings folder, like com<n>.
  explicit LinuxPlatform(Prompts& prompts, std::string exeDir = {})
      : prompts_(prompts),
        fs_(std::move(exeDir)),
        portIo_(prompts_, DefaultParportOpener({.virtualDir = fs_.SettingsDir()})) {}

  Services Get() {
    Services s{fs_,       prompts_, serial_,   portIo_, clock_,
               regional_, memory_,  adapters_, drives_, windows_};
    s.sharedMemory = &sharedMemory_;
    s.tcpListener = &tcpListener_;
    s.tcp = &tcp_;
#ifdef PIXELUNE_HAVE_CURL
    s.http = &http_;
#endif
#ifdef PIXELUNE_HAVE_MOSQUITTO
    s.mqtt = &mqtt_;
#endif
    s.i2c = &i2c_;
    s.systemFiles = &systemFiles_;
    s.slowSystemFiles = &slowSystemFiles_;
    s.machineSensors = &machineSensors_;
    s.machineGpu = &nvml_;
    s.sleepWatch = &sleepWatch_;
    s.commands = &commands_;
    return s;
  }
  LinuxFileSystem& Fs() {
    return fs_;
  }
  LinuxSerialPort& Serial() {
    return serial_;
  }
  LinuxNetworkAdapters& Adapters() {
    return adapters_;
  }
  LinuxSharedMemory& SharedMemory() {
    return sharedMemory_;
  }
  LinuxTcpSocket& Tcp() {
    return tcp_;
  }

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
  LinuxI2cBus i2c_;
  LinuxSharedMemory sharedMemory_;
  LinuxTcpSocket tcp_;  // to LCDd
#ifdef PIXELUNE_HAVE_CURL
  LinuxHttpClient http_;  // the user's web variables
#endif
#ifdef PIXELUNE_HAVE_MOSQUITTO
  LinuxMqttClient mqtt_;  // the user's MQTT variables
#endif
  LinuxWindowMessages windows_;  // the media player bridge, pixelune-mpris
  LinuxTcpListener tcpListener_;
  LinuxSystemFiles systemFiles_;
  BackgroundSystemFiles slowSystemFiles_{systemFiles_};
  LinuxMachineSensors machineSensors_{systemFiles_};
  LinuxNvmlGpu nvml_;
  LinuxSleepWatch sleepWatch_;  // connects only when a front end starts its sleep cycle
  LinuxCommandRunner commands_;
};

}  // namespace pixelune
