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
  // sensors in the slots as pixelune-sensors' --map file does; nullopt: libsensors order.
  void Open(std::optional<sensors::SensorMap> map = std::nullopt);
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

 private:
  SensorValues* Current() const;

  MbmReader* segments_;
  NativeSensors* native_;
};

}  // namespace pixelune
