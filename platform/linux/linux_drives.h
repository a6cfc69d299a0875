#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/drives.h"

namespace pixelune {

// Where the drive listing looks; tests point these at a fake tree.
struct DriveRoots {
  std::string mountinfo = "/proc/self/mountinfo";
  std::string sys = "/sys";
  std::string dev = "/dev";
};

// The fixed volumes are the mounted filesystems of local, non-removable block devices:
// no loop, optical, RAM, network, tmpfs or overlay mounts, and each device once (a bind
// mount or a second btrfs subvolume of the same device is not another drive). The root
// filesystem comes first, then the others in mount order.
class LinuxDrives : public Drives {
 public:
  explicit LinuxDrives(DriveRoots roots = {}) : roots_(std::move(roots)) {}
  std::vector<FixedVolume> FixedVolumes() override;
  // statvfs: the whole volume's free blocks, not only those left to this user.
  std::optional<VolumeSpace> Space(const std::string& mountPoint) override;

 private:
  std::string DeviceName(const std::string& majorMinor, const std::string& source) const;
  bool Removable(const std::string& device) const;
  std::string Label(const std::string& device) const;

  DriveRoots roots_;
};

// One line of /proc/self/mountinfo, its escapes undone.
struct MountinfoEntry {
  std::string majorMinor, mountPoint, fsType, source;
  bool operator==(const MountinfoEntry&) const = default;
};

// The well-formed lines of a mountinfo text, in order; others are skipped.
std::vector<MountinfoEntry> ParseMountinfo(std::string_view text);

// "\040" and the like in /proc/self/mountinfo fields.
std::string UnescapeOctal(std::string_view field);
// "\x20" and the like in /dev/disk/by-label names.
std::string UnescapeHex(std::string_view name);

}  // namespace pixelune
