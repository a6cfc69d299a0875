#include "linux_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "regular_file.h"
#include "shell/settings.h"
#include "system_error.h"

namespace pixelune {
namespace {

std::string ErrnoText() {
  return SystemErrorReason(errno);
}

// A whole write's result from the reason it failed, if it did.
IoResult WholeWrite(std::string why, std::size_t size) {
  return why.empty() ? IoResult::Moved(size) : IoResult::Failed(std::move(why));
}

// Writes all bytes to fd; returns an empty text or the reason.
std::string WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrnoText();
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

FileStamp StampOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
          static_cast<std::uint64_t>(st.st_ino)};
}

std::string DirOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// Makes each missing level of dir, private to the user; the reason when one cannot be made.
std::string MakeFolders(const std::string& dir) {
  for (std::size_t from = 1; from < dir.size();) {
    std::size_t slash = dir.find('/', from);
    if (slash == std::string::npos) slash = dir.size();
    const std::string level = dir.substr(0, slash);
    if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return ErrnoText();
    from = slash + 1;
  }
  return {};
}

}  // namespace

std::string RunningExecutableDir() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "./";
  std::string path(buf, static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/') + 1);
}

FolderFacts ReadFolderFacts(const std::string& exeDir) {
  FolderFacts facts;
  facts.exeDir = exeDir;
  struct stat st {};
  const std::string settings = exeDir + kSettingsFileName;
  facts.exeDirHoldsSettings = ::stat(settings.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  facts.exeDirWritable = ::access(exeDir.c_str(), W_OK | X_OK) == 0;
#if defined(PIXELUNE_BUILD_TOOLS_DIR) && defined(PIXELUNE_BUILD_WINDOW_DIR)
  facts.buildToolsDir = PIXELUNE_BUILD_TOOLS_DIR;
  facts.buildWindowDir = PIXELUNE_BUILD_WINDOW_DIR;
#endif
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME")) facts.xdgConfigHome = xdg;
  if (const char* home = std::getenv("HOME"); home && *home) {
    facts.home = home;
  } else {
    // A service started without HOME still has a home in the password database.
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found &&
        found->pw_dir)
      facts.home = found->pw_dir;
  }
  return facts;
}

SettingsFolder RunningSettingsFolder(const std::string& exeDir) {
  SettingsFolder folder =
      ChooseSettingsFolder(ReadFolderFacts(exeDir.empty() ? RunningExecutableDir() : exeDir));
  if (!folder.portable) {
    // Each missing level, ~/.config included, is made private; an existing one is left as is.
    std::string path;
    for (std::size_t from = 1; from < folder.dir.size();) {
      const std::size_t slash = folder.dir.find('/', from);
      if (slash == std::string::npos) break;
      path = folder.dir.substr(0, slash);
      ::mkdir(path.c_str(), 0700);
      from = slash + 1;
    }
  }
  return folder;
}

LinuxFileSystem::LinuxFileSystem(std::string exeDir) : folder_(RunningSettingsFolder(exeDir)) {}

std::string LinuxFileSystem::ReadFailure(const std::string& path, std::size_t maxBytes) {
  struct stat st {};
  const int fd = OpenRegularFile(path, st);
  if (fd < 0) return errno == EINVAL ? "ce n'est pas un fichier ordinaire" : ErrnoText();
  ::close(fd);
  if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) return "fichier trop grand";
  return {};
}

std::optional<std::string> LinuxFileSystem::ReadFile(const std::string& path,
                                                     std::size_t maxBytes) {
  // Only a regular file is opened: a FIFO picked by mistake would hold the UI.
  struct stat st {};
  const int fd = OpenRegularFile(path, st);
  if (fd < 0) return std::nullopt;
  if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return std::nullopt;
  }
  // The size can grow while the file is read: one byte past the limit is enough to know.
  std::string out;
  char buf[65536];
  for (;;) {
    const std::size_t want = std::min(sizeof buf, maxBytes + 1 - out.size());
    const ssize_t n = ::read(fd, buf, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    if (out.size() > maxBytes) {
      ::close(fd);
      return std::nullopt;
    }
  }
  ::close(fd);
  return out;
}

