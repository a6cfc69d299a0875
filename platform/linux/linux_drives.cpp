/*
 * Finds the mounted filesystems that count as fixed drives and measures their space. FixedVolumes
 * parses the mount table, turns each entry into a kernel device name, filters on type, name and
 * removable flag, then looks up a label for each device kept. The file lookups report through
 * error codes, so a failed one drops the entry, leaves the label empty or falls back instead of
 * throwing. The root is moved to the front before duplicates are removed, and that order matters.
 */
#include "linux_drives.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "common/cp1252.h"
#include "linux_memory_status.h"

namespace pixelune {
namespace {

namespace fs = std::filesystem;

// The pieces are views into `line`, whose text must outlive them. Two blanks in a row give an
// empty field, so later positions still count correctly.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> out;
  while (!line.empty()) {
    const std::size_t blank = line.find(' ');
    out.push_back(line.substr(0, blank));
    if (blank == std::string_view::npos) break;
    line.remove_prefix(blank + 1);
  }
  return out;
}

}  // namespace

std::vector<MountinfoEntry> ParseMountinfo(std::string_view text) {
  std::vector<MountinfoEntry> mounts;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const auto f = Fields(line);
    // id parent maj:min root mountpoint options [optional...] - fstype source superoptions
    // The separator comes after the six fixed fields; one before them is a broken line.
    if (f.size() < 9) continue;
    // The size test above makes begin() + 6 valid, and starting there keeps a mount point named
    // "-" from passing for the separator. In "36 35 98:0 / /mnt rw shared:1 - ext4 /dev/sda1 rw"
    // it is field 7, followed by the type and the source.
    const auto dash = std::find(f.begin() + 6, f.end(), "-");
    if (dash == f.end() || f.end() - dash < 3) continue;
    // Escapes are undone only after the split: a decoded blank would otherwise cut a path in two.
    mounts.push_back(
        {std::string(f[2]), UnescapeOctal(f[4]), UnescapeOctal(dash[1]), UnescapeOctal(dash[2])});
  }
  return mounts;
}

namespace {

bool LocalFsType(const std::string& type) {
  static const char* const kNotLocal[] = {"iso9660", "udf", "squashfs", "tmpfs", "ramfs",
                                          "overlay", "nfs", "nfs4",     "cifs",  "smb3",
                                          "smbfs",   "9p",  "ceph",     "fuse",  "erofs"};
  for (const char* t : kNotLocal)
    if (type == t) return false;
  // "fuseblk" passes as local, since it is neither "fuse" nor begins with "fuse.". A type not
  // listed counts as local too.
  return !type.starts_with("fuse.");
}

bool VirtualDevice(const std::string& name) {
  static const char* const kPrefixes[] = {"loop", "sr", "ram", "zram", "fd", "nbd", "rbd"};
  for (const char* p : kPrefixes)
    if (name.starts_with(p)) return true;
  return false;
}

// Gives -1 for any other character, which callers must test before combining digits.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string UnescapeOctal(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // Three characters must follow the backslash, else it is copied as it is. Decoded text isn't
    // read again: "\134040" gives a backslash and "040", not a blank.
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string_view d = field.substr(i + 1, 3);
      if (std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        // For "\040" this is 0 + 4 * 8 + 0 = 32, a blank.
        out += static_cast<char>(((d[0] - '0') << 6) | ((d[1] - '0') << 3) | (d[2] - '0'));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

std::string UnescapeHex(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
      const int hi = HexDigit(name[i + 2]), lo = HexDigit(name[i + 3]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 3;
        continue;
      }
    }
    out += name[i];
  }
  return out;
}

