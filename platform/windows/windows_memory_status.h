/*
 * Asks Windows for the physical memory and commit figures on each query.
 */
#pragma once
#include "platform/memory_status.h"

namespace pixelune {

class WindowsMemoryStatus : public MemoryStatus {
 public:
  MemoryCounts Query() override;
};

}  // namespace pixelune
