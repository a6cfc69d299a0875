#pragma once
// POSIX shared-memory objects, opened read-only and read with pread, so a segment shorter
// than the copy never faults (a mapping would raise SIGBUS past its end).
#include <map>
#include <string>

#include "platform/shared_memory.h"

namespace pixelune {

class LinuxSharedMemory : public SharedMemory {
 public:
  // prefix goes before every name ("/" + prefix + name): tests use their own names.
  explicit LinuxSharedMemory(std::string prefix = {}) : prefix_(std::move(prefix)) {}
  ~LinuxSharedMemory() override;
  LinuxSharedMemory(const LinuxSharedMemory&) = delete;
  LinuxSharedMemory& operator=(const LinuxSharedMemory&) = delete;

  bool Hold(const std::string& name) override;
  std::optional<std::vector<std::uint8_t>> Read(const std::string& name, std::size_t size) override;

  // The object name a segment name stands for.
  std::string ObjectName(const std::string& name) const { return "/" + prefix_ + name; }

 private:
  std::string prefix_;
  // Held segments: the descriptor of the latest object read under each name. A writer that
  // replaces its object keeps publishing under the name, so the held one follows it.
  std::map<std::string, int> held_;
};

// The first `size` bytes of an open object, zeros past its end; nullopt when unreadable.
std::optional<std::vector<std::uint8_t>> ReadSharedObject(int fd, std::size_t size);

}  // namespace pixelune
