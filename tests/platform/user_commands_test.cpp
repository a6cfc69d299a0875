// The user's command variables through the real shell: what each command shows, and every
// way a command can misbehave, each ending with nothing of it left running.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "fakes/fakes.h"
#include "helpers/temp_dir.h"
#include "linux_clock.h"
#include "linux_command_runner.h"
#include "linux_file_system.h"
#include "platform/peer_program.h"
#include "sources/user_variables.h"

namespace pixelune {
namespace {

using testing::FakePrompts;
using testing::FakeRegional;
using testing::TempDir;

// Whether a process of group `group` is alive (a zombie is not: nothing reaps it here).
bool GroupAlive(int group) {
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = e.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(e.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int ppid = 0, pgrp = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d %d", &state, &ppid, &pgrp) != 3) continue;
    if (pgrp == group && state != 'Z' && state != 'X') return true;
  }
  return false;
}

struct Rig {
  LinuxClock clock;
  LinuxFileSystem fs{SettingsFolder{"/nonexistent/", true}};
  LinuxCommandRunner runner;
  FakePrompts prompts;
  FakeRegional regional;
  UserVariables vars{{.clock = &clock, .fs = &fs, .commands = &runner}, prompts, regional};

  // Runs the loop as a front end does, until `name` shows something else than its
  // placeholder, or 20 s have gone.
  std::string First(std::string_view name) {
    const std::int64_t end = clock.MonotonicNs() + 20'000'000'000;
    std::vector<DescriptorWait> waits;
    std::vector<pollfd> fds;
    for (;;) {
      vars.Pump();
      const std::string shown = vars.Shown(name).value_or("<none>");
      const std::int64_t now = clock.MonotonicNs();
      if (shown != "<placeholder>" || now > end) return shown;
      waits.clear();
      vars.Waits(waits);
      fds.clear();
      for (const auto& w : waits) fds.push_back({w.descriptor, POLLIN, 0});
      const std::int64_t due = std::min(vars.NextDueNs(), end) - now;
      ::poll(fds.data(), fds.size(),
             static_cast<int>(std::max<std::int64_t>(due, 0) / 1'000'000 + 1));
    }
  }
};

UserVariable Command(std::string command) {
  UserVariable v{.name = "c", .kind = "commande", .command = std::move(command)};
  v.timeoutS = 1;
  v.intervalS = 3600;
  v.placeholder = "<placeholder>";
  return v;
}

TEST(UserCommands, WhatEachCommandShows) {
  const struct {
    const char* command;
    int line, decimals;
    std::string want;
  } cases[] = {
      {"echo 21.456", 1, 1, "21,5"},
      {"printf 'a\\nb\\n'", 2, -1, "b"},
      {"printf 'caf\\303\\251 \\001x'", 1, -1, "caf\xE9  x"},  // UTF-8 taken, control blanked
      {"printf 'caf\\351'", 1, -1, "caf\xE9"},                 // not UTF-8: the bytes
      {"seq 1 3000000", 1, -1, "1"},                           // megabytes read and dropped
      {"head -c 10000 /dev/zero | tr '\\0' x", 1, -1, std::string(kMaxUserValueBytes, 'x')},
      {"echo 7; sleep 100 &", 1, -1, "7"},  // a child holding the pipe does not hold the value
      // Failures, each the mark.
      {"sleep 100", 1, -1, "?"},
      {"yes", 1, -1, "?"},                  // prints without end
      {"exec >&-; sleep 100", 1, -1, "?"},  // closes its output early, never ends
      {"exec >&-; exit 0", 1, -1, "?"},
      {"echo 5; exit 3", 1, -1, "?"},
      {"echo 5; echo oops >&2", 1, -1, "?"},
      {"kill -9 $$", 1, -1, "?"},
      {"echo one", 2, -1, "?"},
  };
  for (const auto& c : cases) {
    Rig r;
    UserVariable v = Command(c.command);
    v.line = c.line;
    v.decimals = c.decimals;
    r.vars.Set({v});
    EXPECT_EQ(r.First("c"), c.want) << c.command;
    EXPECT_EQ(r.prompts.messages.size(), c.want == "?" ? 1u : 0u) << c.command;
    r.vars.Set({});
    EXPECT_TRUE(testing::WaitFor([&] { return r.runner.Unreaped() == 0; })) << c.command;
  }
}

TEST(UserCommands, NothingOfACommandStaysRunning) {
  TempDir tmp;
  const std::string group = tmp.str() + "/group";
  // A child that holds the pipe, one that leaves it, a grandchild in the background: the
  // shell's end or its timeout ends them all.
  for (const std::string tail : {"echo done", "sleep 100"}) {
    Rig r;
    r.vars.Set(
        {Command("echo $$ > " + group + "; sleep 100 & (sleep 100 >/dev/null &) ; " + tail)});
    r.First("c");
    std::ifstream in(group);
    int pgid = 0;
    in >> pgid;
    ASSERT_GT(pgid, 0) << tail;
    EXPECT_TRUE(testing::WaitFor([&] { return !GroupAlive(pgid); })) << tail;
  }
}

TEST(UserCommands, TheCommandGetsBackTheSignalsTheProgramBlocksOrIgnores) {
  // pixelune-headless blocks its stop signals outside its wait and ignores SIGPIPE.
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGTERM);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &block, &old), 0);
  struct sigaction ignore {
  }, before{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &before);
  {
    Rig r;
    // The C library keeps two real-time signals of its own: only the ordinary ones count.
    r.vars.Set(
        {Command("b=$(grep SigBlk /proc/$$/status | cut -f2); "
                 "i=$(grep SigIgn /proc/$$/status | cut -f2); "
                 "echo $((0x$b & 0x7fffffff)) $((0x$i & 0x7fffffff))")});
    EXPECT_EQ(r.First("c"), "0 0");
    // A shell that ends by a signal is a failure that names it.
    r.vars.Set({Command("kill -TERM $$; echo survived")});
    EXPECT_EQ(r.First("c"), "?");
    ASSERT_EQ(r.prompts.messages.size(), 1u);
    EXPECT_NE(r.prompts.messages[0].text.find("signal 15"), std::string::npos)
        << r.prompts.messages[0].text;
  }
  ::sigaction(SIGPIPE, &before, nullptr);
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

