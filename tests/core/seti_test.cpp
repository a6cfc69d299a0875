#include "sources/seti.h"

#include <gtest/gtest.h>

#include "fakes/fakes.h"
#include "shell/shell.h"

namespace pixelune {
namespace {

using namespace testkit;

// Puts four lines before the tested one and one after it, so a reader that picks the wrong line
// finds no number.
std::string State(const std::string& fifthLine) {
  return "a\nb\nc\nd\n" + fifthLine + "\nf\n";
}

TEST(Seti, ProgressIsTheFifthLineFractionAsWholePercent) {
  const struct {
    std::string state;
    int percent;
  } cases[] = {
      {State("prog=0.56789"), 56},
      {State("prog=0.999"), 99},
      {State("prog=1.0"), 100},
      {State("prog=1"), 100},
      {State("prog=0,5"), 0},    // comma: reading stops at it
      {State("prog=0.29"), 29},  // binary floating point would give 28
      {State("prog=0.5xyz"), 50},
      {State("prog= 0.25"), 25},
      {State("prog=.75"), 75},
      {State("prog=abc"), 0},
      {State("prog="), 0},
      {State("prog"), 0},
      {"a\nb\nc\nd\nprog=0.5", 50},             // no line feed after the fifth line
      {"a\r\nb\r\nc\r\nd\r\nprog=0.5\r\n", 0},  // CR LF: the first line is just "a"
      {"a\nb\nc\r\nd\nprog=0.5\n", 0},          // the read stops at the carriage return
      {"a\nb\nc\n", 0},                         // too short
      {"", 0},
      {State("prog=-0.555"), -56},
      {State("prog=4.397135e-01"), 43},  // an exponent continues the number
      {State("prog=1.5e-05"), 0},
      {State("prog=5E+1"), 5000},
      {State("prog=0.5e"), 50},  // nothing after the "e": it ends the number
  };
  // The fraction times 100 is rounded down, not to the nearest: 0.56789 gives 56, and -0.555 gives
  // -55.5 and so -56.
  for (const auto& c : cases) EXPECT_EQ(SetiPercentFromState(c.state), c.percent) << c.state;
}

TEST(Seti, WildcardsFollowTheWindowsRules) {
  const struct {
    const char* name;
    const char* pattern;
    bool match;
  } cases[] = {
      {"scmd_work_unit.sah", "scmd_work_unit.*", true},
      {"SCMD_Work_Unit.SAH", "scmd_work_unit.*", true},
      {"scmd_work_unit", "scmd_work_unit.*", true},  // no extension at all
      {"scmd_work_unit.", "scmd_work_unit.*", true},
      {"scmd_work_unit.a.b", "scmd_work_unit.*", true},
      {"scmd_work_unit2.sah", "scmd_work_unit.*", false},
      {"xscmd_work_unit.sah", "scmd_work_unit.*", false},
      {"scmd_work_uni", "scmd_work_unit.*", false},
      {"abc", "a?c", true},
      {"ac", "a?c", false},
      {"a.b", "*.*", true},
      {"ab", "*.*", true},
      {"aXbXc", "a*b*c", true},
      {"aXbX", "a*b*c", false},
  };
  // The name comes first, the pattern second. Case is ignored, ".*" also accepts a name with no
  // dot, and the "?" in "a?c" needs a character to stand for.
  for (const auto& c : cases)
    EXPECT_EQ(WildcardMatch(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
}

struct SetiRig {
  FakeFileSystem fs;
  LcdSettings settings;
  // Built from fs and settings, so it must stay declared after them. Changes made to settings
  // later, as in the constructor below, are still seen by the source.
  SetiSource seti{fs, settings};
  SetiRig() { settings.rep_seti = "/opt/seti/"; }
};

TEST(Seti, CountsMatchingFilesButNotFolders) {
  SetiRig r;
  for (const char* name : {"scmd_work_unit.001", "scmd_work_unit.002", "SCMD_WORK_UNIT.sah",
                           "readme.txt", "scmd_work_unit2.001"})
    r.fs.files[std::string("/opt/seti/Todo/") + name] = "x";
  r.fs.dirs.insert("/opt/seti/Todo/scmd_work_unit.dir");
  r.fs.files["/opt/seti/Done/scmd_work_unit"] = "x";
  r.fs.files["/opt/seti/Other/scmd_work_unit.1"] = "x";
  // "readme.txt" and "scmd_work_unit2.001" fail the pattern and the ".dir" entry is a folder,
  // which leaves three.
  EXPECT_EQ(r.seti.CachedUnits(), 3);
  EXPECT_EQ(r.seti.DoneUnits(), 1);

  r.settings.rep_seti = "/nowhere/";
  EXPECT_EQ(r.seti.CachedUnits(), 0);
}

TEST(Seti, AccentedFolderIsFoundOnTheFileSystem) {
  SetiRig r;
  // The settings hold one byte per accented letter, the file system UTF-8. The literals are split
  // because the "a" that follows is a hex digit and would be read as part of the escape.
  r.settings.rep_seti =
      "/home/l\xE9"
      "a/seti/";  // as the settings hold it
  r.fs.files
      ["/home/l\xC3\xA9"
       "a/seti/Todo/scmd_work_unit.1"] = "x";  // as the OS names it
  r.fs.files
      ["/home/l\xC3\xA9"
       "a/seti/Work0/state.sah"] = State("prog=0.42");
  EXPECT_EQ(r.seti.CachedUnits(), 1);
  EXPECT_EQ(r.seti.Progress(), 42);
}

TEST(Seti, AnEmptyFolderMeansTheCurrentDirectory) {
  SetiRig r;
  r.settings.rep_seti.clear();
  r.fs.files["Todo/scmd_work_unit.1"] = "x";
  r.fs.files["Work0/state.sah"] = State("prog=0.42");
  EXPECT_EQ(r.seti.CachedUnits(), 1);
  EXPECT_EQ(r.seti.Progress(), 42);
}

TEST(Seti, MissingOrUnreadableStateFileShowsZero) {
  SetiRig r;
  EXPECT_EQ(r.seti.Progress(), 0);
  r.fs.files["/opt/seti/Work0/state.sah"] = State("prog=0.56789");
  EXPECT_EQ(r.seti.Progress(), 56);
  r.fs.unreadable.insert("/opt/seti/Work0/state.sah");
  // The same object went from 0 to 56 and back to 0, so each call reads the file again and no
  // earlier percentage is kept.
  EXPECT_EQ(r.seti.Progress(), 0);
}

TEST(Seti, FolderFromThePathBox) {
  constexpr HostSystem kLinux = HostSystem::kLinux, kWindows = HostSystem::kWindows;
  const struct {
    HostSystem system;
    const char* path;
    const char* folder;
  } cases[] = {
      {kLinux, "/opt/seti/seticommander.exe", "/opt/seti/"},
      {kLinux, "/opt/seti/", "/opt/seti/"},
      {kLinux, "/opt/se", "/opt/"},
      {kLinux, "seticommander.exe", ""},
      {kLinux, "/", "/"},
      {kLinux, "", ""},
      {kLinux, "/opt/a\\b.exe", "/opt/"},  // a Linux name may hold a "\"
      {kWindows, "C:\\Program Files\\SETI\\seticommander.exe", "C:\\Program Files\\SETI\\"},
      {kWindows, "C:\\seticommander.exe", "C:\\"},
      {kWindows, "C:/SETI/seticommander.exe", "C:/SETI/"},
      {kWindows, "C:\\SETI/Work0\\state.sah", "C:\\SETI/Work0\\"},
      {kWindows, "\\\\srv\\seti\\seticommander.exe", "\\\\srv\\seti\\"},
      {kWindows, "C:seticommander.exe", ""},
  };
  // The text is cut after its last separator, so a half-typed "/opt/se" gives "/opt/". A drive
  // colon is not a separator.
  for (const auto& c : cases) EXPECT_EQ(SetiFolderFromPath(c.path, c.system), c.folder) << c.path;
}

TEST(Seti, EveryKeystrokeInThePathBoxSavesTheFolder) {
  FakeFileSystem fs;
  FakePrompts prompts;
  SettingsStore store(fs, prompts);
  LcdSettings s{.TypeLCD = kZarvik, .COM = 1, .C = 20, .L = 4, .refresh = 1, .scrolling = 1};
  const std::string path = fs.exeDir + "param.ini";
  const std::pair<const char*, const char*> typed[] = {
      {"/", "/"}, {"/o", "/"}, {"/opt/", "/opt/"}, {"/opt/s", "/opt/"}, {"", ""}};
  for (const auto& [text, folder] : typed) {
    // "/" and "/o" give the same folder. Erasing the file first proves that the second keystroke
    // saves too.
    fs.files.erase(path);
    EXPECT_TRUE(ApplySetiPath(text, s, store));
    EXPECT_EQ(s.rep_seti, folder);
    ASSERT_TRUE(fs.files.count(path)) << text;
    // The line end is part of the search, otherwise "rep_seti=/" would also be found in
    // "rep_seti=/opt/".
    EXPECT_NE(fs.files[path].find(std::string("rep_seti=") + folder + "\r\n"), std::string::npos)
        << text;
  }
}

}  // namespace
}  // namespace pixelune
