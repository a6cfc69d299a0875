#pragma once
// Where the files that used to lie beside the executable live: "param.ini", "_port.ini",
// the "com<n>" links and the "parport-<hex>" sockets.
//
// A folder the user owns (the build folder, a copied folder) keeps them beside the
// executable, so it can be carried around as it is. An installed program (/usr/bin, or
// Program Files) keeps them in the user's configuration folder instead.
#include <string>

#include "common/host_system.h"

namespace pixelune {

inline constexpr const char* kSystemPortListPath = "/etc/pixelune/_port.ini";
// The settings' folder under %APPDATA%.
inline constexpr const char* kWindowsAppFolder = "Pixelune";

// What the choice depends on, as found when the program starts.
struct FolderFacts {
  std::string exeDir;                // folder of the executable, ending with a separator
  bool exeDirHoldsSettings = false;  // a file named exactly "param.ini" is there
  bool exeDirWritable = false;       // the user may create files there
  std::string xdgConfigHome;         // $XDG_CONFIG_HOME as set, or empty (Linux)
  std::string home;                  // the user's home folder, or empty (Linux)
  // Where a build puts the companion programs, and the window whose settings they share;
  // empty for a program that was not built with them.
  std::string buildToolsDir;
  std::string buildWindowDir;
  std::string appData;  // %APPDATA% as set, or empty (Windows)
};

struct SettingsFolder {
  std::string dir;        // ending with a separator
  bool portable = false;  // true: the executable's own folder
};

// True for the folders a package installs programs into; root may write there, but a
// settings file does not belong beside /usr/bin/pixelune.
bool IsSystemProgramDir(const std::string& dir);

// A companion program in its build folder uses the window's folder of that build, so both read
// the file the window's wizard wrote.
// On Linux, otherwise beside the executable when its folder holds "param.ini" or the user may
// write there (a system program folder never counts as writable); otherwise
// $XDG_CONFIG_HOME/pixelune/ when that variable is an absolute path, else ~/.config/pixelune/.
// On Windows, otherwise beside the executable only when its folder holds "param.ini" and the
// user may write there; otherwise %APPDATA%\Pixelune\.
// Without any such folder the executable's folder is all there is.
SettingsFolder ChooseSettingsFolder(const FolderFacts& facts, HostSystem system = kThisSystem);

// The "_port.ini" to read: the user's own when there is one; in the configuration folder,
// the one installed for everyone otherwise: /etc/pixelune/ on Linux, beside the program
// (`exeDir`) on Windows, none when that folder is unknown.
std::string PortListPath(const SettingsFolder& folder, bool userHasPortList,
                         const std::string& exeDir, HostSystem system = kThisSystem);

}  // namespace pixelune