TEST(UserCommands, TheVariablesFileIsRefusedWhenOthersMayChangeIt) {
  TempDir tmp;
  LinuxClock clock;
  LinuxFileSystem fs{SettingsFolder{tmp.Folder(), true}};
  LinuxCommandRunner runner;
  FakePrompts prompts;
  FakeRegional regional;
  UserVariables vars{{.clock = &clock, .fs = &fs, .commands = &runner}, prompts, regional};
  const std::string path = tmp.Folder() + kUserVariablesFileName;
  tmp.Write(kUserVariablesFileName, "[a]\r\ntype=commande\r\ncommande=echo 1\r\n");
  for (const mode_t mode : {0620, 0602, 0666}) {
    ::chmod(path.c_str(), mode);
    EXPECT_FALSE(vars.Load()) << mode;
    ASSERT_FALSE(prompts.messages.empty());
    EXPECT_NE(prompts.messages.back().text.find("chmod go-w " + path), std::string::npos)
        << prompts.messages.back().text;
  }
  ::chmod(path.c_str(), 0644);
  EXPECT_TRUE(vars.Load());
  EXPECT_EQ(vars.Definitions().size(), 1u);
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
  EXPECT_FALSE(vars.Load());
  EXPECT_NE(prompts.messages.back().text.find("n'est pas un fichier ordinaire"), std::string::npos);
  // The dialog's save writes it so that it is read again.
  std::filesystem::remove(path);
  EXPECT_EQ(vars.Save(vars.Definitions()), "");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 022, 0u);
  EXPECT_TRUE(vars.Load());
}

}  // namespace
}  // namespace pixelune
