#pragma once
#include <cstdint>

namespace pixelune {

// Byte counts, 64-bit so that machines with more than 4 GiB show true values.
struct MemoryCounts {
  std::uint64_t totalPhys = 0;
  std::uint64_t availPhys = 0;
  std::uint64_t totalPageFile = 0;
  std::uint64_t availPageFile = 0;
};

class MemoryStatus {
 public:
  virtual ~MemoryStatus() = default;
  // All zero when the system cannot tell.
  virtual MemoryCounts Query() = 0;
};

}  // namespace pixelune
