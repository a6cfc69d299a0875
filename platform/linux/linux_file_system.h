#pragma once
#include "platform/file_system.h"

namespace pixelune {

class LinuxFileSystem : public FileSystem {
 public:
  // exeDir overrides the executable's folder (tests); it must end with "/".
  explicit LinuxFileSystem(std::string exeDir = {});
  std::string ExecutableDir() override { return exeDir_; }
  std::optional<std::string> ReadFile(const std::string& path) override;
  std::optional<std::string> ReadTail(const std::string& path, std::size_t count) override;
  std::string WriteFileAtomic(const std::string& path, const std::string& bytes) override;
  std::string WriteFile(const std::string& path, const std::string& bytes) override;
  bool IsFile(const std::string& path) override;
  bool EntryExists(const std::string& path) override;
  std::vector<DirEntry> List(const std::string& dir) override;
  void ForEachEntry(const std::string& dir,
                    const std::function<void(std::string_view, bool)>& f) override;

 private:
  std::string exeDir_;
};

// The folder of the running binary, ending with "/".
std::string RunningExecutableDir();

}  // namespace pixelune
