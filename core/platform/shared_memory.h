#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pixelune {

// Read-only access to a named shared-memory segment of another program.
class SharedMemory {
 public:
  virtual ~SharedMemory() = default;
  virtual bool Exists(const std::string& name) = 0;
  // Copies the first `size` bytes; nullopt when the segment is missing or shorter.
  virtual std::optional<std::vector<std::uint8_t>> Read(const std::string& name,
                                                        std::size_t size) = 0;
};

}  // namespace pixelune
