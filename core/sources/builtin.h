#pragma once
// The built-in sources in the order their tokens are replaced, and the expander over them.
#include <string>
#include <vector>

#include "engine/variable_expander.h"
#include "sources/date_time.h"
#include "sources/disks.h"
#include "sources/media_player.h"
#include "sources/memory.h"
#include "sources/network.h"
#include "sources/sensors.h"
#include "sources/seti.h"
#include "sources/user_variables.h"
#include "sources/vitals.h"

namespace pixelune {

// What the expansion reads. Any source left null keeps its tokens as typed.
struct ExpanderSources {
  MemoryStatus* memory = nullptr;
  const RegionalSettings* regional = nullptr;
  const Clock* clock = nullptr;
  DiskSource* disks = nullptr;
  NetworkAddressSource* network = nullptr;
  SetiSource* seti = nullptr;
  SensorValues* sensors = nullptr;
  WinampValues* winamp = nullptr;
  SystemFiles* system = nullptr;      // the kernel's files behind the machine's vitals
  SystemFiles* slowSystem = nullptr;  // those of them read off the loop; null: `system`
  MachineGpu* gpu = nullptr;          // a GPU known only to its vendor's library
  UserVariables* user = nullptr;      // the user's own variables
};

namespace detail {
// Built before the expander that asks it.
struct RegistryHolder {
  SourceRegistry registry;
};
}  // namespace detail

class BuiltinExpander : private detail::RegistryHolder, public VariableExpander {
 public:
  // driveEntries: the drive list's entries, whose first characters are the disk letters.
  explicit BuiltinExpander(ExpanderSources sources, std::vector<std::string> driveEntries = {});
  BuiltinExpander(const BuiltinExpander&) = delete;
  BuiltinExpander& operator=(const BuiltinExpander&) = delete;

  void SetDriveEntries(std::vector<std::string> entries) {
    if (disks_) disks_->SetDriveEntries(std::move(entries));
  }
  void SetSensors(SensorValues* sensors) { sensors_.SetSensors(sensors); }
  // The interface whose rates are shown; empty: the default route's.
  void SetNetInterface(std::string name) { vitals_.SetInterface(std::move(name)); }
  void SetWinamp(WinampValues* winamp) { mediaPlayer_.SetWinamp(winamp); }

 private:
  MemorySource memory_;
  SensorSource sensors_;
  DiskSource* disks_;
  VitalsSource vitals_;
  DateTimeSource dateTime_;
  MediaPlayerSource mediaPlayer_;
};

}  // namespace pixelune
