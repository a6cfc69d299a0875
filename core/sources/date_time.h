#pragma once
// The "%%date" and "%%time" tokens, in the user's short date and time formats.
#include <cstdint>

#include "engine/source_registry.h"
#include "platform/clock.h"
#include "platform/regional_settings.h"
#include "sources/last_formatted.h"

namespace pixelune {

class DateTimeSource : public Source {
 public:
  // Without a clock or regional settings the tokens stay as typed.
  DateTimeSource(const Clock* clock, const RegionalSettings* regional)
      : clock_(clock), regional_(regional) {}

  std::span<const TokenRule> Tokens() const override;
  bool BeginLine() override;
  std::string_view Read(std::size_t token, int index) override;
  std::int64_t NextChangeNs(std::size_t token, std::int64_t nowNs) const override;

 private:
  const Clock* clock_;
  const RegionalSettings* regional_;
  LocalDateTime now_;
  // When the second and the date last read can next move, on the monotonic clock.
  bool read_ = false;
  std::int64_t secondDueNs_ = 0;
  std::int64_t dateDueNs_ = 0;
  LastFormatted<LocalDateTime> date_, time_;
};

}  // namespace pixelune
