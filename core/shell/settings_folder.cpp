#include "shell/settings_folder.h"

#include <array>
#include <string_view>

#include "common/host_system.h"
#include "shell/settings.h"

namespace pixelune {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

bool IsSystemProgramDir(const std::string& dir) {
  const std::string d = WithSeparator(dir, HostSystem::kLinux);
  constexpr std::array<std::string_view, 3> kRoots = {"/usr/", "/bin/", "/sbin/"};
  for (const std::string_view root : kRoots)
    if (StartsWith(d, root)) return true;
  return false;
}

SettingsFolder ChooseSettingsFolder(const FolderFacts& facts, HostSystem system) {
  const auto dir = [system](const std::string& d) { return WithSeparator(d, system); };
  const std::string exeDir = dir(facts.exeDir);
  if (!facts.buildToolsDir.empty() && !facts.buildWindowDir.empty() &&
      exeDir == dir(facts.buildToolsDir))
    return {dir(facts.buildWindowDir), true};
  if (system == HostSystem::kWindows) {
    // Stricter than on Linux: an administrator may write to Program Files, and a param.ini
    // left there (or put there for everyone) must not become every user's. Only a folder the
    // user carries with his own param.ini (an unzipped copy on a stick) keeps it beside the
    // program; a folder that cannot take a save would lose every change.
    if (facts.exeDirHoldsSettings && facts.exeDirWritable) return {exeDir, true};
    // Relative, it would depend on the current folder.
    if (IsAbsolutePath(facts.appData, system))
      return {dir(facts.appData) + kWindowsAppFolder + "\\", false};
    return {exeDir, true};
  }
  if (facts.exeDirHoldsSettings || (facts.exeDirWritable && !IsSystemProgramDir(exeDir)))
    return {exeDir, true};
  // A relative XDG_CONFIG_HOME is to be ignored: it would depend on the current folder.
  if (IsAbsolutePath(facts.xdgConfigHome, system))
    return {dir(facts.xdgConfigHome) + "pixelune/", false};
  if (IsAbsolutePath(facts.home, system)) return {dir(facts.home) + ".config/pixelune/", false};
  return {exeDir, true};
}

std::string PortListPath(const SettingsFolder& folder, bool userHasPortList,
                         const std::string& exeDir, HostSystem system) {
  if (folder.portable || userHasPortList) return folder.dir + kPortListFileName;
  if (system == HostSystem::kWindows)
    return exeDir.empty() ? std::string() : WithSeparator(exeDir, system) + kPortListFileName;
  return kSystemPortListPath;
}

}  // namespace pixelune
