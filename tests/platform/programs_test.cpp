// The conventions every program of the suite keeps: --help and --version on stdout with
// status 0, bad use on stderr with status 1.
#include <gtest/gtest.h>

#include "platform/vlcd_process.h"

namespace pixelune {
namespace {

using namespace testing;

// A status of -1 means the program did not start, was ended by a signal or outlived the wait, so
// it matches neither of the statuses a case expects.
struct Result {
  int status = -1;
  std::string out, err;
};

Result RunProgram(const std::string& exe, std::vector<std::string> args) {
  TempDir tmp;
  // No display: --help and --version must not need one.
  const std::vector<std::string> env = {"QT_QPA_PLATFORM=none"};
  // Declared after tmp and so destroyed first: a program that hangs is killed before its output
  // folder goes. The one variable replaces the whole environment, so no display setting of the
  // caller leaks in.
  PeerProgram program(exe, std::move(args), tmp.path / "out", tmp.path / "err", &env);
  Result r;
  // Wait before reading: only once the program has ended are both files complete.
  r.status = program.Wait(10000);
  r.out = program.Out();
  r.err = program.Err();
  return r;
}

std::vector<std::pair<std::string, std::string>> Programs() {
  std::vector<std::pair<std::string, std::string>> programs = {
      {"pixelune-vlcd", PIXELUNE_VLCD},
      {"pixelune-headless", PIXELUNE_HEADLESS},
      {"pixelune-mpris", PIXELUNE_MPRIS}};
#ifdef PIXELUNE_SENSORS
  programs.emplace_back("pixelune-sensors", PIXELUNE_SENSORS);
#endif
#ifdef PIXELUNE_APP
  programs.emplace_back("pixelune", PIXELUNE_APP);
#endif
  return programs;
}

TEST(Programs, HelpVersionAndBadUse) {
  for (const auto& [name, exe] : Programs()) {
    const Result version = RunProgram(exe, {"--version"});
    EXPECT_EQ(version.status, 0) << name;
    // The version is joined to the literals around it at compile time, so the macro must be a
    // string literal.
    EXPECT_EQ(version.out, name + " " PIXELUNE_VERSION "\n");
    EXPECT_EQ(version.err, "") << name;

    const Result help = RunProgram(exe, {"--help"});
    EXPECT_EQ(help.status, 0) << name;
    EXPECT_NE(help.out.find("usage: " + name), std::string::npos) << name << help.out;
    EXPECT_EQ(help.err, "") << name;

    const Result bad = RunProgram(exe, {"--no-such-option"});
    EXPECT_EQ(bad.status, 1) << name;
    EXPECT_EQ(bad.out, "") << name;
    EXPECT_NE(bad.err.find("usage: " + name), std::string::npos) << name << bad.err;
  }
}

}  // namespace
}  // namespace pixelune
