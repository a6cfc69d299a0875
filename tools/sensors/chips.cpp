#include "chips.h"

#include <sensors/error.h>
#include <sensors/sensors.h>

#include <cmath>
#include <cstdlib>

namespace pixelune::sensors {
namespace {

std::string ChipName(const sensors_chip_name* chip) {
  char buf[256];
  if (sensors_snprintf_chip_name(buf, sizeof buf, chip) < 0) return "inconnue";
  return buf;
}

}  // namespace

Chips::~Chips() {
  if (initialised_) sensors_cleanup();
}

std::string Chips::Init() {
  // nullptr: the system's sensors3.conf and sensors.d, as the `sensors` command reads them.
  if (const int err = sensors_init(nullptr); err != 0)
    return std::string("impossible de charger la configuration de lm-sensors : ") +
           sensors_strerror(err);
  initialised_ = true;
  int chipAt = 0;
  while (const sensors_chip_name* chip = sensors_get_detected_chips(nullptr, &chipAt)) {
    const std::string name = ChipName(chip);
    int featureAt = 0;
    while (const sensors_feature* feature = sensors_get_features(chip, &featureAt)) {
      Kind kind;
      sensors_subfeature_type input;
      switch (feature->type) {
        case SENSORS_FEATURE_TEMP:
          kind = Kind::Temp, input = SENSORS_SUBFEATURE_TEMP_INPUT;
          break;
        case SENSORS_FEATURE_IN:
          kind = Kind::Volt, input = SENSORS_SUBFEATURE_IN_INPUT;
          break;
        case SENSORS_FEATURE_FAN:
          kind = Kind::Fan, input = SENSORS_SUBFEATURE_FAN_INPUT;
          break;
        default:
          continue;
      }
      const sensors_subfeature* sub = sensors_get_subfeature(chip, feature, input);
      if (!sub || !(sub->flags & SENSORS_MODE_R)) continue;
      // The label follows the user's sensors.conf ("label" lines); ignored features are gone.
      char* label = sensors_get_label(chip, feature);
      inputs_.push_back(
          {chip, sub->number, {kind, name, label ? label : feature->name, std::nan("")}});
      std::free(label);
    }
  }
  return {};
}

std::vector<Reading> Chips::Read() {
  std::vector<Reading> out;
  out.reserve(inputs_.size());
  for (Input& in : inputs_) {
    double value = 0;
    // A value that cannot be read keeps the previous one (none yet: the slot shows unused).
    if (sensors_get_value(static_cast<const sensors_chip_name*>(in.chip), in.subfeature, &value) ==
        0)
      in.reading.value = value;
    out.push_back(in.reading);
  }
  return out;
}

}  // namespace pixelune::sensors
