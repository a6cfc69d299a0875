#pragma once
// Files through the wide Win32 calls, paths in UTF-8. Only a file on a disk is read: a name
// such as COM1, NUL or a pipe picked by mistake would wait on a device or a writer.
#include <string>

#include "platform/file_system.h"
#include "shell/settings_folder.h"

namespace pixelune {

class WindowsFileSystem : public FileSystem {
 public:
  // exeDir overrides the executable's folder (tests); it must end with a separator.
  explicit WindowsFileSystem(std::string exeDir = {});
  explicit WindowsFileSystem(SettingsFolder folder) : folder_(std::move(folder)) {}
  std::string SettingsDir() override { return folder_.dir; }
  bool PortableSettings() override { return folder_.portable; }
  // Where the installer puts "_port.ini" for every user.
  std::string ProgramDir() override { return programDir_; }
  std::optional<std::string> ReadFile(const std::string& path, std::size_t maxBytes) override;
  std::string ReadFailure(const std::string& path, std::size_t maxBytes) override;
  std::optional<std::string> ReadTail(const std::string& path, std::size_t count) override;
  std::optional<FileStamp> ReadPieces(const std::string& path,
                                      const std::function<bool(std::string_view)>& take) override;
  std::optional<FileStamp> Stamp(const std::string& path) override;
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
  std::string programDir_;
};

// Whether the path's last part is one of the names Windows keeps for its devices in every
// folder (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, with any extension): opening it
// opens the device.
bool IsReservedDeviceName(const std::string& path);

// The folder of the running program, ending with "\".
std::string RunningExecutableDir();

// The facts the folder rule needs, read from the system for a program in exeDir.
FolderFacts ReadFolderFacts(const std::string& exeDir);

// The settings folder of a program in exeDir (default: this one); a folder under the user's
// application data is created on first use.
SettingsFolder RunningSettingsFolder(const std::string& exeDir = {});

}  // namespace pixelune
