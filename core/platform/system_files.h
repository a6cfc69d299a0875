#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pixelune {

// The kernel's small text files (/proc, /sys) the machine's vitals come from. Paths are
// absolute as the kernel names them; tests answer them from a fake tree.
class SystemFiles {
 public:
  virtual ~SystemFiles() = default;
  // The whole text of a small file; nullopt when it is absent, unreadable or not a file.
  virtual std::optional<std::string> Read(std::string_view path) = 0;
  // The names in a folder (without "." and ".."), sorted; empty when it cannot be listed.
  virtual std::vector<std::string> List(std::string_view path) = 0;
};

}  // namespace pixelune
