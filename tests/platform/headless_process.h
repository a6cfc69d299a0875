#pragma once
// pixelune-headless as a separate process: a copy of the binary in a folder of its own (the
// portable layout), its output in files, ended by its pid.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/peer_program.h"

namespace pixelune::testkit {

namespace headlessfs = std::filesystem;

// The program copied beside its files (the portable layout), with a configuration folder
// of its own should the rule ever pick one; output in files.
inline std::string CopiedBeside(const headlessfs::path& dir) {
  const headlessfs::path exe = dir / "pixelune-headless";
  if (!headlessfs::exists(exe)) headlessfs::copy_file(PIXELUNE_HEADLESS, exe);
  return exe.string();
}

struct HeadlessEnv {
  std::vector<std::string> env;
};

class Headless : private HeadlessEnv, public PeerProgram {
 public:
  // runtimeDir: where the media player bridge would answer; extraEnv: more variables
  // ("NAME=value").
  Headless(const headlessfs::path& dir, std::vector<std::string> args,
           const std::string& runtimeDir = {}, const std::vector<std::string>& extraEnv = {})
      : HeadlessEnv{Env(dir, runtimeDir, extraEnv)},
        PeerProgram(CopiedBeside(dir), std::move(args), dir / "headless.out", dir / "headless.err",
                    &env) {}

 private:
  // A configuration folder of its own, should the rule ever pick one.
  static std::vector<std::string> Env(const headlessfs::path& dir, const std::string& runtimeDir,
                                      const std::vector<std::string>& extraEnv) {
    std::vector<std::string> vars = {"XDG_CONFIG_HOME=" + (dir / "conf").string()};
    if (!runtimeDir.empty()) vars.push_back("XDG_RUNTIME_DIR=" + runtimeDir);
    vars.insert(vars.end(), extraEnv.begin(), extraEnv.end());
    return vars;
  }
};

inline void Write(const headlessfs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// How many times `piece` occurs in `text` (the run's messages, one per line).
inline int LinesWith(const std::string& text, const std::string& piece) {
  int n = 0;
  for (std::size_t at = 0; (at = text.find(piece, at)) != std::string::npos; at += piece.size())
    ++n;
  return n;
}

inline std::string Profile(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

inline const std::string kParam16x2 =
    "[parametres]\r\nTypeLCD=1\r\nCOM=1\r\nC=16\r\nL=2\r\ncontrast=10\r\nbacklight=10\r\n"
    "refresh=10\r\nscrolling=40\r\nrep_winamp=\r\nrep_seti=\r\n \r\n#\r\n \r\n";

}  // namespace pixelune::testkit