std::optional<std::string> LinuxFileSystem::ReadTail(const std::string& path, std::size_t count) {
  struct stat st {};
  const int fd = OpenRegularFile(path, st);
  if (fd < 0) return std::nullopt;
  const auto size = static_cast<std::size_t>(st.st_size);
  const std::size_t want = count < size ? count : size;
  std::string out(want, '\0');
  std::size_t done = 0;
  while (done < want) {
    const ssize_t n =
        ::pread(fd, out.data() + done, want - done, static_cast<off_t>(size - want + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return std::nullopt;
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return out;
}

std::optional<FileStamp> LinuxFileSystem::ReadPieces(
    const std::string& path, const std::function<bool(std::string_view)>& take) {
  struct stat st {};
  const int fd = OpenRegularFile(path, st);
  if (fd < 0) return std::nullopt;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0 || !take(std::string_view(buf, static_cast<std::size_t>(n)))) break;
  }
  ::close(fd);
  return StampOf(st);
}

std::optional<FileStamp> LinuxFileSystem::Stamp(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return StampOf(st);
}

std::optional<FileOwnership> LinuxFileSystem::Ownership(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileOwnership{.regular = S_ISREG(st.st_mode),
                       .ownerTrusted = st.st_uid == ::geteuid() || st.st_uid == 0,
                       .othersMayWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0};
}

IoResult LinuxFileSystem::WriteFileAtomic(const std::string& path, const std::string& bytes) {
  return WholeWrite(AtomicWrite(path, bytes), bytes.size());
}

IoResult LinuxFileSystem::WriteFile(const std::string& path, const std::string& bytes) {
  return WholeWrite(InPlaceWrite(path, bytes), bytes.size());
}

std::string LinuxFileSystem::AtomicWrite(const std::string& path, const std::string& bytes) {
  // The new content goes whole, flushed, into a file without a name; only then is it linked
  // in beside the target and renamed over it. A crash or a full disk leaves the old file or
  // the new one, never a truncated one, and a kill leaves no temporary file but, between the
  // link and the rename, the one fixed name that the next save replaces.
  const std::string temp = path + ".new";
  const std::string dir = DirOf(path);
  int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  // The settings folder not there (a configuration folder that could not be made at the
  // start) is made now; if it cannot be, the reason is why, not its absence.
  if (fd < 0 && errno == ENOENT && dir == folder_.dir) {
    if (std::string why = MakeFolders(dir); !why.empty()) return why;
    fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  }
  const bool unnamed = fd >= 0;
  if (!unnamed) {  // a file system without unnamed files
    ::unlink(temp.c_str());
    fd = ::open(temp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
  }
  if (fd < 0) return ErrnoText();
  std::string error = WriteAll(fd, bytes);
  if (error.empty() && ::fsync(fd) != 0) error = ErrnoText();
  struct stat old {};
  if (error.empty() && ::stat(path.c_str(), &old) == 0)
    ::fchmod(fd, old.st_mode & 07777);
  else if (error.empty())
    ::fchmod(fd, 0644);
  if (error.empty() && unnamed) {
    ::unlink(temp.c_str());
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0)
      error = ErrnoText();
  }
  if (::close(fd) != 0 && error.empty()) error = ErrnoText();
  if (error.empty() && ::rename(temp.c_str(), path.c_str()) != 0) error = ErrnoText();
  if (!error.empty()) {
    ::unlink(temp.c_str());
    return error;
  }
  // Make the rename itself durable.
  const int dfd = ::open(DirOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return {};
}

std::string LinuxFileSystem::InPlaceWrite(const std::string& path, const std::string& bytes) {
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
  if (fd < 0) return ErrnoText();
  std::string error = WriteAll(fd, bytes);
  if (::close(fd) != 0 && error.empty()) error = ErrnoText();
  return error;
}

bool LinuxFileSystem::IsFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool LinuxFileSystem::EntryExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::vector<DirEntry> LinuxFileSystem::List(const std::string& dir) {
  std::vector<DirEntry> entries;
  ForEachEntry(dir, [&entries](std::string_view name, bool isDir) {
    entries.push_back({std::string(name), isDir});
  });
  return entries;
}

void LinuxFileSystem::ForEachEntry(const std::string& dir,
                                   const std::function<void(std::string_view, bool)>& f) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return;
  const std::string prefix = dir.empty() ? std::string("./") : dir + (dir.back() == '/' ? "" : "/");
  // The entry's type comes with the listing on most file systems; a stat per entry would
  // cost far more than the listing itself in a folder of thousands of files. Only an unknown
  // type, or a link (whose target decides), is looked up.
  while (const dirent* e = ::readdir(d)) {
    const char* name = e->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    bool isDir = e->d_type == DT_DIR;
    if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      struct stat st {};
      isDir = ::stat((prefix + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    f(name, isDir);
  }
  ::closedir(d);
}

}  // namespace pixelune
