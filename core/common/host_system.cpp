/*
 * Completes folder paths with their final separator and tells absolute paths from relative ones,
 * by the rules of the system passed in and without touching the disk.
 */
#include "common/host_system.h"

namespace pixelune {

std::string WithSeparator(std::string dir, HostSystem system) {
  // The empty test must stay: for "" both npos and size() - 1 are the largest size_t, so the
  // comparison alone would find a separator.
  if (dir.empty() || LastSeparator(dir, system) != dir.size() - 1) dir += PathSeparator(system);
  return dir;
}

bool IsAbsolutePath(std::string_view path, HostSystem system) {
  if (system == HostSystem::kLinux) return path.starts_with('/');
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (path.size() >= 2 && separator(path[0]) && separator(path[1])) return true;  // a share
  // Three characters are needed: "C:" and "C:x" depend on the drive's current folder and count as
  // relative.
  const bool letter = path.size() >= 3 &&
                      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return letter && path[1] == ':' && separator(path[2]);
}

}  // namespace pixelune
