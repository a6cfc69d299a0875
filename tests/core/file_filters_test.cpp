#include "common/file_filters.h"

#include <gtest/gtest.h>

#include "shell/profiles.h"

namespace pixelune {
namespace {

TEST(FileFilters, EntryExtension) {
  const struct {
    const char* filter;
    int index;
    const char* ext;
  } cases[] = {
      {kProfileFilter, 1, ""},  // *.*
      {kProfileFilter, 2, "txt"},
      {kProfileFilter, 3, "ini"},
      {kProfileFilter, 4, ""},  // no such entry
      {kProfileFilter, 0, ""},
      {"Executable de seti commander (seticommander.exe)|seticommander.exe", 1, ""},
      {"Images|*.png;*.bmp", 1, ""},
      {"Tout|*", 1, ""},
      {"dangling", 1, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FilterExtension(c.filter, c.index), c.ext) << c.filter << " " << c.index;
}

TEST(FileFilters, NameWithoutExtensionGetsTheDialogsSuffix) {
  constexpr HostSystem kWindows = HostSystem::kWindows;
  const struct {
    const char* typed;
    int chosen;
    const char* saved;
    HostSystem system = HostSystem::kLinux;
  } cases[] = {
      {"/home/u/prof1", 3, "/home/u/prof1.ini"},
      {"/home/u/prof1", 2, "/home/u/prof1.txt"},      // the chosen entry's own extension
      {"/home/u/prof1", 1, "/home/u/prof1"},          // "*.*" names none: kept as typed
      {"/home/u/prof1", 0, "/home/u/prof1.ini"},      // no entry known: the default one's
      {"/home/u/prof1.txt", 3, "/home/u/prof1.txt"},  // another extension stays as typed
      {"/home/u/prof1.INI", 3, "/home/u/prof1.INI"},
      {"/home/u/my.dir/prof1", 3, "/home/u/my.dir/prof1.ini"},  // only the last part counts
      {"/home/u/.profile", 3, "/home/u/.profile.ini"},
      {"/home/u/Été", 3, "/home/u/Été.ini"},
      {"prof1", 3, "prof1.ini"},
      {"/home/u/a.b\\prof1", 3, "/home/u/a.b\\prof1"},  // on Linux "\" is part of the name
      {"C:\\Users\\u\\my.dir\\prof1", 3, "C:\\Users\\u\\my.dir\\prof1.ini", kWindows},
      {"C:\\Users\\u\\my.dir/prof1", 3, "C:\\Users\\u\\my.dir/prof1.ini", kWindows},
      {"C:\\Users\\u\\prof1.txt", 3, "C:\\Users\\u\\prof1.txt", kWindows},
      {"C:\\Users\\u\\.profile", 3, "C:\\Users\\u\\.profile.ini", kWindows},
  };
  for (const auto& c : cases)
    EXPECT_EQ(
        WithDefaultExtension(c.typed, kProfileFilter, c.chosen, kProfileFilterIndex, c.system),
        c.saved)
        << c.typed << " " << c.chosen;
  // A filter with no extension anywhere leaves the name alone.
  EXPECT_EQ(WithDefaultExtension("/x/seti", "Seti (seticommander.exe)|seticommander.exe", 1, 1),
            "/x/seti");
}

}  // namespace
}  // namespace pixelune
