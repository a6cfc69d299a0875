#include "linux_memory_status.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>

namespace pixelune {
namespace {

// "Name:   1234 kB" -> bytes. Hand-parsed: the GUI puts the C library in the user's locale.
std::optional<std::uint64_t> Field(std::string_view text, std::string_view name) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!line.starts_with(name) || line.size() <= name.size() || line[name.size()] != ':') continue;
    line.remove_prefix(name.size() + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    std::uint64_t value = 0;
    const auto res = std::from_chars(line.data(), line.data() + line.size(), value);
    if (res.ec != std::errc()) return std::nullopt;
    std::string_view unit(res.ptr, static_cast<std::size_t>(line.data() + line.size() - res.ptr));
    while (!unit.empty() && unit.front() == ' ') unit.remove_prefix(1);
    if (unit.starts_with("kB")) value *= 1024;
    return value;
  }
  return std::nullopt;
}

}  // namespace

MemoryCounts ParseMeminfo(std::string_view text) {
  MemoryCounts m;
  m.totalPhys = Field(text, "MemTotal").value_or(0);
  if (const auto avail = Field(text, "MemAvailable"))
    m.availPhys = *avail;
  else
    m.availPhys = Field(text, "MemFree").value_or(0) + Field(text, "Buffers").value_or(0) +
                  Field(text, "Cached").value_or(0);
  m.totalPageFile = Field(text, "SwapTotal").value_or(0);
  m.availPageFile = Field(text, "SwapFree").value_or(0);
  return m;
}

std::string ReadSmallFile(const std::string& path) {
  std::string out;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

LinuxMemoryStatus::~LinuxMemoryStatus() {
  if (fd_ >= 0) ::close(fd_);
}

MemoryCounts LinuxMemoryStatus::Query() {
  if (fd_ < 0) fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return {};
  // Larger than any meminfo seen; a longer text is read on in further slices.
  char buf[8192];
  std::string text;
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd_, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Opened again on the next query.
      ::close(fd_);
      fd_ = -1;
      return {};
    }
    if (n == 0) break;
    if (at == 0 && static_cast<std::size_t>(n) < sizeof buf)
      return ParseMeminfo(std::string_view(buf, static_cast<std::size_t>(n)));
    text.append(buf, static_cast<std::size_t>(n));
    at += n;
  }
  return ParseMeminfo(text);
}

}  // namespace pixelune
