/*
 * Reads named shared-memory objects through file descriptors instead of mappings. Read opens the
 * name afresh each time; for a name kept by Hold, the descriptor in held_ is the fallback when
 * that open is refused, and is replaced once the new object has been read. TrustAccount sets the
 * extra uids that OpenTrusted accepts, so it affects only the opens that come after it.
 */
#include "linux_shared_memory.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "regular_file.h"
#include "sources/mbm_wire.h"

namespace pixelune {

std::optional<std::vector<std::uint8_t>> ReadSharedObject(int fd, std::size_t size) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size < 0) return std::nullopt;
  std::vector<std::uint8_t> out(size, 0);
  // With size 4096 and a 100-byte object, 100 bytes are read and the other 3996 stay zero.
  const std::size_t want = std::min(size, static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < want) {
    // The explicit offset leaves the file position alone, so a held descriptor can be read from
    // the start again and again.
    const ssize_t n = ::pread(fd, out.data() + got, want - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;  // shrunk since fstat: the rest stays zero
    got += static_cast<std::size_t>(n);
  }
  return out;
}

LinuxSharedMemory::~LinuxSharedMemory() {
  for (const auto& [name, fd] : held_) ::close(fd);
}

int LinuxSharedMemory::OpenTrusted(const std::string& name) {
  const std::string path = dir_ + ObjectName(name);
  struct stat st {};
  // Not a link, FIFO or device: any local user may have put one under the name.
  const int fd = OpenRegularFile(path, st, true);
  if (fd < 0) return -1;
  if (!mbm_wire::TrustedSegment(st.st_uid, st.st_mode, ::geteuid(), bridges_)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool LinuxSharedMemory::Hold(const std::string& name) {
  const int fd = OpenTrusted(name);
  if (fd < 0) return false;
  // held_ owns one descriptor per name, so the earlier one is closed before it is overwritten.
  if (auto it = held_.find(name); it != held_.end()) ::close(it->second);
  held_[name] = fd;
  return true;
}

std::optional<std::vector<std::uint8_t>> LinuxSharedMemory::Read(const std::string& name,
                                                                 std::size_t size) {
  const auto held = held_.find(name);
  const int fd = OpenTrusted(name);
  if (fd < 0) {
    if (held == held_.end()) return std::nullopt;
    return ReadSharedObject(held->second, size);
  }
  auto bytes = ReadSharedObject(fd, size);
  // The new descriptor passes to held_ only after a successful read; otherwise it is closed and
  // the old one stays.
  if (held != held_.end() && bytes) {
    ::close(held->second);
    held->second = fd;
  } else {
    ::close(fd);
  }
  return bytes;
}

bool LinuxSharedMemory::TrustAccount(const std::string& account) {
  bridges_.clear();
  if (account.empty()) return true;
  std::uint32_t uid = 0;
  const char* end = account.data() + account.size();
  // The whole text must be digits: "1000" is taken as a uid, while "1000x" stops before the end
  // and is looked up as a name.
  if (auto [p, ec] = std::from_chars(account.data(), end, uid); ec == std::errc() && p == end) {
    bridges_.push_back(uid);
    return true;
  }
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  // An unknown account can give 0 with a null result, so both are tested.
  if (::getpwnam_r(account.c_str(), &pw, buf.data(), buf.size(), &found) != 0 || !found)
    return false;
  bridges_.push_back(found->pw_uid);
  return true;
}

}  // namespace pixelune
