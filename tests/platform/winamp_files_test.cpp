// The tag reader and the playlist on the real file system: special files never block and
// paths reach the file system as the playlist holds them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include "fakes/fakes.h"
#include "helpers/temp_dir.h"
#include "linux_file_system.h"
#include "sources/builtin.h"
#include "sources/winamp.h"

namespace pixelune {
namespace {

namespace fs = std::filesystem;
using testkit::TempDir;

std::string Tagged(const std::string& title) {
  std::string tag = "TAG" + title;
  tag.resize(127, ' ');
  tag += '\x11';  // Rock
  return std::string(2048, '\0') + tag;
}

TEST(WinampFiles, AFifoADeviceAFolderOrAMissingFileGiveSixEmptyTexts) {
  TempDir dir;
  const std::string fifo = dir.Folder() + "pipe.mp3";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(dir.path / "folder.mp3");
  LinuxFileSystem files;
  for (const std::string& path : {fifo, std::string("/dev/zero"), std::string("/dev/null"),
                                  dir.Folder() + "folder.mp3", dir.Folder() + "missing.mp3"}) {
    // A reader that blocked on the FIFO would wait for a writer forever.
    auto read = std::async(std::launch::async, [&] { return ReadId3v1TagStatus(files, path); });
    if (read.wait_for(std::chrono::seconds(3)) != std::future_status::ready) {
      const int release = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (release >= 0) ::close(release);
      FAIL() << path << " blocked";
    }
    const TagRead result = read.get();
    EXPECT_EQ(result.status, TagStatus::Unreadable) << path;
    EXPECT_EQ(result.tags, TrackTags{}) << path;
  }
}

TEST(WinampFiles, PlaylistPathsReachTheFileSystemAsBytes) {
  TempDir dir;
  // The folder setting is Windows-1252; on disk the folder's name is UTF-8.
  dir.Write("Musique \xC3\xA9t\xC3\xA9/winamp.m3u", "");
  const std::string latin1Name = dir.Folder() + "caf\xE9.mp3";  // not UTF-8: kept as bytes
  dir.Write("caf\xE9.mp3", Tagged("Latin"));
  dir.Write("Musique \xC3\xA9t\xC3\xA9/winamp.m3u",
            "#EXTM3U\r\n#EXTINF:1,a\r\n" + latin1Name + "\r\n");

  testkit::FakeWindowMessages windows;
  windows.windows.insert(kWinampWindowClass);
  testkit::FakeRegional regional;
  LinuxFileSystem files;
  LcdSettings settings;
  settings.rep_winamp = dir.Folder() + "Musique \xE9t\xE9/";
  WinampLink link(windows, files, settings, regional);
  link.LoadWinampTrackInfo();
  EXPECT_EQ(link.Tags().texts[TrackTags::kTitle], "Latin");
  EXPECT_EQ(link.Tags().texts[TrackTags::kGenre], "Rock");
}

}  // namespace
}  // namespace pixelune
