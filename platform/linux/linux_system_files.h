#pragma once
#include <string>

#include "platform/system_files.h"

namespace pixelune {

// The kernel's files under a root: "/" on a machine, a fake tree in the tests. Only regular
// files are read, opened without blocking, and never more than kMaxSystemFileBytes of one.
class LinuxSystemFiles : public SystemFiles {
 public:
  explicit LinuxSystemFiles(std::string root = {}) : root_(std::move(root)) {}
  std::optional<std::string> Read(std::string_view path) override;
  std::vector<std::string> List(std::string_view path) override;

 private:
  std::string root_;  // without a final "/"; empty for the machine's own
};

// /proc/stat of a machine with a few hundred CPUs stays well below it.
inline constexpr std::size_t kMaxSystemFileBytes = 1 << 20;

}  // namespace pixelune
