#pragma once
// pixelune-vlcd as a separate process for the tests that drive it: its output in files,
// ended by its pid.
#include <filesystem>
#include <string>
#include <vector>

#include "helpers/temp_dir.h"
#include "platform/peer_program.h"

namespace pixelune::testkit {

namespace vlcdfs = std::filesystem;

// From the build, not from __FILE__: a compiler cache with a base folder makes that relative.
inline const vlcdfs::path kTestData = PIXELUNE_TEST_DATA;

// pixelune-vlcd with its output in dir/out and dir/err.
class Vlcd : public PeerProgram {
 public:
  Vlcd(const vlcdfs::path& dir, std::vector<std::string> args)
      : PeerProgram(PIXELUNE_VLCD, std::move(args), dir / "out", dir / "err") {}
};

// A live virtual module that makes dir/name the link to its socket or pseudo-terminal.
class LinkedVlcd : public Vlcd {
 public:
  LinkedVlcd(const vlcdfs::path& dir, std::vector<std::string> args,
             const std::string& name = "i2c-virtuel")
      : Vlcd(dir, WithLink(std::move(args), dir / name)), link_(dir / name) {}

  const vlcdfs::path& Link() const { return link_; }
  // Waits until the link is there: the module is listening.
  bool Linked() const {
    return WaitFor([this] { return vlcdfs::is_symlink(link_); });
  }

 private:
  static std::vector<std::string> WithLink(std::vector<std::string> args,
                                           const vlcdfs::path& link) {
    args.push_back("--link");
    args.push_back(link.string());
    return args;
  }

  vlcdfs::path link_;
};

// The screens a live virtual LCD printed, each as its display lines joined by "\n".
inline std::vector<std::string> Screens(const std::string& out) {
  std::vector<std::string> screens;
  std::size_t from = 0;
  for (std::size_t end; (end = out.find("\n\n", from)) != std::string::npos; from = end + 2) {
    std::string block = out.substr(from, end - from);
    block = block.substr(0, block.rfind('\n'));  // without the status line
    screens.push_back(block);
  }
  return screens;
}

inline bool Showed(const Vlcd& vlcd, const std::string& screen) {
  for (const auto& s : Screens(vlcd.Out()))
    if (s == screen) return true;
  return false;
}

// The status line printed under the first screen equal to this one, "" when none was.
inline std::string StatusUnder(const Vlcd& vlcd, const std::string& screen) {
  const std::string out = vlcd.Out();
  std::size_t from = 0;
  for (std::size_t end; (end = out.find("\n\n", from)) != std::string::npos; from = end + 2) {
    const std::string block = out.substr(from, end - from);
    const std::size_t cut = block.rfind('\n');
    if (cut != std::string::npos && block.substr(0, cut) == screen) return block.substr(cut + 1);
  }
  return {};
}

// The status line printed last, "" before any.
inline std::string LastStatus(const Vlcd& vlcd) {
  const std::string out = vlcd.Out();
  const std::size_t end = out.rfind("\n\n");
  if (end == std::string::npos) return {};
  const std::size_t start = out.rfind('\n', end - 1);
  return out.substr(start == std::string::npos ? 0 : start + 1,
                    end - (start == std::string::npos ? 0 : start + 1));
}

inline std::string LastScreen(const Vlcd& vlcd) {
  const auto screens = Screens(vlcd.Out());
  return screens.empty() ? "" : screens.back();
}

}  // namespace pixelune::testkit
