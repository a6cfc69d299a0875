#pragma once
#include "platform/file_system.h"
#include "shell/settings_folder.h"

namespace pixelune {

class LinuxFileSystem : public FileSystem {
 public:
  // exeDir overrides the executable's folder (tests); it must end with "/". The settings
  // folder is chosen from it once, here.
  explicit LinuxFileSystem(std::string exeDir = {});
  // A settings folder decided elsewhere (tests).
  explicit LinuxFileSystem(SettingsFolder folder) : folder_(std::move(folder)) {}
  std::string SettingsDir() override { return folder_.dir; }
  bool PortableSettings() override { return folder_.portable; }
  const SettingsFolder& Folder() const { return folder_; }
  std::optional<std::string> ReadFile(const std::string& path, std::size_t maxBytes) override;
  std::string ReadFailure(const std::string& path, std::size_t maxBytes) override;
  std::optional<std::string> ReadTail(const std::string& path, std::size_t count) override;
  std::optional<FileStamp> ReadPieces(const std::string& path,
                                      const std::function<bool(std::string_view)>& take) override;
  std::optional<FileStamp> Stamp(const std::string& path) override;
  std::optional<FileOwnership> Ownership(const std::string& path) override;
  IoResult WriteFileAtomic(const std::string& path, const std::string& bytes) override;
  IoResult WriteFile(const std::string& path, const std::string& bytes) override;
  bool IsFile(const std::string& path) override;
  bool EntryExists(const std::string& path) override;
  std::vector<DirEntry> List(const std::string& dir) override;
  void ForEachEntry(const std::string& dir,
                    const std::function<void(std::string_view, bool)>& f) override;

 private:
  // The two writes' work: empty once done, else the reason.
  std::string AtomicWrite(const std::string& path, const std::string& bytes);
  std::string InPlaceWrite(const std::string& path, const std::string& bytes);

  SettingsFolder folder_;
};

// The folder of the running binary, ending with "/".
std::string RunningExecutableDir();

// The facts the folder rule needs, read from the system for an executable in exeDir.
FolderFacts ReadFolderFacts(const std::string& exeDir);

// The settings folder of a program in exeDir (default: this one). A configuration folder is
// created on first use, readable by its owner only.
SettingsFolder RunningSettingsFolder(const std::string& exeDir = {});

}  // namespace pixelune
