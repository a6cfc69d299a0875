#include "linux_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace pixelune {
namespace {

namespace fs = std::filesystem;

// Bytes this process has read so far, from /proc/self/io.
long long BytesRead() {
  std::ifstream in("/proc/self/io");
  std::string key;
  long long value = -1;
  while (in >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

// A file far over the limit is refused without being read: its size is looked at first.
TEST(LinuxFileSystem, ReadsNoFurtherThanTheLimit) {
  char pattern[] = "/tmp/pixelune-files-XXXXXX";
  const fs::path dir = ::mkdtemp(pattern);
  const fs::path huge = dir / "param.ini";
  {
    const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "[parametres]\r\n", 14), 14);
    ASSERT_EQ(::ftruncate(fd, 4ll << 30), 0);  // 4 GiB, sparse
    ::close(fd);
  }
  LinuxFileSystem files(dir.string() + "/");
  const long long before = BytesRead();
  ASSERT_GE(before, 0);
  EXPECT_FALSE(files.ReadFile(huge.string(), 1 << 20));
  EXPECT_LT(BytesRead() - before, 4096);  // only /proc/self/io itself

  const struct {
    std::size_t size, limit;
    bool read;
  } cases[] = {
      {10, 10, true}, {11, 10, false}, {0, 0, true}, {70000, 65536, false}, {65537, 65537, true}};
  const fs::path small = dir / "small";
  for (const auto& c : cases) {
    std::ofstream(small, std::ios::binary | std::ios::trunc) << std::string(c.size, 'x');
    const auto got = files.ReadFile(small.string(), c.limit);
    EXPECT_EQ(got.has_value(), c.read) << c.size << " " << c.limit;
    if (got) {
      EXPECT_EQ(got->size(), c.size);
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace pixelune
