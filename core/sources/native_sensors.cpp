/*
 * Supplies the sensor tokens from the machine's own sensors and chooses between them and the
 * published segments. NativeSensors takes the latest sample, lets AssignSlots give its readings
 * their slots under the current map, and looks up the slot asked for. SensorChoice prefers the
 * segments and falls back to the native sensors once these are opened. Its Probe must run before
 * the other calls find anything, unless its sources were already probed or opened.
 */
#include "sources/native_sensors.h"

#include <algorithm>
#include <cmath>

#include "common/cp1252.h"
#include "common/numbers.h"
#include "engine/number_format.h"

namespace pixelune {
namespace {

constexpr const char* kPrompt = "S\xE9lectionnez une variable";

// nullopt marks the kinds that have one value per machine and no slot number.
std::optional<sensors::Kind> NumberedKind(MbmKind kind) {
  switch (kind) {
    case MbmKind::Temp:
      return sensors::Kind::Temp;
    case MbmKind::Volt:
      return sensors::Kind::Volt;
    case MbmKind::Fan:
      return sensors::Kind::Fan;
    default:
      return std::nullopt;
  }
}

}  // namespace

// Without a map the one set before stays. A problem is told but still leaves the source open, so
// its tokens go on giving values.
void NativeSensors::Open(std::optional<sensors::SensorMap> map) {
  if (map) map_ = std::move(map);
  if (const std::string problem = machine_.Open(); !problem.empty())
    prompts_.Message("Capteurs", problem, PromptIcon::Information, PromptButtons::Ok);
  open_ = true;
}

double NativeSensors::MbmSensorValue(int n, MbmKind kind) {
  const MachineSample sample = machine_.Latest();
  const auto numbered = NumberedKind(kind);
  if (!numbered) return kind == MbmKind::Freq ? sample.cpuMhz.value_or(0) : sample.cpuLoad;
  const auto slots = sensors::AssignSlots(sample.readings, map_);
  for (std::size_t i = 0; i < slots.size(); ++i) {
    // A reading without a slot compares unequal here, so it is passed over.
    if (slots[i] != sensors::Slot{*numbered, n}) continue;
    const double v = sample.readings[i].value;
    if (!std::isfinite(v)) return 0;
    return kind == MbmKind::Volt ? RoundHalfEven2(v) : std::round(v);
  }
  return 0;
}

sensors::SensorMap NativeSensors::MapWith(const sensors::Slot& slot, std::size_t sensor) {
  const std::vector<sensors::Reading> readings = Sensors();
  auto slots = sensors::AssignSlots(readings, map_);
  // An index out of range or a slot of another kind changes nothing: the map returned then
  // describes the present assignment.
  if (sensor < readings.size() && readings[sensor].kind == slot.first) {
    // The old holder must take the chosen sensor's slot before that slot is overwritten. With A in
    // Temp 1 and B in Temp 3, moving B to Temp 1 sends A to Temp 3.
    for (auto& held : slots)
      if (held == slot) held = slots[sensor];
    slots[sensor] = slot;
  }
  // By the full "chip/label": two chips may both have a "temp1".
  sensors::SensorMap map;
  for (std::size_t i = 0; i < readings.size(); ++i)
    if (slots[i]) map.push_back({*slots[i], sensors::SensorId(readings[i])});
  std::sort(map.begin(), map.end(), [](const auto& a, const auto& b) { return a.slot < b.slot; });
  return map;
}

MbmLists NativeSensors::FillMbmLists() {
  const MachineSample sample = machine_.Latest();
  MbmLists lists;
  if (sample.readings.empty()) {
    const std::string none = "Aucun capteur trouv\xE9";
    lists.temp = lists.volt = lists.fan = {none};
    return lists;
  }
  lists.temp = lists.volt = lists.fan = {kPrompt};
  const auto slots = sensors::AssignSlots(sample.readings, map_);
  // By slot number, which a map can give out of libsensors order.
  for (int n = 1; n <= mbm_wire::kSlots; ++n)
    for (std::size_t i = 0; i < slots.size(); ++i) {
      // Empty slots get no entry, so a position in the list may differ from the slot number; the
      // number at the start of the text is the one to use.
      if (!slots[i] || slots[i]->second != n) continue;
      auto& list = slots[i]->first == sensors::Kind::Temp   ? lists.temp
                   : slots[i]->first == sensors::Kind::Volt ? lists.volt
                                                            : lists.fan;
      list.push_back(IntText(n) + " : " + Utf8ToCp1252(sample.readings[i].label));
    }
  return lists;
}

bool SensorChoice::Probe() {
  // The segment reader reports a missing segment itself only when there are no native sensors to
  // fall back on.
  if (segments_ && segments_->Probe(native_ == nullptr)) return true;
  if (native_) native_->Open();
  return MbmPresent();
}

SensorValues* SensorChoice::Current() const {
  if (segments_ && segments_->MbmPresent()) return segments_;
  if (native_ && native_->MbmPresent()) return native_;
  return nullptr;
}

double SensorChoice::MbmSensorValue(int n, MbmKind kind) {
  SensorValues* current = Current();
  return current ? current->MbmSensorValue(n, kind) : 0;
}

MbmLists SensorChoice::FillMbmLists() {
  // Keeps the same order of preference as Current; the two must change together, or the lists
  // would name other sensors than the tokens read.
  if (segments_ && segments_->MbmPresent()) return segments_->FillMbmLists();
  if (native_ && native_->MbmPresent()) return native_->FillMbmLists();
  return {};
}

}  // namespace pixelune
