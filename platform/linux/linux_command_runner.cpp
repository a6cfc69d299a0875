#include "linux_command_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "common/cp1252.h"
#include "system_error.h"

extern char** environ;

namespace pixelune {

// Shells that were killed while the kernel still held them: waited for without blocking.
struct LinuxCommandRunner::Reaper {
  std::mutex mutex;
  std::vector<pid_t> pids;

  void Add(pid_t pid) {
    std::lock_guard lock(mutex);
    pids.push_back(pid);
  }
  std::size_t Reap() {
    std::lock_guard lock(mutex);
    std::erase_if(pids, [](pid_t pid) {
      int status = 0;
      const pid_t got = ::waitpid(pid, &status, WNOHANG);
      return got == pid || (got < 0 && errno == ECHILD);
    });
    return pids.size();
  }
};

namespace {

// Without a pidfd (an old kernel, an emulator), the shell's end is looked for this often.
constexpr std::int64_t kExitPollNs = 20'000'000;
// With one, a run is first waited on for its end alone: most commands end within a few
// milliseconds, their output waiting in the pipes, so a run costs the loop one wake-up
// instead of one per write and per closed pipe. One still going after this is read as it
// writes, so that a command printing more than a pipe holds is not held up for long.
constexpr std::int64_t kQuietNs = 50'000'000;

std::int64_t MonotonicNs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}
// A run that prints without end is read this much per Pump at most, so the loop goes on.
constexpr int kReadsPerPump = 16;

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

class LinuxCommandRun : public CommandRun {
 public:
  LinuxCommandRun(pid_t pid, int out, int err, std::shared_ptr<LinuxCommandRunner::Reaper> reaper)
      : pid_(pid), reaper_(std::move(reaper)) {
    pipes_[0] = out;
    pipes_[1] = err;
    pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    quietUntilNs_ = pidfd_ >= 0 ? MonotonicNs() + kQuietNs : 0;
  }
  ~LinuxCommandRun() override {
    if (!over_) Kill();
    CloseFd(pidfd_);
  }
  LinuxCommandRun(const LinuxCommandRun&) = delete;
  LinuxCommandRun& operator=(const LinuxCommandRun&) = delete;

  void Waits(std::vector<int>& out) const override {
    if (over_) return;
    if (quietUntilNs_ == 0)
      for (int fd : pipes_)
        if (fd >= 0) out.push_back(fd);
    if (pidfd_ >= 0) out.push_back(pidfd_);
  }

  std::int64_t PollAfterNs() const override {
    if (over_) return -1;
    if (quietUntilNs_ != 0) return std::max<std::int64_t>(quietUntilNs_ - MonotonicNs(), 0);
    return pidfd_ >= 0 ? -1 : kExitPollNs;
  }

  bool Pump() override {
    if (over_) return true;
    if (quietUntilNs_ != 0 && MonotonicNs() >= quietUntilNs_) quietUntilNs_ = 0;
    reaper_->Reap();
    ReadPipes();
    // Peeked, not reaped: the shell's pid names its group until it is reaped.
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
        info.si_pid != pid_)
      return false;
    ::kill(-pid_, SIGKILL);  // what it left running, which may hold the pipes
    ReadPipes();             // what the shell wrote before it ended is still in them
    int status = 0;
    if (::waitpid(pid_, &status, 0) == pid_) {
      if (WIFEXITED(status)) result_.exitCode = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) result_.signal = WTERMSIG(status);
    }
    End();
    return true;
  }

  void Kill() override {
    if (over_) return;
    ::kill(-pid_, SIGKILL);
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) reaper_->Add(pid_);
    result_.signal = SIGKILL;
    End();
  }

  const CommandResult& Result() const override { return result_; }

 private:
  void End() {
    over_ = true;
    for (int& fd : pipes_) CloseFd(fd);
    CloseFd(pidfd_);
  }

  void ReadPipes() {
    char buf[65536];
    for (int i = 0; i < 2; ++i) {
      std::string& kept = i == 0 ? result_.out : result_.err;
      for (int n = 0; pipes_[i] >= 0 && n < kReadsPerPump; ++n) {
        const ssize_t got = ::read(pipes_[i], buf, sizeof buf);
        if (got > 0) {
          const std::size_t room =
              kMaxCommandOutputBytes - std::min(kept.size(), kMaxCommandOutputBytes);
          kept.append(buf, std::min(room, static_cast<std::size_t>(got)));
          continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) CloseFd(pipes_[i]);
        break;
      }
    }
  }

  pid_t pid_;
  int pipes_[2] = {-1, -1};  // its output and its error output
  int pidfd_ = -1;
  std::int64_t quietUntilNs_ = 0;  // until then only the end is waited on; 0: the pipes too
  bool over_ = false;
  CommandResult result_;
  std::shared_ptr<LinuxCommandRunner::Reaper> reaper_;
};

}  // namespace

LinuxCommandRunner::LinuxCommandRunner() : reaper_(std::make_shared<Reaper>()) {}

LinuxCommandRunner::~LinuxCommandRunner() {
  reaper_->Reap();
}

std::size_t LinuxCommandRunner::Unreaped() {
  return reaper_->Reap();
}

std::unique_ptr<CommandRun> LinuxCommandRunner::Start(const std::string& command,
                                                      std::string& why) {
  reaper_->Reap();
  // Both ends close on exec; the child's copies are made by dup2, which clears that.
  int out[2] = {-1, -1}, err[2] = {-1, -1};
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    why = Utf8ToCp1252(SystemErrorText(errno));
    for (int* p : {out, err})
      for (int i = 0; i < 2; ++i) CloseFd(p[i]);
    return nullptr;
  }
  ::fcntl(out[0], F_SETFL, O_NONBLOCK);
  ::fcntl(err[0], F_SETFL, O_NONBLOCK);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 34)
  // Nothing else of this program's reaches the command, even a descriptor opened without
  // close-on-exec by a library.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A group of its own, so that a timeout ends everything it started; the signals the
  // programs block or ignore for themselves are given back to it.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::string shell = "/bin/sh", dashC = "-c", line = command;
  char* argv[] = {shell.data(), dashC.data(), line.data(), nullptr};
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, "/bin/sh", &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  CloseFd(out[1]);
  CloseFd(err[1]);
  if (rc != 0) {
    why = Utf8ToCp1252(SystemErrorText(rc));
    CloseFd(out[0]);
    CloseFd(err[0]);
    return nullptr;
  }
  return std::make_unique<LinuxCommandRun>(pid, out[0], err[0], reaper_);
}

}  // namespace pixelune
