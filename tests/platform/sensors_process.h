#pragma once
// pixelune-sensors as a peer process: its own segment names, output in files, ended by pid.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "helpers/temp_dir.h"
#include "platform/peer_program.h"

namespace pixelune::testkit {

// A segment-name prefix no other run uses.
inline std::string UniqueShmPrefix() {
  static int count = 0;
  return "pixelune-test-" + std::to_string(::getpid()) + "-" + std::to_string(++count) + "-";
}

inline bool ShmExists(const std::string& object) {
  const int fd = ::shm_open(object.c_str(), O_RDONLY, 0);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Its output goes to a folder of its own, made before it starts and removed after.
class Bridge : private TempDir, public PeerProgram {
 public:
  Bridge(const std::string& program, std::vector<std::string> args)
      : PeerProgram(program, std::move(args), path / "out", path / "err") {}
};

}  // namespace pixelune::testkit
