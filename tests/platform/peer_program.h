#pragma once
// The suite's one owner of the processes a test runs beside it: a program it starts
// (`PeerProgram` with its output in files, `Spawned` with its standard input and output on
// pipes) or a piece of the test forked off (`ChildProcess`). Each is killed and reaped by its
// pid when the test is done with it. On Windows (the tests under wine) it is `WindowsPeer`, a
// program started with its output in a file, ended by its process handle.
#ifdef _WIN32
#include "win_api.h"
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace pixelune::testkit {

inline std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Polls until done() holds or the time is up.
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000) {
  for (int waited = 0; waited < timeoutMs; waited += 5) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

#ifndef _WIN32
// Exit status of pid, or -1 when it did not end normally within the time. A reaped pid is
// set to -1.
inline int WaitForExit(pid_t& pid, int timeoutMs) {
  for (int waited = 0; pid > 0 && waited <= timeoutMs; waited += 5) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return -1;
}

// A pid this test owns: ended with SIGKILL and reaped at the latest when the owner goes.
class OwnedProcess {
 public:
  OwnedProcess() = default;
  ~OwnedProcess() { Kill(); }
  OwnedProcess(const OwnedProcess&) = delete;
  OwnedProcess& operator=(const OwnedProcess&) = delete;

  pid_t Pid() const { return pid_; }
  bool Running() const { return pid_ > 0; }
  void Signal(int sig) const {
    if (pid_ > 0) ::kill(pid_, sig);
  }
  // Returns once the process is really stopped, so it cannot do anything more.
  void Stop() const {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGSTOP);
    int status = 0;
    ::waitpid(pid_, &status, WUNTRACED);
  }
  // Exit status, or -1 when it did not end normally within the time.
  int Wait(int timeoutMs = 5000) { return WaitForExit(pid_, timeoutMs); }
  // The raw wait status of the killed process, or -1 when none was running.
  int Kill() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 protected:
  pid_t pid_ = -1;
};

class PeerProgram : public OwnedProcess {
 public:
  // `env` replaces the environment when given; otherwise the child inherits this one.
  PeerProgram(const std::string& program, std::vector<std::string> args, std::filesystem::path out,
              std::filesystem::path err, const std::vector<std::string>* env = nullptr)
      : out_(std::move(out)), err_(std::move(err)) {
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envCopy = env ? *env : std::vector<std::string>{};
    std::vector<char*> envp;
    for (auto& e : envCopy) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(),
                    env ? envp.data() : environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }

  std::string Out() const { return Slurp(out_); }
  std::string Err() const { return Slurp(err_); }

 private:
  std::filesystem::path out_, err_;
};

// A program with its standard input and output on pipes, found on PATH.
class Spawned : public OwnedProcess {
 public:
  // `env` entries replace or add to this process's environment.
  Spawned(std::vector<std::string> args, const std::map<std::string, std::string>& env,
          const std::string& errFile = "/dev/null") {
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) {
      const std::string s = *e;
      if (env.count(s.substr(0, s.find('='))) == 0) envStrings.push_back(s);
    }
    for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    in_ = in[1];
    out_ = out[0];
  }
  ~Spawned() {
    Kill();
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
  }
  Spawned(const Spawned&) = delete;
  Spawned& operator=(const Spawned&) = delete;

  // One line of standard output, or "" when none comes in time.
  std::string ReadLine(int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            end - std::chrono::steady_clock::now())
                            .count();
      pollfd p{out_, POLLIN, 0};
      if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) return {};
      char buf[512];
      const ssize_t n = ::read(out_, buf, sizeof buf);
      if (n <= 0) return {};
      buffer_.append(buf, static_cast<std::size_t>(n));
    }
  }
  // Sends one line, and with `ack` waits for the program's "ok".
  bool Send(const std::string& line, bool ack = true) {
    const std::string text = line + "\n";
    if (::write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return false;
    return !ack || ReadLine() == "ok";
  }
  // The read end of its standard output, for a test that reads it byte by byte.
  int OutFd() const { return out_; }

 private:
  int in_ = -1, out_ = -1;
  std::string buffer_;
};

