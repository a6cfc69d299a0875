#pragma once
// pixelune-vlcd as a separate process for the tests that drive it: its output in files,
// ended by its pid.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace pixelune::testing {

namespace vlcdfs = std::filesystem;

// From the build, not from __FILE__: a compiler cache with a base folder makes that relative.
inline const vlcdfs::path kTestData = PIXELUNE_TEST_DATA;

struct VlcdTempDir {
  vlcdfs::path path;
  VlcdTempDir() {
    char pattern[] = "/tmp/pixelune-vlcd-XXXXXX";
    path = ::mkdtemp(pattern);
  }
  ~VlcdTempDir() { vlcdfs::remove_all(path); }
  std::string str() const { return path.string() + "/"; }
};

inline std::string Slurp(const vlcdfs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000) {
  for (int waited = 0; waited < timeoutMs; waited += 5) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

class Vlcd {
 public:
  Vlcd(const vlcdfs::path& dir, std::vector<std::string> args)
      : out_(dir / "out"), err_(dir / "err") {
    args.insert(args.begin(), PIXELUNE_VLCD);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, PIXELUNE_VLCD, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Vlcd() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Vlcd(const Vlcd&) = delete;
  Vlcd& operator=(const Vlcd&) = delete;

  // Exit status, or -1 when it did not end normally within the time.
  int Wait(int timeoutMs = 5000) {
    for (int waited = 0; pid_ > 0 && waited < timeoutMs; waited += 5) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
  }
  void Signal(int sig) { ::kill(pid_, sig); }
  std::string Out() const { return Slurp(out_); }
  std::string Err() const { return Slurp(err_); }

 private:
  pid_t pid_ = -1;
  vlcdfs::path out_, err_;
};

}  // namespace pixelune::testing
