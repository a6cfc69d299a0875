/*
 * Reads a slot map from text and gives numbered slots to sensor readings. ParseMap passes each key
 * to ParseSlot and yields the whole map or a message about the first bad line; AssignSlots, with
 * or without such a map, fills a vector parallel to the readings. UnmatchedEntries runs
 * AssignSlots again and looks for slots nobody received, so a warning follows the real assignment.
 */
#include "sources/sensor_slots.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "common/numbers.h"
#include "common/text_lines.h"

namespace pixelune::sensors {
namespace {

bool Matches(const Reading& r, std::string_view sensor) {
  return SensorId(r) == sensor || r.label == sensor;
}

}  // namespace

std::string SensorId(const Reading& r) {
  return r.chip + "/" + r.label;
}

const char* KindKey(Kind kind) {
  return kind == Kind::Temp ? "temp" : kind == Kind::Volt ? "volt" : "fan";
}

std::optional<Slot> ParseSlot(std::string_view key) {
  for (Kind kind : {Kind::Temp, Kind::Volt, Kind::Fan}) {
    const std::string_view prefix = KindKey(kind);
    if (key.substr(0, prefix.size()) != prefix) continue;
    const std::string_view digits = key.substr(prefix.size());
    // Keeps one spelling per slot: "temp1" passes while "temp01" is refused, as is a bare "temp".
    if (digits.empty() || digits[0] == '0' || digits.size() > 2) return std::nullopt;
    const auto n = ParseWhole(digits);
    if (!n || *n < 1 || *n > mbm_wire::kSlots) return std::nullopt;
    return Slot{kind, static_cast<int>(*n)};
  }
  return std::nullopt;
}

std::string SlotKey(const Slot& slot) {
  return KindKey(slot.first) + std::to_string(slot.second);
}

std::variant<SensorMap, std::string> ParseMap(std::string_view text) {
  SensorMap map;
  std::map<Slot, int> seen;
  int lineNo = 0;
  while (!text.empty()) {
    const auto eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    // Without a final line feed the rest must become empty here: npos + 1 wraps to 0, and the same
    // line would come round for ever.
    text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
    ++lineNo;
    const std::string where = "ligne " + std::to_string(lineNo) + " : ";
    line = TrimBlanks(line);
    if (line.empty() || line[0] == '#') continue;
    // Split at the first equals sign, so a sensor's label may contain others.
    const auto eq = line.find('=');
    if (eq == std::string_view::npos)
      return where +
             "attendu EMPLACEMENT = CAPTEUR, par exemple temp1 = coretemp-isa-0000/Package id 0";
    const std::string_view key = TrimBlanks(line.substr(0, eq));
    const std::string_view sensor = TrimBlanks(line.substr(eq + 1));
    const auto slot = ParseSlot(key);
    if (!slot)
      return where + "emplacement inconnu « " + std::string(key) +
             " » (temp1 à temp10, volt1 à volt10, fan1 à fan10)";
    if (sensor.empty()) return where + "aucun capteur pour " + std::string(key);
    if (auto it = seen.find(*slot); it != seen.end())
      return where + std::string(key) + " est déjà donné ligne " + std::to_string(it->second);
    seen[*slot] = lineNo;
    map.push_back({*slot, std::string(sensor)});
  }
  return map;
}

std::vector<std::optional<Slot>> AssignSlots(const std::vector<Reading>& readings,
                                             const std::optional<SensorMap>& map) {
  std::vector<std::optional<Slot>> slots(readings.size());
  if (!map) {
    std::map<Kind, int> next;
    for (std::size_t i = 0; i < readings.size(); ++i) {
      int& n = next[readings[i].kind];
      // n refers into the map and starts at 0, so the first reading of a kind gets number 1;
      // readings beyond kSlots keep nullopt.
      if (n < mbm_wire::kSlots) slots[i] = Slot{readings[i].kind, ++n};
    }
    return slots;
  }
  for (const MapEntry& e : *map) {
    // The first sensor of the slot's kind that fits and has no slot yet.
    for (std::size_t i = 0; i < readings.size(); ++i) {
      // Skipping readings already served lets two entries give the same bare label: the first
      // takes the first sensor so labelled, the second the next one.
      if (readings[i].kind != e.slot.first || slots[i] || !Matches(readings[i], e.sensor)) continue;
      slots[i] = e.slot;
      break;
    }
  }
  return slots;
}

std::vector<MapEntry> UnmatchedEntries(const std::vector<Reading>& readings, const SensorMap& map) {
  // ParseMap refuses a repeated slot, so a slot present here was given to that very entry.
  const auto slots = AssignSlots(readings, map);
  std::vector<MapEntry> out;
  for (const MapEntry& e : map)
    if (std::find(slots.begin(), slots.end(), std::optional<Slot>(e.slot)) == slots.end())
      out.push_back(e);
  return out;
}

}  // namespace pixelune::sensors
