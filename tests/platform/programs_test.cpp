// The conventions every program of the suite keeps: --help and --version on stdout with
// status 0, bad use on stderr with status 1, in French and in the same words everywhere.
#include <gtest/gtest.h>

#include "platform/vlcd_process.h"

namespace pixelune {
namespace {

using namespace testkit;

struct Result {
  // -1 is also what Wait returns for a run that timed out or was ended by a signal, so it cannot
  // be taken for an exit status.
  int status = -1;
  std::string out, err;
};

// Runs exe until it ends and reads both files only then. A program still running after 10 seconds
// gives status -1 and is killed when `program` goes out of scope, which comes before `tmp`,
// declared first, does.
Result RunProgram(const std::string& exe, std::vector<std::string> args) {
  TempDir tmp;
  // No display: --help and --version must not need one.
  const std::vector<std::string> env = {"QT_QPA_PLATFORM=none"};
  PeerProgram program(exe, std::move(args), tmp.path / "out", tmp.path / "err", &env);
  Result r;
  r.status = program.Wait(10000);
  r.out = program.Out();
  r.err = program.Err();
  return r;
}

// The name is the word a program must print about itself; the path comes from a build macro. The
// last two are listed only when their macro is defined.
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
    EXPECT_EQ(version.out, name + " " PIXELUNE_VERSION "\n");
    EXPECT_EQ(version.err, "") << name;

    const Result help = RunProgram(exe, {"--help"});
    EXPECT_EQ(help.status, 0) << name;
    // rfind from position 0 can match only at the start, so this is a begins-with test.
    EXPECT_EQ(help.out.rfind("Utilisation : " + name, 0), 0u) << name << help.out;
    EXPECT_EQ(help.err, "") << name;

    // An unknown argument is quoted back whole: --version=2 is refused as it stands, not read as
    // --version.
    const struct {
      std::vector<std::string> args;
      std::string problem;
    } bad_uses[] = {
        {{"--no-such-option"}, "option inconnue : \u00AB --no-such-option \u00BB"},
        {{"extra"}, "option inconnue : \u00AB extra \u00BB"},
        {{"--version=2"}, "option inconnue : \u00AB --version=2 \u00BB"},
        {{"--help", "--help"},
         "l'option --help est donn\u00E9"
         "e deux fois"},
    };
    for (const auto& b : bad_uses) {
      const Result bad = RunProgram(exe, b.args);
      EXPECT_EQ(bad.status, 1) << name << " " << b.args[0];
      EXPECT_EQ(bad.out, "") << name;
      EXPECT_EQ(bad.err.rfind(name + ": " + b.problem + "\nUtilisation : " + name, 0), 0u)
          << name << " " << b.args[0] << "\n"
          << bad.err;
    }
  }
}

}  // namespace
}  // namespace pixelune
