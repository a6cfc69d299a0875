// Saving param.ini when the disk says no, and when the program dies in the middle of a save.
// Real file systems and real processes: a full tmpfs and a read-only one in a private mount
// namespace, an immutable file, and a saving process killed with SIGKILL.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "common/cp1252.h"
#include "fakes/fakes.h"
#include "helpers/save_loop_settings.h"
#include "helpers/temp_dir.h"
#include "linux_file_system.h"
#include "platform/peer_program.h"
#include "platform/vlcd_process.h"
#include "shell/settings.h"

namespace pixelune {
namespace {

using namespace testing;
namespace fs = std::filesystem;

const LcdSettings kOld = SaveLoopSettings(0);
const LcdSettings kNew{.TypeLCD = kHd44780,
                       .COM = 888,
                       .C = 16,
                       .L = 2,
                       .contrast = 3,
                       .backlight = 4,
                       .refresh = 30,
                       .scrolling = 5,
                       .rep_seti = std::string(8000, 's') + "/"};

enum class Fault { kDiskFull, kReadOnly, kImmutable };

// Runs in a child process (it changes its mount namespace): makes a folder with the old
// param.ini, sets up the fault, saves the new settings twice (the second time as a box that
// saves on every keystroke does) and reports what it saw on one line, or "skip: why".
std::string SaveUnderFault(Fault fault, const std::string& dir) {
  if (::unshare(CLONE_NEWNS) != 0)
    return std::string("skip: no private mount namespace: ") + std::strerror(errno);
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("skip: cannot make mounts private: ") + std::strerror(errno);
  if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0)
    return std::string("skip: cannot mount a tmpfs: ") + std::strerror(errno);

  LinuxFileSystem files(dir + "/");
  FakePrompts prompts;
  SettingsStore store(files, prompts);
  if (!store.SaveSettings(kOld)) return "cannot write the old file";
  const std::string path = store.SettingsPath();
  const auto before = files.ReadFile(path, kMaxTextFileBytes);

  switch (fault) {
    case Fault::kDiskFull: {
      // Fill every page that is left.
      const int fd = ::open((dir + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
      const std::string block(4096, 'x');
      while (::write(fd, block.data(), block.size()) > 0) {
      }
      while (::write(fd, block.data(), 1) > 0) {
      }
      ::close(fd);
      break;
    }
    case Fault::kReadOnly:
      if (::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        return std::string("skip: cannot remount read-only: ") + std::strerror(errno);
      break;
    case Fault::kImmutable: {
      const int fd = ::open(path.c_str(), O_RDONLY);
      int flags = 0;
      if (fd < 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return "skip: no file flags here";
      flags |= FS_IMMUTABLE_FL;
      const int set = ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
      ::close(fd);
      if (set != 0)
        return std::string("skip: cannot make a file immutable: ") + std::strerror(errno);
      break;
    }
  }

  const bool first = store.SaveSettings(kNew);
  const bool second = store.SaveSettings(kNew, /*quietRepeat=*/true);
  const auto after = files.ReadFile(path, kMaxTextFileBytes);
  std::string leftovers;
  for (const auto& e : files.List(dir + "/"))
    if (e.name != kSettingsFileName && e.name != "filler") leftovers += e.name + " ";
  std::string report = std::string(first || second ? "saved " : "") +
                       (before && after && *before == *after ? "" : "changed ") +
                       "messages=" + std::to_string(prompts.messages.size()) +
                       (leftovers.empty() ? "" : " leftovers=" + leftovers);
  if (!prompts.messages.empty()) report += " | " + Cp1252ToUtf8(prompts.messages[0].text);
  return report;
}

struct FaultCase {
  const char* name;
  Fault fault;
  const char* reason;  // the cause in our own French words, whatever the locale
};

class SaveFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SaveFault, KeepsTheOldFileByteForByteAndSaysSoOnce) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a file system in a private namespace";
  testing::TempDir tmp;
  const std::string report =
      testing::ReportFromChild([&] { return SaveUnderFault(GetParam().fault, tmp.path.string()); });
  if (report.starts_with("skip: ")) GTEST_SKIP() << report.substr(6);
  EXPECT_TRUE(report.starts_with("messages=1 | Impossible d'enregistrer les paramètres dans " +
                                 tmp.path.string() + "/param.ini : " + GetParam().reason))
      << report;
}

INSTANTIATE_TEST_SUITE_P(Faults, SaveFault,
                         ::testing::Values(FaultCase{"DiskFull", Fault::kDiskFull, "disque plein"},
                                           FaultCase{"ReadOnly", Fault::kReadOnly,
                                                     "système de fichiers en lecture seule"},
                                           FaultCase{"Immutable", Fault::kImmutable,
                                                     "permission refusée"}),
                         [](const auto& tp) { return std::string(tp.param.name); });

// The configuration folder could not be made at the start (its parent is read-only): the
// wizard's save says read-only, not that a folder is missing.
TEST(SaveFault, AFolderThatCannotBeMadeSaysWhy) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a file system in a private namespace";
  testing::TempDir tmp;
  const std::string dir = tmp.path.string();
  const std::string report = testing::ReportFromChild([&]() -> std::string {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr))
      return "skip: no private mount namespace";
    if (::mount("tmpfs", dir.c_str(), "tmpfs", MS_RDONLY, "size=64k,mode=0755") != 0)
      return std::string("skip: cannot mount a read-only tmpfs: ") + std::strerror(errno);
    LinuxFileSystem files(SettingsFolder{dir + "/conf/pixelune/", false});
    FakePrompts prompts;
    SettingsStore store(files, prompts);
    if (store.SaveSettings(kNew, false, kSaveFailedWizardStaysOpen)) return "saved";
    return prompts.messages.empty() ? "no message" : Cp1252ToUtf8(prompts.messages[0].text);
  });
  if (report.starts_with("skip: ")) GTEST_SKIP() << report.substr(6);
  EXPECT_TRUE(report.starts_with("Impossible d'enregistrer les paramètres dans " + dir +
                                 "/conf/pixelune/param.ini : système de fichiers en lecture "
                                 "seule.\n\rL'assistant"))
      << report;
}

