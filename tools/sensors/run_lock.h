#pragma once
// One bridge per set of segments: two would overwrite each other's values every second.
#include <string>

namespace pixelune::sensors {

class RunLock {
 public:
  RunLock() = default;
  ~RunLock();
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  // Takes the lock of the segments with this prefix, in the user's private runtime folder.
  // Empty on success; otherwise what to tell the user (another bridge named by its pid, or
  // why the lock could not be taken).
  std::string Take(const std::string& prefix);

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace pixelune::sensors
