/*
 * Turns numeric sensor readings into the text of the sensor tokens. BeginLine must succeed before
 * Read, which uses both pointers unchecked and finds the kind through the token's position in
 * kTokens.
 */
#include "sources/sensors.h"

#include "engine/number_format.h"

namespace pixelune {
namespace {

constexpr TokenRule kTokens[] = {
    {"%%temp", TokenForm::kNumbered, 10},
    {"%%volt", TokenForm::kNumbered, 7},
    {"%%fan", TokenForm::kNumbered, 7},
    {"%%frq"},
    {"%%charge"},
};
// Kept in the order of kTokens, since Read indexes this array with a token's position in that one.
constexpr MbmKind kKinds[] = {MbmKind::Temp, MbmKind::Volt, MbmKind::Fan, MbmKind::Freq,
                              MbmKind::Charge};

}  // namespace

std::string_view MbmTokenName(MbmKind kind) {
  switch (kind) {
    case MbmKind::Temp:
      return "temp";
    case MbmKind::Volt:
      return "volt";
    case MbmKind::Fan:
      return "fan";
    case MbmKind::Freq:
      return "frq";
    case MbmKind::Charge:
      return "charge";
  }
  return {};
}

std::span<const TokenRule> SensorSource::Tokens() const {
  return kTokens;
}

bool SensorSource::BeginLine() {
  return Answers();
}

std::string_view SensorSource::Read(std::size_t token, int index) {
  const MbmKind kind = kKinds[token];
  const int n = kind == MbmKind::Freq || kind == MbmKind::Charge ? 1 : index;
  // The returned view points into value_, so it holds only until the next Read.
  value_ = NumberText(sensors_->MbmSensorValue(n, kind), *regional_);
  return value_;
}

std::int64_t SensorSource::NextChangeNs(std::size_t, std::int64_t nowNs) const {
  // Readings move at the bridge's own pace, unknown here; absent, they never show.
  return Answers() ? nowNs : kNeverNs;
}

}  // namespace pixelune
