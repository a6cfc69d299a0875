#pragma once
// The memory tokens: physical and paging memory in Mo, total, used and free.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/source_registry.h"
#include "platform/clock.h"
#include "platform/memory_status.h"
#include "platform/regional_settings.h"
#include "sources/last_formatted.h"

namespace pixelune {

inline constexpr std::int64_t kMemorySampleNs = 500'000'000;

class MemorySource : public Source {
 public:
  // Without memory or regional settings the tokens stay as typed; without a clock the
  // figures are read once a tick.
  MemorySource(MemoryStatus* memory, const RegionalSettings* regional, const Clock* clock)
      : memory_(memory), regional_(regional), clock_(clock) {}

  std::span<const TokenRule> Tokens() const override;
  std::string_view Gate() const override { return "%%mem"; }
  void BeginTick() override;
  void EndTick() override { inTick_ = false; }
  bool BeginLine() override;
  std::string_view Read(std::size_t token, int index) override;
  std::int64_t NextChangeNs(std::size_t token, std::int64_t nowNs) const override;

 private:
  MemoryCounts Query();

  MemoryStatus* memory_;
  const RegionalSettings* regional_;
  const Clock* clock_;
  MemoryCounts line_{};  // the counts of the line being expanded
  // While a tick expands its lines, the memory counts read for the first line serve the
  // others: the same instant, one read of the system's figures instead of one per line. With
  // a clock they also serve the ticks of the next kMemorySampleNs: Linux renders its whole
  // memory report for each read, the largest cost of a steady refresh, and figures in Mo
  // shown twice a second look no different from ten times.
  bool inTick_ = false;
  std::optional<MemoryCounts> tickMemory_;
  std::int64_t tickMemoryNs_ = 0;
  // Memory totals rarely move: their texts are formatted again only when they do.
  std::array<LastFormatted<std::uint64_t>, 6> texts_;
};

}  // namespace pixelune
