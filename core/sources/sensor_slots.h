#pragma once
// Which machine sensor fills which numbered slot: libsensors order by kind, or a map file.
// pixelune-sensors and the window's own sensor reader follow the same rules through this.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "sources/mbm_wire.h"

namespace pixelune::sensors {

enum class Kind { Temp, Volt, Fan };

// One sensor as libsensors reports it (after the user's sensors.conf).
struct Reading {
  Kind kind;
  std::string chip;   // e.g. "coretemp-isa-0000"
  std::string label;  // e.g. "Package id 0" (UTF-8)
  double value = 0;   // °C, volts or RPM
};

// "chip/label", as --list prints it and a map file names it.
std::string SensorId(const Reading& r);
const char* KindKey(Kind kind);  // "temp", "volt", "fan"

// A slot: kind and number 1 to 10.
using Slot = std::pair<Kind, int>;

// "temp3" -> {Temp, 3}; nullopt for anything else.
std::optional<Slot> ParseSlot(std::string_view key);
std::string SlotKey(const Slot& slot);

// The map file: "SLOT = SENSOR" per line, SENSOR being "chip/label" or a label alone.
struct MapEntry {
  Slot slot;
  std::string sensor;
};
using SensorMap = std::vector<MapEntry>;
// The map, or the problem with the first bad line.
std::variant<SensorMap, std::string> ParseMap(std::string_view text);

// Which reading goes to which slot: readings[i] to slots[i], nullopt for none. Without a
// map, each kind fills its slots in libsensors order; with one, only the mapped sensors go.
std::vector<std::optional<Slot>> AssignSlots(const std::vector<Reading>& readings,
                                             const std::optional<SensorMap>& map);
// Map entries that name no sensor found, for a warning.
std::vector<MapEntry> UnmatchedEntries(const std::vector<Reading>& readings, const SensorMap& map);

}  // namespace pixelune::sensors
