#include "linux_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "helpers/temp_dir.h"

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
  testing::TempDir tmp;
  const fs::path& dir = tmp.path;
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
}

// Why a file cannot be read, in the user's words; nothing for one that can.
TEST(LinuxFileSystem, ReadFailureSaysWhy) {
  testing::TempDir tmp;
  tmp.Write("ok.ini", "[parametres]\r\n");
  tmp.Write("big.ini", std::string(100, 'x'));
  tmp.Write("locked.ini", "[parametres]\r\n");
  fs::create_directory(tmp / "folder.ini");
  fs::permissions(tmp / "locked.ini", fs::perms::none);
  LinuxFileSystem files(tmp.Folder());
  const struct {
    const char* name;
    std::string why;
  } cases[] = {
      {"ok.ini", ""},
      {"big.ini", "fichier trop grand"},
      {"gone.ini", "fichier ou dossier absent"},
      {"folder.ini", "ce n'est pas un fichier ordinaire"},
      // root reads it all the same
      {"locked.ini", ::geteuid() == 0 ? ""
                                      : "permission refus\xE9"
                                        "e"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(files.ReadFailure(tmp.Folder() + c.name, 50), c.why) << c.name;
}

// The listing takes each entry's type from the directory itself; links are judged by what
// they lead to, so a link to a folder is no file and a dangling link is.
TEST(LinuxFileSystem, ListTellsFilesFromFoldersWithoutFollowingNames) {
  testing::TempDir tmp;
  const std::string root = tmp.str();
  std::ofstream(root + "/file.txt") << "x";
  std::filesystem::create_directory(root + "/folder");
  std::filesystem::create_symlink(root + "/folder", root + "/link-to-folder");
  std::filesystem::create_symlink(root + "/file.txt", root + "/link-to-file");
  std::filesystem::create_symlink(root + "/nowhere", root + "/dangling");

  LinuxFileSystem files(root + "/");
  auto entries = files.List(root + "/");
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  const std::vector<std::pair<std::string, bool>> expected = {{"dangling", false},
                                                              {"file.txt", false},
                                                              {"folder", true},
                                                              {"link-to-file", false},
                                                              {"link-to-folder", true}};
  ASSERT_EQ(entries.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(entries[i].name, expected[i].first);
    EXPECT_EQ(entries[i].isDirectory, expected[i].second) << expected[i].first;
  }
  EXPECT_EQ(files.List(root).size(), expected.size());  // without the trailing "/"
  EXPECT_TRUE(files.List(root + "/missing/").empty());
}

}  // namespace
}  // namespace pixelune
