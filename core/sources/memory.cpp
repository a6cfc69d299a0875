#include "sources/memory.h"

#include "engine/number_format.h"

namespace pixelune {
namespace {

constexpr TokenRule kTokens[] = {
    {"%%mem_t"}, {"%%mem_u"}, {"%%mem_l"}, {"%%memp_t"}, {"%%memp_u"}, {"%%memp_l"},
};

// Used never wraps round when the available count is read ahead of the total.
std::uint64_t Used(std::uint64_t total, std::uint64_t avail) {
  return total > avail ? total - avail : 0;
}

}  // namespace

std::span<const TokenRule> MemorySource::Tokens() const {
  return kTokens;
}

void MemorySource::BeginTick() {
  inTick_ = true;
  if (!clock_) tickMemory_.reset();
}

MemoryCounts MemorySource::Query() {
  if (!inTick_) return memory_->Query();
  if (clock_) {
    const std::int64_t now = clock_->MonotonicNs();
    if (tickMemory_ && now - tickMemoryNs_ < kMemorySampleNs) return *tickMemory_;
    tickMemoryNs_ = now;
  } else if (tickMemory_) {
    return *tickMemory_;
  }
  tickMemory_ = memory_->Query();
  return *tickMemory_;
}

bool MemorySource::BeginLine() {
  if (!memory_ || !regional_) return false;
  // One query serves every memory token of the line (and of the tick).
  line_ = Query();
  return true;
}

std::string_view MemorySource::Read(std::size_t token, int) {
  const MemoryCounts& m = line_;
  const std::uint64_t bytes[] = {
      m.totalPhys,     Used(m.totalPhys, m.availPhys),         m.availPhys,
      m.totalPageFile, Used(m.totalPageFile, m.availPageFile), m.availPageFile,
  };
  const std::uint64_t value = bytes[token];
  return texts_[token].For(
      value, [&] { return RegionalNumber(static_cast<double>(value) / 1048576.0, *regional_); });
}

std::int64_t MemorySource::NextChangeNs(std::size_t, std::int64_t nowNs) const {
  // The figures shown change only when they are read again.
  if (!clock_ || !tickMemory_) return nowNs;
  return tickMemoryNs_ + kMemorySampleNs;
}

}  // namespace pixelune
