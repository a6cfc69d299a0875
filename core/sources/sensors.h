#pragma once
// The sensor tokens: temperatures, voltages and fans by number, the CPU's speed and load,
// from whatever gives Motherboard Monitor's readings.
#include <string>
#include <string_view>

#include "engine/source_registry.h"
#include "platform/regional_settings.h"

namespace pixelune {

// What a Motherboard Monitor value measures: the three numbered sensor kinds, then the CPU's
// speed and load, which have one value each.
enum class MbmKind { Temp, Volt, Fan, Freq, Charge };

// The token name of a kind, as typed after "%%": "temp", "volt", "fan", "frq", "charge".
std::string_view MbmTokenName(MbmKind kind);

class SensorValues {
 public:
  virtual ~SensorValues() = default;
  // Decided once at start-up; while false every sensor token stays as typed.
  virtual bool MbmPresent() const = 0;
  // n counts from 1; Freq and Charge ignore it.
  virtual double MbmSensorValue(int n, MbmKind kind) = 0;
};

class SensorSource : public Source {
 public:
  // Without readings (none attached yet) or regional settings the tokens stay as typed.
  SensorSource(SensorValues* sensors, const RegionalSettings* regional)
      : sensors_(sensors), regional_(regional) {}
  void SetSensors(SensorValues* sensors) { sensors_ = sensors; }

  std::span<const TokenRule> Tokens() const override;
  bool BeginLine() override;
  std::string_view Read(std::size_t token, int index) override;
  std::int64_t NextChangeNs(std::size_t token, std::int64_t nowNs) const override;

 private:
  bool Answers() const { return sensors_ && regional_ && sensors_->MbmPresent(); }

  SensorValues* sensors_;
  const RegionalSettings* regional_;
  std::string value_;  // the last read
};

}  // namespace pixelune
