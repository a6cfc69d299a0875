#pragma once
// The suite's one temporary folder: private to this user (mkdtemp makes it 0700), removed
// with everything in it when the test is done. Its name is short, since socket paths inside
// it have a length limit.
#include <stdlib.h>
#ifdef _WIN32
#include <process.h>
#endif

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace pixelune::testkit {

class TempDir {
 public:
  // `parent` is where the folder is made, /tmp unless a test needs another file system.
#ifdef _WIN32
  // Windows has no mkdtemp: a name of this process's own in the user's temporary folder,
  // which only its owner may read.
  TempDir() {
    static std::atomic<int> serial{0};
    std::error_code ec;
    const auto parent = std::filesystem::temp_directory_path(ec);
    for (int tries = 0; tries < 100 && path.empty(); ++tries) {
      const auto candidate =
          parent / ("pxt-" + std::to_string(::_getpid()) + "-" + std::to_string(serial++));
      if (std::filesystem::create_directory(candidate, ec)) path = candidate;
    }
  }
#else
  explicit TempDir(const std::string& parent = "/tmp") {
    std::string pattern = parent + "/pxt-XXXXXX";
    if (::mkdtemp(pattern.data())) path = pattern;
  }
#endif
  ~TempDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  bool Made() const {
    return !path.empty();
  }
  // The folder's path without a final "/".
  std::string str() const {
    return path.string();
  }
  // The folder as the program's folder settings keep one: with a final "/".
  std::string Folder() const {
    return path.string() + "/";
  }
  std::filesystem::path operator/(const std::string& name) const {
    return path / name;
  }
  // Writes `bytes` as the file `rel`, making the folders on its way.
  void Write(const std::string& rel, const std::string& bytes) const {
    std::filesystem::create_directories((path / rel).parent_path());
    std::ofstream(path / rel, std::ios::binary) << bytes;
  }

  std::filesystem::path path;
};

}  // namespace pixelune::testkit
