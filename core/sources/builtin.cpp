#include "sources/builtin.h"

namespace pixelune {

BuiltinExpander::BuiltinExpander(ExpanderSources s, std::vector<std::string> driveEntries)
    : VariableExpander(registry),
      memory_(s.memory, s.regional, s.clock),
      sensors_(s.sensors, s.regional),
      disks_(s.disks),
      vitals_(s.system, s.regional, s.clock, s.slowSystem, s.gpu),
      dateTime_(s.clock, s.regional),
      mediaPlayer_(s.winamp) {
  // One line per source; the order is the order of replacement.
  registry.Add(memory_);
  registry.Add(sensors_);
  if (s.disks) registry.Add(*s.disks);
  if (s.network) registry.Add(*s.network);
  registry.Add(vitals_);
  registry.Add(dateTime_);
  if (s.seti) registry.Add(*s.seti);
  registry.Add(mediaPlayer_);
  // Last: a value a command prints is never searched for another source's tokens.
  if (s.user) registry.Add(*s.user);
  SetDriveEntries(std::move(driveEntries));
}

}  // namespace pixelune
