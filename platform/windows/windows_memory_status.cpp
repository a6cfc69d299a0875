#include "windows_memory_status.h"

#include "win_api.h"

namespace pixelune {

MemoryCounts WindowsMemoryStatus::Query() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!::GlobalMemoryStatusEx(&status)) return {};
  // The commit limit and what is left of it: the physical memory plus the paging files, as
  // the system's own "page file" figures count them.
  return {status.ullTotalPhys, status.ullAvailPhys, status.ullTotalPageFile,
          status.ullAvailPageFile};
}

}  // namespace pixelune
