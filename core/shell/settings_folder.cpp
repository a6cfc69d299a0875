#include "shell/settings_folder.h"

#include <array>
#include <string_view>

#include "shell/settings.h"

namespace pixelune {
namespace {

std::string WithSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

bool IsSystemProgramDir(const std::string& dir) {
  const std::string d = WithSlash(dir);
  constexpr std::array<std::string_view, 3> kRoots = {"/usr/", "/bin/", "/sbin/"};
  for (const std::string_view root : kRoots)
    if (StartsWith(d, root)) return true;
  return false;
}

SettingsFolder ChooseSettingsFolder(const FolderFacts& facts) {
  const std::string exeDir = WithSlash(facts.exeDir);
  if (!facts.buildToolsDir.empty() && !facts.buildWindowDir.empty() &&
      exeDir == WithSlash(facts.buildToolsDir))
    return {WithSlash(facts.buildWindowDir), true};
  if (facts.exeDirHoldsSettings || (facts.exeDirWritable && !IsSystemProgramDir(exeDir)))
    return {exeDir, true};
  // A relative XDG_CONFIG_HOME is to be ignored: it would depend on the current folder.
  if (!facts.xdgConfigHome.empty() && facts.xdgConfigHome.front() == '/')
    return {WithSlash(facts.xdgConfigHome) + "pixelune/", false};
  if (!facts.home.empty() && facts.home.front() == '/')
    return {WithSlash(facts.home) + ".config/pixelune/", false};
  return {exeDir, true};
}

std::string PortListPath(const SettingsFolder& folder, bool userHasPortList) {
  if (folder.portable || userHasPortList) return folder.dir + kPortListFileName;
  return kSystemPortListPath;
}

}  // namespace pixelune