// A process saving in a loop, killed at random points: the file is always one of the two
// complete versions, never a mix or a cut.
TEST(SaveFault, KilledMidSaveLeavesTheOldOrTheNewFile) {
  // In memory when it can be: a kill loses no page cache, so the disk adds only fsync time.
  testing::TempDir tmp(fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp");
  const std::string a = SettingsFileText(SaveLoopSettings(0));
  const std::string b = SettingsFileText(SaveLoopSettings(1));
  const fs::path file = tmp.path / kSettingsFileName;
  std::mt19937 random(12345);
  int sawA = 0, sawB = 0;
  for (int round = 0; round < 200; ++round) {
    testing::Spawned loop({PIXELUNE_SAVE_LOOP, tmp.str()}, {});
    ASSERT_TRUE(loop.Running());
    // Once a few saves went by, wait a random part of a save or two, then kill.
    pollfd p{loop.OutFd(), POLLIN, 0};
    char byte;
    for (int saves = 0;
         saves < 2 && ::poll(&p, 1, 5000) == 1 && ::read(loop.OutFd(), &byte, 1) == 1;)
      ++saves;
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
    const int status = loop.Kill();
    ASSERT_TRUE(WIFSIGNALED(status)) << "the loop stopped by itself: " << status;

    const std::string now = Slurp(file);
    ASSERT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
    (now == a ? sawA : sawB)++;
    // No temporary file piles up: at most the one name a kill between link and rename left,
    // which the next save takes over.
    for (const auto& e : fs::directory_iterator(tmp.path)) {
      const std::string name = e.path().filename().string();
      ASSERT_TRUE(name == kSettingsFileName || name == std::string(kSettingsFileName) + ".new")
          << "round " << round << ": " << name;
    }
  }
  // Both versions were seen, so the kills did land between and during saves.
  EXPECT_GT(sawA, 0);
  EXPECT_GT(sawB, 0);
  LinuxFileSystem files(tmp.Folder());
  ASSERT_TRUE(files.WriteFileAtomic(file.string(), a).Ok());
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(tmp.path)) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{kSettingsFileName});
}

}  // namespace
}  // namespace pixelune
