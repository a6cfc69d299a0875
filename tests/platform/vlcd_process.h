#pragma once
// pixelune-vlcd as a separate process for the tests that drive it: its output in files,
// ended by its pid.
#include <filesystem>
#include <string>
#include <vector>

#include "helpers/temp_dir.h"
#include "platform/peer_program.h"

namespace pixelune::testing {

namespace vlcdfs = std::filesystem;

// From the build, not from __FILE__: a compiler cache with a base folder makes that relative.
inline const vlcdfs::path kTestData = PIXELUNE_TEST_DATA;

// pixelune-vlcd with its output in dir/out and dir/err.
class Vlcd : public PeerProgram {
 public:
  Vlcd(const vlcdfs::path& dir, std::vector<std::string> args)
      : PeerProgram(PIXELUNE_VLCD, std::move(args), dir / "out", dir / "err") {}
};

}  // namespace pixelune::testing
