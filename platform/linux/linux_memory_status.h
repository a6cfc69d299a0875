#pragma once
#include <string>
#include <string_view>

#include "platform/memory_status.h"

namespace pixelune {

// Physical memory from MemTotal and MemAvailable, paging from SwapTotal and SwapFree.
// The file stays open between queries: each one is a single read from its start, which
// /proc renders afresh.
class LinuxMemoryStatus : public MemoryStatus {
 public:
  explicit LinuxMemoryStatus(std::string meminfoPath = "/proc/meminfo")
      : path_(std::move(meminfoPath)) {}
  ~LinuxMemoryStatus() override;
  LinuxMemoryStatus(const LinuxMemoryStatus&) = delete;
  LinuxMemoryStatus& operator=(const LinuxMemoryStatus&) = delete;
  MemoryCounts Query() override;

 private:
  std::string path_;
  int fd_ = -1;
};

// The counts of a /proc/meminfo text, in bytes. A kernel without MemAvailable (before 3.14)
// gets MemFree + Buffers + Cached instead; missing lines count 0.
MemoryCounts ParseMeminfo(std::string_view text);

// Whole small file such as those of /proc (whose size is reported as 0); empty on failure.
std::string ReadSmallFile(const std::string& path);

}  // namespace pixelune
