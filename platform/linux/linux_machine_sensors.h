#pragma once
// The machine's sensors: libsensors' chips, then the thermal zones no chip already shows (a
// board whose CPU sensor is only there), the CPU's speed and load. libsensors reads I2C chips
// and can wake disks, so every read runs on a thread of its own. Chips and zones that come and
// go (a driver unloaded, a drive removed) are found again; one gone keeps its place, unread.
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine_sensors.h"
#include "platform/system_files.h"
#include "sources/proc_text.h"

namespace pixelune {

class LinuxMachineSensors : public MachineSensors {
 public:
  struct Where {
    std::string config;  // libsensors' configuration; empty: the system's own
    std::string root;    // before /sys and /proc (tests)
  };
  // `files` reads the thermal zones and the CPU files; it outlives this object.
  explicit LinuxMachineSensors(SystemFiles& files, Where where = {});
  ~LinuxMachineSensors() override;
  LinuxMachineSensors(const LinuxMachineSensors&) = delete;
  LinuxMachineSensors& operator=(const LinuxMachineSensors&) = delete;

  std::string Open() override;
  MachineSample Latest() override;

  // Whether a sample has been read since Open, and how many (for the tests).
  bool Sampled();
  int Samples();

 private:
  struct Input {
    const void* chip;  // const sensors_chip_name*; null for a thermal zone
    int subfeature;
    std::string zoneTemp;  // a thermal zone's temp file; empty with no chip: gone
  };
  std::string OpenChips();
  void FindZones();
  // The chip and zone folders' names, to see them change.
  std::vector<std::string> Listing();
  // Finds the chips and zones again; those known before keep their place.
  void Rescan();
  MachineSample Sample();
  void Run();

  SystemFiles& files_;
  Where where_;
  std::vector<Input> inputs_;
  std::vector<sensors::Reading> names_;  // inputs_[i]'s reading, without its value
  bool chipsOpen_ = false;
  std::optional<CpuTimes> lastCpu_;
  std::vector<std::string> listing_;

  std::mutex mutex_;
  std::condition_variable wake_;
  MachineSample last_;
  int samples_ = 0;
  bool opened_ = false, wanted_ = false, stop_ = false;
  std::thread worker_;  // last: started once the rest is built
};

}  // namespace pixelune
