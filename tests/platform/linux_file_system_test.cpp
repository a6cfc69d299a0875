#include "linux_file_system.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace pixelune {
namespace {

// The listing takes each entry's type from the directory itself; links are judged by what
// they lead to, so a link to a folder is no file and a dangling link is.
TEST(LinuxFileSystem, ListTellsFilesFromFoldersWithoutFollowingNames) {
  char tmpl[] = "/tmp/pixelune-list-XXXXXX";
  const std::string root = ::mkdtemp(tmpl);
  std::ofstream(root + "/file.txt") << "x";
  std::filesystem::create_directory(root + "/folder");
  std::filesystem::create_symlink(root + "/folder", root + "/link-to-folder");
  std::filesystem::create_symlink(root + "/file.txt", root + "/link-to-file");
  std::filesystem::create_symlink(root + "/nowhere", root + "/dangling");

  LinuxFileSystem fs;
  auto entries = fs.List(root + "/");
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
  EXPECT_EQ(fs.List(root).size(), expected.size());  // without the trailing "/"
  EXPECT_TRUE(fs.List(root + "/missing/").empty());
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace pixelune
