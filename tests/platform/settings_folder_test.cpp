// The folder rule on the real file system: what it reads and the folder it makes.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fakes/fakes.h"
#include "helpers/temp_dir.h"
#include "linux_file_system.h"
#include "shell/settings.h"

namespace pixelune {
namespace {

namespace fs = std::filesystem;

// Sets a variable for one test and puts back what was there.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = ::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~EnvVar() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(SettingsFolderOnDisk, FactsOfAFolder) {
  testkit::TempDir t;
  const std::string dir = t.Folder();
  EnvVar xdg("XDG_CONFIG_HOME", "/srv/conf");
  EnvVar home("HOME", "/home/ana");
  FolderFacts facts = ReadFolderFacts(dir);
  EXPECT_FALSE(facts.exeDirHoldsSettings);
  EXPECT_TRUE(facts.exeDirWritable);
  EXPECT_EQ(facts.xdgConfigHome, "/srv/conf");
  EXPECT_EQ(facts.home, "/home/ana");
  fs::create_directory(t.path / "param.ini");  // a folder of that name is no settings file
  EXPECT_FALSE(ReadFolderFacts(dir).exeDirHoldsSettings);
  fs::remove(t.path / "param.ini");
  std::ofstream(t.path / "param.ini") << "x";
  EXPECT_TRUE(ReadFolderFacts(dir).exeDirHoldsSettings);
}

TEST(SettingsFolderOnDisk, HomeFromThePasswordDatabaseWithoutHOME) {
  EnvVar home("HOME", nullptr);
  EXPECT_FALSE(ReadFolderFacts("/usr/bin/").home.empty());
}

TEST(SettingsFolderOnDisk, ConfigurationFolderIsMadePrivate) {
  testkit::TempDir t;
  const fs::path conf = t.path / "conf";
  EnvVar xdg("XDG_CONFIG_HOME", conf.c_str());
  const SettingsFolder folder = RunningSettingsFolder("/usr/bin/");
  EXPECT_FALSE(folder.portable);
  EXPECT_EQ(folder.dir, conf.string() + "/pixelune/");
  struct stat st {};
  ASSERT_EQ(::stat(folder.dir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The file system object built for the same executable says the same.
  LinuxFileSystem lfs(std::string("/usr/bin/"));
  EXPECT_EQ(lfs.SettingsDir(), folder.dir);
  EXPECT_FALSE(lfs.PortableSettings());
}

TEST(SettingsFolderOnDisk, WritableFolderStaysPortable) {
  testkit::TempDir t;
  const std::string dir = t.Folder();
  EnvVar xdg("XDG_CONFIG_HOME", (t.path / "conf").c_str());
  LinuxFileSystem lfs(dir);
  EXPECT_EQ(lfs.SettingsDir(), dir);
  EXPECT_TRUE(lfs.PortableSettings());
  EXPECT_FALSE(fs::exists(t.path / "conf"));  // nothing made for nothing
}

#if defined(PIXELUNE_APP) && defined(PIXELUNE_HEADLESS)
// Run from this build, the window and pixelune-headless read one param.ini, and the wizard
// offers the parallel ports an installed program offers.
TEST(BuildFolder, OneSettingsFolderForEveryProgramWithTheInstalledPortList) {
  const std::string window = fs::path(PIXELUNE_APP).parent_path().string() + "/";
  const std::string tools = fs::path(PIXELUNE_HEADLESS).parent_path().string() + "/";
  EXPECT_EQ(RunningSettingsFolder(tools).dir, window);
  EXPECT_EQ(RunningSettingsFolder(window).dir, window);
  LinuxFileSystem files(window);
  testkit::FakePrompts prompts;
  SettingsStore store(files, prompts);
  EXPECT_EQ(store.LoadPortList(), (std::vector<std::string>{"888", "632", "956"}));
}
#endif

}  // namespace
}  // namespace pixelune
