/*
 * Builds a small fake machine in a temporary folder and checks which mounts LinuxDrives reports as
 * fixed volumes, in what order and with which labels. Device entries, label links and a mount
 * table are written first; LinuxDrives then gets their three roots and reads them as it would the
 * real ones. The space test runs on the real machine instead. The last two tests feed the text
 * parsers directly, with no files.
 */
#include "linux_drives.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "helpers/temp_dir.h"

namespace pixelune {
namespace {

namespace fs = std::filesystem;

// A throw-away /proc, /sys and /dev shaped like a real machine's.
class DriveTree {
 public:
  void File(const std::string& path, const std::string& text = "") { dir_.Write(path, text); }
  // The target is stored as given, so a relative one counts from the link's own folder, and it
  // need not exist yet.
  void Link(const std::string& path, const std::string& target) {
    fs::create_directories((root_ / path).parent_path());
    fs::create_symlink(target, root_ / path);
  }
  // A block device under devices/, reachable by name and number like the kernel's.
  void Device(const std::string& devPath, const std::string& majorMinor, bool partition,
              const std::string& removable = "0") {
    const std::string name = fs::path(devPath).filename().string();
    // A partition gets no "removable" file, as in sysfs. Whether sdb1 can be unplugged therefore
    // has to be learned from its parent sdb.
    if (partition)
      File("sys/devices/" + devPath + "/partition", "1\n");
    else
      File("sys/devices/" + devPath + "/removable", removable + "\n");
    // Both link folders lie two levels below sys, so "../../devices/block/sda/sda1" leads to
    // sys/devices/block/sda/sda1 from either of them.
    Link("sys/class/block/" + name, "../../devices/" + devPath);
    Link("sys/dev/block/" + majorMinor, "../../devices/" + devPath);
    File("dev/" + name);
  }
  DriveRoots Roots() const {
    return {(root_ / "mountinfo").string(), (root_ / "sys").string(), (root_ / "dev").string()};
  }