std::string LinuxDrives::DeviceName(const std::string& majorMinor,
                                    const std::string& source) const {
  // The link for "8:1" ends in the kernel's name, such as "sda1". The fallback below cuts five
  // characters off `source`, so callers must have checked that it begins with "/dev/".
  std::error_code ec;
  const fs::path link = fs::read_symlink(fs::path(roots_.sys) / "dev/block" / majorMinor, ec);
  std::string name;
  if (!ec) {
    name = link.filename().string();
  } else {
    // btrfs and the like report an anonymous device number: follow the source instead.
    const fs::path dev = fs::path(roots_.dev) / source.substr(5);
    // Resolving links turns a /dev/mapper name into its dm-N node, the name used under
    // class/block.
    const fs::path real = fs::canonical(dev, ec);
    name = (ec ? dev : real).filename().string();
  }
  if (name.empty() || !fs::exists(fs::path(roots_.sys) / "class/block" / name, ec)) return {};
  return name;
}

bool LinuxDrives::Removable(const std::string& device) const {
  std::error_code ec;
  // The resolved path nests a partition in its disk, as in block/sda/sda1, which is what makes the
  // parent step below work. A device that can't be resolved counts as not removable.
  fs::path node = fs::canonical(fs::path(roots_.sys) / "class/block" / device, ec);
  if (ec) return false;
  // A partition's flag lives on its disk, the folder above it.
  if (fs::exists(node / "partition", ec)) node = node.parent_path();
  const std::string flag = ReadSmallFile((node / "removable").string());
  return !flag.empty() && flag[0] == '1';
}

std::string LinuxDrives::Label(const std::string& device) const {
  std::error_code ec;
  const fs::path dir = fs::path(roots_.dev) / "disk/by-label";
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    // Its own error code, because setting `ec` would end the loop: one dangling link must not hide
    // the labels after it.
    std::error_code lec;
    const fs::path target = fs::canonical(it->path(), lec);
    if (!lec && target.filename() == device)
      return Utf8ToCp1252(UnescapeHex(it->path().filename().string()));
  }
  return {};
}

std::vector<FixedVolume> LinuxDrives::FixedVolumes() {
  struct Candidate {
    std::string device;
    std::string mountPoint;
  };
  std::vector<Candidate> found;
  for (const MountinfoEntry& m : ParseMountinfo(ReadSmallFile(roots_.mountinfo))) {
    if (!m.source.starts_with("/dev/") || !LocalFsType(m.fsType)) continue;
    const std::string device = DeviceName(m.majorMinor, m.source);
    if (device.empty() || VirtualDevice(device) || Removable(device)) continue;
    found.push_back({device, m.mountPoint});
  }
  // The root's device is C, whatever line it stands on.
  const auto root = std::find_if(found.begin(), found.end(),
                                 [](const Candidate& c) { return c.mountPoint == "/"; });
  // Moves the root to the front and keeps the others in order: /boot, /data, / becomes /, /boot,
  // /data. A swap would not.
  if (root != found.end()) std::rotate(found.begin(), root, root + 1);

  std::vector<FixedVolume> volumes;
  std::vector<std::string> taken;
  for (const Candidate& c : found) {
    // The first mount of a device wins. With the root already in front, "/" is kept even if the
    // same device was mounted elsewhere on an earlier line. Two partitions of one disk have
    // different names and stay two volumes.
    if (std::find(taken.begin(), taken.end(), c.device) != taken.end()) continue;
    taken.push_back(c.device);
    volumes.push_back({c.mountPoint, Label(c.device)});
  }
  return volumes;
}

std::optional<VolumeSpace> LinuxDrives::Space(const std::string& mountPoint) {
  struct statvfs st {};
  if (::statvfs(mountPoint.c_str(), &st) != 0) return std::nullopt;
  // Block counts are in units of f_frsize: 1000 blocks of 4096 make 4,096,000 bytes. Widening
  // before the product avoids overflow where these fields are 32 bits.
  return VolumeSpace{static_cast<std::uint64_t>(st.f_blocks) * st.f_frsize,
                     static_cast<std::uint64_t>(st.f_bfree) * st.f_frsize};
}

}  // namespace pixelune
