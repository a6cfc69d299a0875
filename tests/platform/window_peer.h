#pragma once
// Peers for the window-message tests: a private folder per test and forked child processes
// that serve (or misbehave) on the other end, ended by their pid.
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/peer_program.h"

namespace pixelune::testing {

// A 0700 folder of this user, removed with the test.
struct PrivateTempDir {
  std::filesystem::path path;
  PrivateTempDir() {
    char tmpl[] = "/tmp/pxw-XXXXXX";  // short: socket paths have a length limit
    path = ::mkdtemp(tmpl);
  }
  ~PrivateTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string str() const { return path.string(); }
};

// Runs `body` in a forked child; the parent gets on once the child calls the `ready`
// callback it is given. Killed and reaped on destruction.
class ChildProcess {
 public:
  explicit ChildProcess(const std::function<void(const std::function<void()>& ready)>& body) {
    int sync[2];
    if (::pipe(sync) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(sync[0]);
      body([fd = sync[1]] {
        const char c = 1;
        [[maybe_unused]] auto n = ::write(fd, &c, 1);
      });
      ::_exit(0);
    }
    ::close(sync[1]);
    char c = 0;
    ready_ = pid_ > 0 && ::read(sync[0], &c, 1) == 1;
    ::close(sync[0]);
  }
  ~ChildProcess() { Kill(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Ready() const { return ready_; }
  pid_t Pid() const { return pid_; }
  void Signal(int sig) const {
    if (pid_ > 0) ::kill(pid_, sig);
  }
  // Returns once the child is really stopped, so it cannot answer anything more.
  void Stop() const {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGSTOP);
    int status = 0;
    ::waitpid(pid_, &status, WUNTRACED);
  }
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
};

// Keeps a child alive until it is killed.
[[noreturn]] inline void ServeForever() {
  for (;;) ::pause();
}

inline long long MillisSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               t0)
      .count();
}

}  // namespace pixelune::testing
