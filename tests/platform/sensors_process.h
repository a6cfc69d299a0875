#pragma once
// pixelune-sensors as a peer process: its own segment names, output in files, ended by pid.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/peer_program.h"

namespace pixelune::testing {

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

// A folder of its own for the bridge's output, made before it starts and removed after.
struct BridgeDir {
  std::filesystem::path dir;
  BridgeDir() {
    char pattern[] = "/tmp/pixelune-sensors-XXXXXX";
    dir = ::mkdtemp(pattern);
  }
  ~BridgeDir() { std::filesystem::remove_all(dir); }
};

class Bridge : private BridgeDir, public PeerProgram {
 public:
  Bridge(const std::string& program, std::vector<std::string> args)
      : PeerProgram(program, std::move(args), dir / "out", dir / "err") {}
};

}  // namespace pixelune::testing
