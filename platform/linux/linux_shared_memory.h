#pragma once
// POSIX shared-memory objects, opened read-only and read with pread, so a segment shorter
// than the copy never faults (a mapping would raise SIGBUS past its end). The shared folder
// is open to every local user: only a regular file that a trusted owner wrote and nobody
// else can rewrite is read (see TrustedSegment in sources/mbm_wire.h).
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/shared_memory.h"

namespace pixelune {

class LinuxSharedMemory : public SharedMemory {
 public:
  // prefix goes before every name ("/" + prefix + name): tests use their own names.
  explicit LinuxSharedMemory(std::string prefix = {}, std::string dir = "/dev/shm")
      : prefix_(std::move(prefix)), dir_(std::move(dir)) {}
  ~LinuxSharedMemory() override;
  LinuxSharedMemory(const LinuxSharedMemory&) = delete;
  LinuxSharedMemory& operator=(const LinuxSharedMemory&) = delete;

  bool Hold(const std::string& name) override;
  std::optional<std::vector<std::uint8_t>> Read(const std::string& name, std::size_t size) override;

  // The object name a segment name stands for.
  std::string ObjectName(const std::string& name) const { return "/" + prefix_ + name; }

  // Owners trusted besides this user and root: a bridge run by another account (the system
  // service reading a user's bridge), by name or uid.
  bool TrustAccount(const std::string& account) override;

 private:
  // The object's descriptor when it may be read, else -1.
  int OpenTrusted(const std::string& name);

  std::string prefix_;
  std::string dir_;  // where the system keeps the objects
  std::vector<std::uint32_t> bridges_;
  // Held segments: the descriptor of the latest object read under each name. A writer that
  // replaces its object keeps publishing under the name, so the held one follows it.
  std::map<std::string, int> held_;
};

// The first `size` bytes of an open object, zeros past its end; nullopt when unreadable.
std::optional<std::vector<std::uint8_t>> ReadSharedObject(int fd, std::size_t size);

}  // namespace pixelune
