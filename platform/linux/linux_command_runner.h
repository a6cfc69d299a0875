#pragma once
// Commands through posix_spawn: /bin/sh in a process group of its own, its input /dev/null,
// its two outputs on pipes the loop reads without blocking, its end told by a pidfd. The
// shell's end, or its timeout, ends the whole group, so nothing it started stays behind.
#include <sys/types.h>

#include <memory>
#include <vector>

#include "platform/command_runner.h"

namespace pixelune {

class LinuxCommandRunner : public CommandRunner {
 public:
  LinuxCommandRunner();
  ~LinuxCommandRunner() override;
  LinuxCommandRunner(const LinuxCommandRunner&) = delete;
  LinuxCommandRunner& operator=(const LinuxCommandRunner&) = delete;

  std::unique_ptr<CommandRun> Start(const std::string& command, std::string& why) override;

  // Shells killed but not yet gone (a process in the kernel's hands dies a little later);
  // reaped by the next Start or Pump. For the tests.
  std::size_t Unreaped();

  struct Reaper;

 private:
  std::shared_ptr<Reaper> reaper_;
};

}  // namespace pixelune
