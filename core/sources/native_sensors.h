#pragma once
// The sensor tokens' values read from the machine itself, when no bridge publishes Motherboard
// Monitor's segments; and the choice between the two.
#include <optional>
#include <string>

#include "platform/machine_sensors.h"
#include "platform/prompts.h"
#include "sources/mbm.h"
#include "sources/sensor_slots.h"

namespace pixelune {

class NativeSensors : public SensorValues {
 public:
  NativeSensors(MachineSensors& machine, Prompts& prompts) : machine_(machine), prompts_(prompts) {}

  // Once: finds the chips, tells the user about a configuration problem. `map` places the
  // sensors in the slots as pixelune-sensors' --map file does; nullopt: the map set before,
  // if any, else libsensors order.
  void Open(std::optional<sensors::SensorMap> map = std::nullopt);
  void SetMap(std::optional<sensors::SensorMap> map) { map_ = std::move(map); }
  // The machine's sensors, in their order (names and last values).
  std::vector<sensors::Reading> Sensors() { return machine_.Latest().readings; }
  // The map that puts Sensors()[sensor] in `slot`, every other sensor keeping the slot it has;
  // the one that held `slot` takes the chosen sensor's old slot, or none.
  sensors::SensorMap MapWith(const sensors::Slot& slot, std::size_t sensor);
  bool MbmPresent() const override { return open_; }
  // 0 for a slot no sensor fills and for a value not read yet.
  double MbmSensorValue(int n, MbmKind kind) override;
  // Each slot filled with its sensor's name; with no sensor at all, the prompt says so.
  MbmLists FillMbmLists();

 private:
  MachineSensors& machine_;
  Prompts& prompts_;
  std::optional<sensors::SensorMap> map_;
  bool open_ = false;
};

// The sensors the tokens read: the published segments when a bridge runs, else the machine's.
class SensorChoice : public SensorValues {
 public:
  SensorChoice(MbmReader* segments, NativeSensors* native) : segments_(segments), native_(native) {}

  // Once at start-up. The segments are looked for first; without them the machine's sensors
  // are opened, and only with neither is the missing bridge told.
  bool Probe();
  bool MbmPresent() const override { return Current() != nullptr; }
  double MbmSensorValue(int n, MbmKind kind) override;
  MbmLists FillMbmLists();
  // The machine's sensors when the tokens read them (no segment published); else null.
  NativeSensors* Native() const { return Current() == native_ && native_ ? native_ : nullptr; }

 private:
  SensorValues* Current() const;

  MbmReader* segments_;
  NativeSensors* native_;
};

}  // namespace pixelune