// Runs `body` in a forked child; the parent gets on once the child calls the `ready`
// callback it is given. The child may call it again for later steps, which WaitReady()
// waits for. Killed and reaped on destruction.
class ChildProcess : public OwnedProcess {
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
    sync_ = sync[0];
    ready_ = pid_ > 0 && WaitReady();
  }
  ~ChildProcess() {
    if (sync_ >= 0) ::close(sync_);
  }

  bool Ready() const { return ready_; }
  // Waits, within timeoutMs, for the child's next call of `ready`.
  bool WaitReady(int timeoutMs = 10'000) {
    pollfd p{sync_, POLLIN, 0};
    char c = 0;
    return sync_ >= 0 && ::poll(&p, 1, timeoutMs) == 1 && ::read(sync_, &c, 1) == 1;
  }

 private:
  bool ready_ = false;
  int sync_ = -1;
};

// Runs a piece of a test in a forked child, for steps that change the process for good (its
// mount or network namespace), and hands back the report the child wrote. By convention a
// report "skip: why" means the machine cannot run the case.
inline std::string ReportFromChild(const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return "skip: no pipe";
  ChildProcess child([&](const std::function<void()>&) {
    ::close(fds[0]);
    const std::string report = body();
    const ssize_t written = ::write(fds[1], report.data(), report.size());
    ::_exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
  });
  ::close(fds[1]);
  if (!child.Running()) {
    ::close(fds[0]);
    return "skip: no fork";
  }
  std::string report;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
    report.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  child.Wait();
  return report;
}

#else

// A program of the tests' own started beside the test, its standard output and error in
// `output`; killed and waited for at the latest when the owner goes.
class WindowsPeer {
 public:
  WindowsPeer() = default;
  ~WindowsPeer() { Kill(); }
  WindowsPeer(const WindowsPeer&) = delete;
  WindowsPeer& operator=(const WindowsPeer&) = delete;

  // Starts `program` with `args` (each quoted); false when it could not be started.
  bool Start(const std::filesystem::path& program, const std::vector<std::wstring>& args,
             const std::filesystem::path& output) {
    Kill();
    std::wstring line = L"\"" + program.wstring() + L"\"";
    for (const std::wstring& a : args) line += L" \"" + a + L"\"";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out =
        ::CreateFileW(output.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return false;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = out;
    PROCESS_INFORMATION info{};
    const bool started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                                          CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info);
    ::CloseHandle(out);
    if (!started) return false;
    ::CloseHandle(info.hThread);
    process_ = info.hProcess;
    pid_ = info.dwProcessId;
    output_ = output;
    return true;
  }
  // Waits until the output holds `text`, or the program ended, or the time is up.
  bool WaitForOutput(const std::string& text, int timeoutMs = 10000) const {
    return WaitFor([&] { return Slurp(output_).find(text) != std::string::npos; }, timeoutMs);
  }
  std::string Output() const { return Slurp(output_); }
  DWORD Pid() const { return pid_; }
  bool Running() const { return process_ && ::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }
  // Exit code, or -1 when it did not end within the time.
  int Wait(int timeoutMs = 10000) {
    if (!process_ ||
        ::WaitForSingleObject(process_, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0)
      return -1;
    DWORD code = 0;
    ::GetExitCodeProcess(process_, &code);
    Release();
    return static_cast<int>(code);
  }
  void Kill() {
    if (!process_) return;
    ::TerminateProcess(process_, 137);
    ::WaitForSingleObject(process_, 10000);
    Release();
  }

 private:
  void Release() {
    ::CloseHandle(process_);
    process_ = nullptr;
    pid_ = 0;
  }
  HANDLE process_ = nullptr;
  DWORD pid_ = 0;
  std::filesystem::path output_;
};

#endif

}  // namespace pixelune::testkit
