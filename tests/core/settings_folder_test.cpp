// Where "param.ini" and its companions live: beside the executable or in the user's
// configuration folder.
#include "shell/settings_folder.h"

#include <gtest/gtest.h>

#include "fakes/fakes.h"
#include "shell/settings.h"

namespace pixelune {
namespace {

// One row of the rule's table. The facts are filled by position: the program's folder, whether it
// holds "param.ini", whether it can be written to, XDG_CONFIG_HOME, the home folder, the program's
// own build folder, the window's build folder, and APPDATA. Trailing facts may be left out.
struct FolderCase {
  const char* what;
  FolderFacts facts;
  // The folder, ending with a separator, and whether it counts as portable, which is also true
  // when the program's folder is only the last resort.
  SettingsFolder expected;
  // Last and with a default, so that the Linux rows can leave it out.
  HostSystem system = HostSystem::kLinux;
};

constexpr HostSystem kWindows = HostSystem::kWindows;
constexpr const char* kAppData = "C:\\Users\\ana\\AppData\\Roaming";
// Must stay kAppData plus the program's subfolder, since the rows give the first as input and
// expect the second. The subfolder has a capital here but is lower case under the Linux
// configuration folder.
constexpr const char* kAppFolder = "C:\\Users\\ana\\AppData\\Roaming\\Pixelune\\";

TEST(SettingsFolder, ChosenByTheRule) {
  // On Linux the rows fix an order. A program still in its build folder takes the window's folder,
  // even with a "param.ini" of its own. Next comes a "param.ini" beside the program, then a
  // writable folder outside /usr, then an absolute XDG_CONFIG_HOME, then ".config" in the home
  // folder, and last the program's folder. Windows asks for both the file and write access before
  // it stays beside the program.
  const FolderCase cases[] = {
      {"build folder the user may write to",
       {"/home/ana/pixelune/build/dev/app/", false, true, "", "/home/ana"},
       {"/home/ana/pixelune/build/dev/app/", true}},
      {"read-only copied folder that holds param.ini",
       {"/media/cd/pixelune/", true, false, "", "/home/ana"},
       {"/media/cd/pixelune/", true}},
      {"installed layout, XDG_CONFIG_HOME unset",
       {"/usr/bin/", false, false, "", "/home/ana"},
       {"/home/ana/.config/pixelune/", false}},
      {"installed layout, XDG_CONFIG_HOME set",
       {"/usr/bin/", false, false, "/srv/conf", "/home/ana"},
       {"/srv/conf/pixelune/", false}},
      {"XDG_CONFIG_HOME ending with a slash",
       {"/usr/bin/", false, false, "/srv/conf/", "/home/ana"},
       {"/srv/conf/pixelune/", false}},
      {"a relative XDG_CONFIG_HOME is ignored",
       {"/usr/bin/", false, false, "conf", "/home/ana"},
       {"/home/ana/.config/pixelune/", false}},
      {"root may write to /usr/bin, but it is no place for settings",
       {"/usr/bin/", false, true, "", "/root"},
       {"/root/.config/pixelune/", false}},
      {"root under /usr/local/bin as well",
       {"/usr/local/bin/", false, true, "", "/root"},
       {"/root/.config/pixelune/", false}},
      {"a param.ini put beside an installed program is still used",
       {"/usr/bin/", true, false, "", "/home/ana"},
       {"/usr/bin/", true}},
      {"a folder named like /usr but elsewhere is the user's",
       {"/usrdata/pixelune/", false, true, "", "/home/ana"},
       {"/usrdata/pixelune/", true}},
      {"no home at all: the executable's folder is all there is",
       {"/usr/bin/", false, false, "", ""},
       {"/usr/bin/", true}},
      // The window's wizard wrote param.ini beside the window: the companions read that one.
      {"a companion program in its build folder",
       {"/home/ana/px/build/dev/tools/", true, true, "", "/home/ana",
        "/home/ana/px/build/dev/tools", "/home/ana/px/build/dev/app/"},
       {"/home/ana/px/build/dev/app/", true}},
      {"the window in its build folder",
       {"/home/ana/px/build/dev/app/", false, true, "", "/home/ana",
        "/home/ana/px/build/dev/tools/", "/home/ana/px/build/dev/app/"},
       {"/home/ana/px/build/dev/app/", true}},
      {"a companion copied out of its build folder keeps its own",
       {"/home/ana/kit/", false, true, "", "/home/ana", "/home/ana/px/build/dev/tools/",
        "/home/ana/px/build/dev/app/"},
       {"/home/ana/kit/", true}},
      {"an installed companion is no build's",
       {"/usr/bin/", false, false, "", "/home/ana", "/home/ana/px/build/dev/tools/",
        "/home/ana/px/build/dev/app/"},
       {"/home/ana/.config/pixelune/", false}},
      // Windows: beside the program only with a param.ini of its own and room to save it.
      {"an unzipped copy with its own param.ini",
       {"D:\\Pixelune\\", true, true, "", "", "", "", kAppData},
       {"D:\\Pixelune\\", true},
       kWindows},
      {"an unzipped copy without param.ini yet",
       {"D:\\Pixelune\\", false, true, "", "", "", "", kAppData},
       {kAppFolder, false},
       kWindows},
      {"a param.ini under Program Files the user cannot write",
       {"C:\\Program Files\\Pixelune\\", true, false, "", "", "", "", kAppData},
       {kAppFolder, false},
       kWindows},
      {"an administrator may write to Program Files: still per user",
       {"C:\\Program Files\\Pixelune\\", false, true, "", "", "", "", kAppData},
       {kAppFolder, false},
       kWindows},
      {"APPDATA ending with a separator",
       {"C:\\Program Files\\Pixelune\\", false, false, "", "", "", "",
        "C:\\Users\\ana\\AppData\\Roaming\\"},
       {kAppFolder, false},
       kWindows},
      {"APPDATA on a share",
       {"C:\\Program Files\\Pixelune\\", false, false, "", "", "", "", "\\\\srv\\ana"},
       {"\\\\srv\\ana\\Pixelune\\", false},
       kWindows},
      {"a relative APPDATA is ignored",
       {"C:\\Program Files\\Pixelune\\", false, false, "", "", "", "", "Roaming"},
       {"C:\\Program Files\\Pixelune\\", true},
       kWindows},
      {"no APPDATA: the program's folder is all there is",
       {"C:\\Program Files\\Pixelune", false, false},
       {"C:\\Program Files\\Pixelune\\", true},
       kWindows},
      {"the Linux variables count for nothing on Windows",
       {"C:\\Program Files\\Pixelune\\", false, false, "/srv/conf", "/home/ana"},
       {"C:\\Program Files\\Pixelune\\", true},
       kWindows},
      {"a companion program in its Windows build folder",
       {"Z:\\px\\build\\windows\\tools\\", false, true, "", "", "Z:\\px\\build\\windows\\tools\\",
        "Z:\\px\\build\\windows\\app\\", kAppData},
       {"Z:\\px\\build\\windows\\app\\", true},
       kWindows},
  };
  for (const FolderCase& c : cases) {
    // The system is passed in, so the Windows rows are checked on Linux too, and the other way
    // round.
    const SettingsFolder got = ChooseSettingsFolder(c.facts, c.system);
    EXPECT_EQ(got.dir, c.expected.dir) << c.what;
    // Checked apart from the folder because the choice of port list depends on it: a portable
    // folder never falls back to the system-wide list.
    EXPECT_EQ(got.portable, c.expected.portable) << c.what;
  }
}

TEST(SettingsFolder, PortListPath) {
  const SettingsFolder portable{"/home/ana/px/", true};
  const SettingsFolder config{"/home/ana/.config/pixelune/", false};
  const SettingsFolder winPortable{"D:\\Pixelune\\", true};
  const SettingsFolder winConfig{kAppFolder, false};
  // Ends with a separator, while one row below passes the same folder without it and expects the
  // same path: the function adds the separator when it is missing.
  const std::string installed = "C:\\Program Files\\Pixelune\\";
  const struct {
    // A reference, so the four folders above must be declared before the table and outlive it.
    const SettingsFolder& folder;
    // True asks for the list in the settings folder, false for the system-wide one. A portable
    // folder gives the same path for both.
    bool own;
    std::string exeDir;
    HostSystem system;
    // Empty when there is no path to give: on Windows the system-wide list lies beside the
    // program, so an unknown program folder leaves nothing to build on.
    std::string list;
  } cases[] = {
      {portable, true, "/home/ana/px/", HostSystem::kLinux, "/home/ana/px/_port.ini"},
      {portable, false, "/home/ana/px/", HostSystem::kLinux, "/home/ana/px/_port.ini"},
      {config, true, "/usr/bin/", HostSystem::kLinux, "/home/ana/.config/pixelune/_port.ini"},
      {config, false, "/usr/bin/", HostSystem::kLinux, "/etc/pixelune/_port.ini"},
      {winPortable, false, "D:\\Pixelune\\", kWindows, "D:\\Pixelune\\_port.ini"},
      {winConfig, true, installed, kWindows, std::string(kAppFolder) + "_port.ini"},
      // The installer's list beside the program stands for /etc/pixelune's.
      {winConfig, false, installed, kWindows, installed + "_port.ini"},
      {winConfig, false, "C:\\Program Files\\Pixelune", kWindows, installed + "_port.ini"},
      {winConfig, false, "", kWindows, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PortListPath(c.folder, c.own, c.exeDir, c.system), c.list)
        << c.folder.dir << " " << c.own;
}

// The store reads the list from the folder the rule chose, and the system-wide one only
// when the user has none of his own in his configuration folder.
TEST(SettingsFolder, StoreReadsThePortListOfItsFolder) {
  testkit::FakeFileSystem fs;
  testkit::FakePrompts prompts;
  SettingsStore store(fs, prompts);
  // Differs from the settings folder used below, so on Windows the two lists cannot be mistaken
  // for each other.
  fs.programDir = "/opt/pixelune-install/";
  // The store takes no system argument, so the expected place of the system-wide list follows the
  // platform the test is built for.
  const std::string systemList = kThisSystem == HostSystem::kWindows
                                     ? fs.programDir + "_port.ini"
                                     : std::string("/etc/pixelune/_port.ini");
  fs.files[systemList] = "888\r\n632\r\n956\r\n";

  fs.portable = true;  // a build folder without a list: no system list either
  // The system-wide list already exists here, so an empty result proves that it was passed over
  // and not just absent.
  EXPECT_TRUE(store.LoadPortList().empty());

  fs.portable = false;
  // In this fake, exeDir stands for the chosen settings folder, as the check of SettingsPath below
  // confirms; programDir is where the program itself lies.
  fs.exeDir = "/home/ana/.config/pixelune/";
  // The user's folder has no list yet, so the system-wide one is read. The CR LF after the last
  // entry adds no empty fourth one.
  EXPECT_EQ(store.LoadPortList(), (std::vector<std::string>{"888", "632", "956"}));
  fs.files[fs.exeDir + "_port.ini"] = "";  // an empty list of his own still wins
  EXPECT_TRUE(store.LoadPortList().empty());
  fs.files[fs.exeDir + "_port.ini"] = "636\r\n";
  EXPECT_EQ(store.LoadPortList(), (std::vector<std::string>{"636"}));
  EXPECT_EQ(store.SettingsPath(), "/home/ana/.config/pixelune/param.ini");
  // A missing or empty list is a normal state, so none of these loads may show a message.
  EXPECT_TRUE(prompts.messages.empty());
}

}  // namespace
}  // namespace pixelune
