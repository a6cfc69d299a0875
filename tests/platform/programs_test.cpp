// The conventions every program of the suite keeps: --help and --version on stdout with
// status 0, bad use on stderr with status 1.
#include <gtest/gtest.h>

#include "platform/vlcd_process.h"

namespace pixelune {
namespace {

using namespace testing;

struct Result {
  int status = -1;
  std::string out, err;
};

Result RunProgram(const std::string& exe, std::vector<std::string> args) {
  VlcdTempDir tmp;
  const std::string out = tmp.str() + "out", err = tmp.str() + "err";
  args.insert(args.begin(), exe);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  // No display: --help and --version must not need one.
  std::string noDisplay = "QT_QPA_PLATFORM=none";
  std::vector<char*> env = {noDisplay.data(), nullptr};
  Result r;
  if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), env.data()) == 0) {
    for (int waited = 0; waited < 10000; waited += 5) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        pid = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  r.out = Slurp(out);
  r.err = Slurp(err);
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
