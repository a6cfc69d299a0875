#include "linux_system_files.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "regular_file.h"

namespace pixelune {

std::optional<std::string> LinuxSystemFiles::Read(std::string_view path) {
  // Kernel files are regular files that report a size of 0 or 4096 whatever they hold; a
  // FIFO or a device put in their place is refused before it is opened.
  struct stat st {};
  const int fd = OpenRegularFile(root_ + std::string(path), st);
  if (fd < 0) return std::nullopt;
  std::string out;
  char buf[4096];
  bool failed = false;
  while (out.size() < kMaxSystemFileBytes) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;  // a sensor whose device is gone answers with an error
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (failed) return std::nullopt;
  return out;
}

std::vector<std::string> LinuxSystemFiles::List(std::string_view path) {
  std::vector<std::string> names;
  DIR* dir = ::opendir((root_ + std::string(path)).c_str());
  if (!dir) return names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace pixelune