 private:
  testkit::TempDir dir_;
  // Refers into dir_, so dir_ stays declared first: members are initialised in that order.
  const fs::path& root_ = dir_.path;
};

// "/" moves to the front and the rest keep the table's order. Dropped are the bind mount of 8:2,
// already listed as "/", the removable sdb1 and sr0, both loop devices, and mounts with no local
// block device behind them.
TEST(LinuxDrives, ListsLocalFixedVolumesOncePerDeviceRootFirst) {
  DriveTree t;
  t.Device("block/sda", "8:0", false);
  t.Device("block/sda/sda1", "8:1", true);
  t.Device("block/sda/sda2", "8:2", true);
  t.Device("block/sdb", "8:16", false, "1");
  t.Device("block/sdb/sdb1", "8:17", true);
  t.Device("block/sdc", "8:32", false);
  t.Device("block/sdc/sdc1", "8:33", true);
  t.Device("block/nvme0n1", "259:0", false);
  t.Device("block/nvme0n1/nvme0n1p2", "259:2", true);
  t.Device("virtual/block/dm-0", "254:0", false);
  t.Device("virtual/block/loop0", "7:0", false);
  t.Device("virtual/block/loop1", "7:1", false);
  t.Device("block/sr0", "11:0", false, "1");
  // The table names this volume /dev/mapper/vg-var while its label link leads to dm-0, so both
  // links must be resolved before the two match.
  t.Link("dev/mapper/vg-var", "../dm-0");
  t.Link("dev/disk/by-label/EFI", "../../sda1");
  t.Link(
      "dev/disk/by-label/Donn\xC3\xA9"
      "es\\x20perso",
      "../../nvme0n1p2");
  t.Link("dev/disk/by-label/VAR", "../../dm-0");
  t.Link("dev/disk/by-label/STICK", "../../sdb1");
  // The btrfs lines carry 0:40 and 0:41, numbers with no entry under sys/dev/block; only their
  // source /dev/sdc1 leads to the disk. It is the same source twice, so /data2 is dropped.
  t.File("mountinfo",
         "21 1 259:2 / /home/my\\040data rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw\n"
         "22 1 8:2 / / rw,relatime shared:2 - ext4 /dev/sda2 rw\n"
         "23 22 8:1 / /boot/efi rw - vfat /dev/sda1 rw\n"
         "24 22 8:2 /srv /srv/bind rw - ext4 /dev/sda2 rw\n"
         "25 22 8:17 / /media/usb rw - vfat /dev/sdb1 rw\n"
         "26 22 7:0 / /snap/core ro - squashfs /dev/loop0 ro\n"
         "27 22 0:30 / /tmp rw - tmpfs tmpfs rw\n"
         "28 22 0:31 / /mnt/nfs rw - nfs4 server:/export rw\n"
         "29 22 11:0 / /media/cd ro - iso9660 /dev/sr0 ro\n"
         "30 22 0:40 / /data rw - btrfs /dev/sdc1 rw,subvol=/@data\n"
         "31 22 0:41 / /data2 rw - btrfs /dev/sdc1 rw,subvol=/@other\n"
         "32 22 0:26 / /proc rw - proc proc rw\n"
         "33 22 254:0 / /var rw - ext4 /dev/mapper/vg-var rw\n"
         "34 22 7:1 / /mnt/image rw - ext4 /dev/loop1 rw\n"
         "35 22 0:50 / /merged rw - overlay overlay rw\n"
         "garbage line\n");

  LinuxDrives drives(t.Roots());
  const auto volumes = drives.FixedVolumes();
  // Labels come from the link names: \x20 becomes a space and the UTF-8 pair C3 A9 becomes the
  // single byte E9. A volume without a label link, such as sda2, gets an empty label.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"/", ""},
      {"/home/my data",
       "Donn\xE9"
       "es perso"},  // Windows-1252 label
      {"/boot/efi", "EFI"},
      {"/data", ""},
      {"/var", "VAR"},
  };
  ASSERT_EQ(volumes.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(volumes[i].mountPoint, expected[i].first) << i;
    EXPECT_EQ(volumes[i].label, expected[i].second) << i;
  }
}

TEST(LinuxDrives, MissingMountTableGivesNoVolumes) {
  DriveTree t;
  LinuxDrives drives(t.Roots());
  EXPECT_TRUE(drives.FixedVolumes().empty());
}

TEST(LinuxDrives, SpaceOfARealMountAndOfNothing) {
  LinuxDrives drives;
  const auto root = drives.Space("/");
  ASSERT_TRUE(root.has_value());
  EXPECT_GT(root->totalBytes, 0u);
  EXPECT_LE(root->freeBytes, root->totalBytes);
  EXPECT_FALSE(drives.Space("/no/such/mount/point").has_value());
  drives.FixedVolumes();  // whatever this machine holds, reading it must not fail
}

// \040, \011 and \134 are octal for space, tab and backslash. An escape that is cut short or has
// wrong digits stays in the text unchanged.
TEST(LinuxDrives, UnescapesMountAndLabelNames) {
  EXPECT_EQ(UnescapeOctal("/mnt/a\\040b\\011c\\134d"), "/mnt/a b\tc\\d");
  EXPECT_EQ(UnescapeOctal("/x\\04"), "/x\\04");
  EXPECT_EQ(UnescapeHex("My\\x20Disk\\x2f"), "My Disk/");
  EXPECT_EQ(UnescapeHex("a\\x2"), "a\\x2");
  EXPECT_EQ(UnescapeHex("a\\xZZ"), "a\\xZZ");
}

// A separator before the six fixed fields would read the mount point from the fstype.
TEST(LinuxDrives, MountinfoLinesOutOfShapeAreSkipped) {
  // The second line has its separator in fourth place and the third lacks a source after the type.
  // The last one shows that several optional fields and a missing final newline are accepted.
  const auto mounts = ParseMountinfo(
      "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "23 1 8:2 - btrfs /dev/sdb1 rw,s/sn\n"
      "24 1 8:3 / /x rw - ext4\n"
      "25 22 8:17 / /mnt/my\\040disk rw shared:9 master:2 - ext4 /dev/sdb1 rw");
  ASSERT_EQ(mounts.size(), 2u);
  EXPECT_EQ(mounts[0], (MountinfoEntry{"8:1", "/", "ext4", "/dev/sda1"}));
  EXPECT_EQ(mounts[1], (MountinfoEntry{"8:17", "/mnt/my disk", "ext4", "/dev/sdb1"}));
}

}  // namespace
}  // namespace pixelune
