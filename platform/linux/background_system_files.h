#pragma once
// Kernel files whose read can take long (a drivetemp sensor asks the disk itself, hundreds of
// milliseconds), read on a thread of their own: a read answers at once with the text last
// read and asks for a fresh one.
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/system_files.h"

namespace pixelune {

class BackgroundSystemFiles : public SystemFiles {
 public:
  // `files` answers on the worker; it outlives this object.
  explicit BackgroundSystemFiles(SystemFiles& files);
  ~BackgroundSystemFiles() override;
  BackgroundSystemFiles(const BackgroundSystemFiles&) = delete;
  BackgroundSystemFiles& operator=(const BackgroundSystemFiles&) = delete;

  // The text the worker last read at `path`, nullopt before its first read or when that read
  // failed; asks for the next read.
  std::optional<std::string> Read(std::string_view path) override;
  // Listing a folder is quick: done here and now.
  std::vector<std::string> List(std::string_view path) override { return files_.List(path); }

  // Whether the worker has nothing left to read (for the tests).
  bool Idle();

 private:
  void Run();

  SystemFiles& files_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::set<std::string> wanted_;  // once each, however often asked meanwhile
  std::map<std::string, std::optional<std::string>> last_;
  bool busy_ = false;
  bool stop_ = false;
  std::thread worker_;  // last: started once the rest is built
};

}  // namespace pixelune
