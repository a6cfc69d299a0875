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
  // Opens the segment and keeps it open for the rest of the run, so its last contents stay
  // readable after the writer has quit and removed the name. False when it cannot be opened.
  virtual bool Hold(const std::string& name) = 0;
  // Copies the first `size` bytes; a shorter segment gives zeros for the missing bytes.
  // Reads the segment published under the name now; when the name is gone, a held segment
  // (the latest one read) answers instead. nullopt when neither can be read.
  virtual std::optional<std::vector<std::uint8_t>> Read(const std::string& name,
                                                        std::size_t size) = 0;
  // Also believes the segments of this account (a user name or a uid; empty for none), the
  // one a sensor bridge runs as. False when no such account exists; only the user's own and
  // root's segments are then believed.
  virtual bool TrustAccount(const std::string& account) { return account.empty(); }
};

}  // namespace pixelune
