#pragma once
// Commands run by the system's shell for the user's variables, watched by the loop: nothing
// here blocks, a run tells the descriptors to wait on and is read when they are ready.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pixelune {

// What a command may print that is kept; the rest is read and dropped, so that a command
// printing megabytes neither fills a pipe it would wait on nor the memory.
inline constexpr std::size_t kMaxCommandOutputBytes = 4096;

struct CommandResult {
  std::string out;    // the first kMaxCommandOutputBytes of its standard output
  std::string err;    // the first kMaxCommandOutputBytes of its standard error
  int exitCode = -1;  // -1 when it did not exit by itself (a signal ended it)
  int signal = 0;     // the signal that ended the shell, 0 when it exited
};

// One run: its shell in a process group of its own.
class CommandRun {
 public:
  // A run still going is ended with every process of its group.
  virtual ~CommandRun() = default;
  // The descriptors to wait on for reading until the next Pump; none once it has ended.
  virtual void Waits(std::vector<int>& out) const = 0;
  // How soon to Pump again though no descriptor is ready (no descriptor can tell the shell's
  // end, or its output is to be read from then on); -1: not before one is.
  virtual std::int64_t PollAfterNs() const { return -1; }
  // Reads what is ready and notices the end, without blocking; true once the run is over.
  // When the shell has ended, what its children left running is ended too.
  virtual bool Pump() = 0;
  // Ends the run now, with its whole group (its timeout); Pump then tells it over.
  virtual void Kill() = 0;
  // Valid once Pump returned true.
  virtual const CommandResult& Result() const = 0;
};

class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  // Starts `/bin/sh -c command` (the command in the system's encoding), its input empty.
  // Null with the reason in `why`, in French, when it cannot start.
  virtual std::unique_ptr<CommandRun> Start(const std::string& command, std::string& why) = 0;
};

}  // namespace pixelune
