#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>

#include "helpers/temp_dir.h"
#include "linux_memory_status.h"

namespace pixelune {
namespace {

constexpr std::uint64_t kKiB = 1024;

TEST(LinuxMemory, ReadsTrueSixtyFourBitCounts) {
  // 64 GiB of memory: far beyond what 32-bit counts can hold.
  const char* meminfo =
      "MemTotal:       67108864 kB\n"
      "MemFree:         1000000 kB\n"
      "MemAvailable:   50331648 kB\n"
      "Buffers:          200000 kB\n"
      "Cached:          3000000 kB\n"
      "SwapCached:            0 kB\n"
      "SwapTotal:       8388608 kB\n"
      "SwapFree:        8388000 kB\n";
  const MemoryCounts m = ParseMeminfo(meminfo);
  EXPECT_EQ(m.totalPhys, 67108864 * kKiB);
  EXPECT_EQ(m.availPhys, 50331648 * kKiB);
  EXPECT_EQ(m.totalPageFile, 8388608 * kKiB);
  EXPECT_EQ(m.availPageFile, 8388000 * kKiB);
}

TEST(LinuxMemory, OldKernelsAndDamagedTexts) {
  // No MemAvailable: free + buffers + cache; SwapCached must not be read as SwapFree.
  const MemoryCounts old = ParseMeminfo(
      "MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 20 kB\nCached: 30 kB\nSwapCached: 5 kB\n");
  EXPECT_EQ(old.availPhys, 150 * kKiB);
  EXPECT_EQ(old.availPageFile, 0u);
  const MemoryCounts broken = ParseMeminfo("MemTotal: lots\nSwapTotal\n\n");
  EXPECT_EQ(broken.totalPhys, 0u);
  EXPECT_EQ(broken.totalPageFile, 0u);
}

TEST(LinuxMemory, QueriesTheFileItIsGiven) {
  testkit::TempDir tmp;
  const std::string path = (tmp / "meminfo").string();
  std::ofstream(path) << "MemTotal: 2048 kB\nMemAvailable: 1024 kB\n";
  EXPECT_EQ(LinuxMemoryStatus(path).Query().availPhys, 1024 * kKiB);
  ::unlink(path.c_str());
  EXPECT_EQ(LinuxMemoryStatus(path).Query().totalPhys, 0u);  // gone: all zero

  const MemoryCounts real = LinuxMemoryStatus().Query();
  EXPECT_GT(real.totalPhys, 0u);
  EXPECT_LE(real.availPhys, real.totalPhys);
}

// The file is kept open between queries; each query still sees the text as it is now, and a
// text longer than one read slice is read whole.
TEST(LinuxMemory, EveryQueryOfOneReaderSeesTheCurrentText) {
  testkit::TempDir tmp;
  const std::string path = (tmp / "meminfo").string();
  LinuxMemoryStatus status(path);
  std::ofstream(path) << "MemTotal: 2048 kB\nMemAvailable: 1024 kB\n";
  EXPECT_EQ(status.Query().availPhys, 1024 * kKiB);
  std::ofstream(path, std::ios::trunc) << "MemTotal: 2048 kB\nMemAvailable: 512 kB\n"
                                       << std::string(20000, '#') << "\nSwapTotal: 64 kB\n";
  const MemoryCounts later = status.Query();
  EXPECT_EQ(later.availPhys, 512 * kKiB);
  EXPECT_EQ(later.totalPageFile, 64 * kKiB);
  ::unlink(path.c_str());

  LinuxMemoryStatus proc;
  const MemoryCounts first = proc.Query(), second = proc.Query();
  EXPECT_EQ(first.totalPhys, second.totalPhys);
  EXPECT_GT(second.totalPhys, 0u);
}

}  // namespace
}  // namespace pixelune
