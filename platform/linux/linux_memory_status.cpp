/*
 * Turns the kernel's memory report into byte counts. Query fetches the text through a descriptor
 * opened on first use and hands it to ParseMeminfo, which picks the wanted lines out by name and
 * converts each with Value. A failed open or read gives default counts and leaves no descriptor
 * behind, so the following query starts by opening the file again. ReadSmallFile stands apart and
 * opens and closes its own descriptor on each call.
 */
#include "linux_memory_status.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>

namespace pixelune {
namespace {

// "   1234 kB" -> bytes. Hand-parsed: the GUI puts the C library in the user's locale.
std::optional<std::uint64_t> Value(std::string_view rest) {
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  std::uint64_t value = 0;
  const auto res = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (res.ec != std::errc()) return std::nullopt;
  std::string_view unit(res.ptr, static_cast<std::size_t>(rest.data() + rest.size() - res.ptr));
  while (!unit.empty() && unit.front() == ' ') unit.remove_prefix(1);
  // from_chars stops at the first non-digit, so "   1234 kB" leaves "kB" here and 1234 becomes
  // 1263616; without that suffix the number stands as it is.
  if (unit.starts_with("kB")) value *= 1024;
  return value;
}

}  // namespace

MemoryCounts ParseMeminfo(std::string_view text) {
  // One pass over the lines; the first line of each name counts.
  enum { kTotal, kAvailable, kFree, kBuffers, kCached, kSwapTotal, kSwapFree, kFields };
  static constexpr std::string_view kNames[kFields] = {
      "MemTotal", "MemAvailable", "MemFree", "Buffers", "Cached", "SwapTotal", "SwapFree"};
  std::optional<std::uint64_t> found[kFields];
  bool seen[kFields] = {};
  int left = kFields;  // once every name is seen, the rest of the text changes nothing
  while (!text.empty() && left > 0) {
    std::size_t end = text.find('\n');
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(0, end);
    // A last line without a newline has end == text.size(); removing end + 1 characters would then
    // run past the view.
    text.remove_prefix(std::min(end + 1, text.size()));
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, colon);
    for (int f = 0; f < kFields; ++f) {
      if (seen[f] || name != kNames[f]) continue;
      // Marked before the value is parsed: a first line with an unreadable number still uses up
      // its name, and its field stays empty.
      seen[f] = true;
      --left;
      found[f] = Value(line.substr(colon + 1));
      break;
    }
  }
  MemoryCounts m;
  m.totalPhys = found[kTotal].value_or(0);
  // A MemAvailable of 0 is still an answer; the sum replaces only a line that is absent or
  // unreadable.
  if (found[kAvailable])
    m.availPhys = *found[kAvailable];
  else
    m.availPhys =
        found[kFree].value_or(0) + found[kBuffers].value_or(0) + found[kCached].value_or(0);
  m.totalPageFile = found[kSwapTotal].value_or(0);
  m.availPageFile = found[kSwapFree].value_or(0);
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
    // pread names its offset, so the kept descriptor needs no seek back to the start between
    // queries.
    const ssize_t n = ::pread(fd_, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Opened again on the next query.
      ::close(fd_);
      fd_ = -1;
      return {};
    }
    if (n == 0) break;
    // A first slice that leaves room in the buffer is taken as the whole text, sparing the extra
    // read that would return 0.
    if (at == 0 && static_cast<std::size_t>(n) < sizeof buf)
      return ParseMeminfo(std::string_view(buf, static_cast<std::size_t>(n)));
    text.append(buf, static_cast<std::size_t>(n));
    at += n;
  }
  return ParseMeminfo(text);
}

}  // namespace pixelune
