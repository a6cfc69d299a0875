#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io_result.h"

namespace pixelune {

// The files read whole (settings, port list, profiles, SETI state) hold a few hundred bytes;
// a bigger one is not what it should be, and reading it would hold the UI.
inline constexpr std::size_t kMaxTextFileBytes = 1 << 20;

// What tells one version of a file from the next: a file rewritten in place changes its size
// or its modification time, one renamed over it its inode.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileStamp&) const = default;
};

// Who may change a file: what a file that can run commands or holds a password is checked for.
struct FileOwnership {
  bool regular = false;         // a regular file, a link being followed
  bool ownerTrusted = false;    // owned by the user running the program, or by root
  bool othersMayWrite = false;  // its group or others may write it
};

struct DirEntry {
  std::string name;
  bool isDirectory = false;
};

// Paths are native ("/" separated; on Windows "\" or "/") and passed through unchanged.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // The folder of "param.ini", "_port.ini" and the com<n> and parport-<hex> links, ending
  // with "/": beside the executable or the user's configuration folder, as
  // ChooseSettingsFolder (app/settings_folder.h) decided when the program started.
  virtual std::string SettingsDir() = 0;
  // True when that folder is the executable's own (portable use).
  virtual bool PortableSettings() = 0;
  // The executable's own folder, ending with a separator, where the system keeps what is
  // installed with the program (on Windows its "_port.ini"); empty where nothing is kept there.
  virtual std::string ProgramDir() { return {}; }
  // Whole file as bytes; nullopt when it cannot be read or holds more than maxBytes (then
  // no more than maxBytes + 1 bytes of it are read).
  virtual std::optional<std::string> ReadFile(const std::string& path, std::size_t maxBytes) = 0;
  // Why ReadFile(path, maxBytes) fails now, in the user's words (core text); empty when it
  // would not, or when no reason can be told.
  virtual std::string ReadFailure(const std::string& /*path*/, std::size_t /*maxBytes*/) {
    return {};
  }
  // The last `count` bytes (fewer when the file is shorter); nullopt when unreadable.
  virtual std::optional<std::string> ReadTail(const std::string& path, std::size_t count) = 0;
  // Hands the regular file's bytes over in order, a piece at a time, until `take` returns
  // false or the file ends; nothing is kept. The stamp of the file read, nullopt when it
  // cannot be read.
  virtual std::optional<FileStamp> ReadPieces(
      const std::string& path, const std::function<bool(std::string_view piece)>& take) {
    const auto text = ReadFile(path, static_cast<std::size_t>(-1) - 1);
    if (!text) return std::nullopt;
    take(*text);
    return FileStamp{text->size(), 0, 0};
  }
  // The stamp of the regular file at path, nullopt when there is none or it cannot be told
  // (then anything read from it must be read again).
  virtual std::optional<FileStamp> Stamp(const std::string& /*path*/) { return std::nullopt; }
  // Who may change the file at path; nullopt when nothing is there. A platform without
  // owners trusts any regular file.
  virtual std::optional<FileOwnership> Ownership(const std::string& path) {
    if (!EntryExists(path)) return std::nullopt;
    return FileOwnership{IsFile(path), true, false};
  }
  // Replaces the file atomically: the old content or the new one, never a mix. Moved with
  // every byte, or Failed with the reason.
  virtual IoResult WriteFileAtomic(const std::string& path, const std::string& bytes) = 0;
  // Writes in place (create or truncate); for files the user names.
  virtual IoResult WriteFile(const std::string& path, const std::string& bytes) = 0;
  virtual bool IsFile(const std::string& path) = 0;
  // Whether anything stands at path, a link included even when it leads nowhere.
  virtual bool EntryExists(const std::string& path) = 0;
  // Entries of a folder, without "." and ".."; empty when it cannot be listed.
  virtual std::vector<DirEntry> List(const std::string& dir) = 0;
  // The same entries handed one by one, for a folder too large to copy every name of on each
  // refresh; the name is valid during the call only.
  virtual void ForEachEntry(const std::string& dir,
                            const std::function<void(std::string_view name, bool isDirectory)>& f) {
    for (const DirEntry& e : List(dir)) f(e.name, e.isDirectory);
  }
};

}  // namespace pixelune
