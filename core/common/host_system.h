#pragma once
// The system a path or a message is meant for. The rules that differ take it as a value, so
// both systems' branches run in the tests wherever they are built; the program passes
// kThisSystem.
#include <cstddef>
#include <string>
#include <string_view>

namespace pixelune {

enum class HostSystem { kLinux, kWindows };

#ifdef _WIN32
inline constexpr HostSystem kThisSystem = HostSystem::kWindows;
#else
inline constexpr HostSystem kThisSystem = HostSystem::kLinux;
#endif

// The separator the system writes; Windows reads "/" as well.
constexpr char PathSeparator(HostSystem system) {
  return system == HostSystem::kWindows ? '\\' : '/';
}

// Where the last folder separator of `path` is, npos when it has none. A Linux name may hold
// a "\": only Windows takes it as a separator.
constexpr std::size_t LastSeparator(std::string_view path, HostSystem system) {
  return system == HostSystem::kWindows ? path.find_last_of("\\/") : path.rfind('/');
}

// The last component of `path`: all of it when it names no folder.
constexpr std::string_view FileNamePart(std::string_view path, HostSystem system) {
  const std::size_t at = LastSeparator(path, system);
  return at == std::string_view::npos ? path : path.substr(at + 1);
}

// A folder as the settings keep one: ending with a separator.
std::string WithSeparator(std::string dir, HostSystem system);

// An absolute path: "/…" on Linux; on Windows a drive's root ("C:\…") or a share ("\\…").
bool IsAbsolutePath(std::string_view path, HostSystem system);

}  // namespace pixelune
