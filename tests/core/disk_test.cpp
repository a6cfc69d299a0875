/*
 * Checks the drive list, the size texts, the type names and the insert tokens against a made-up
 * machine. DiskRig supplies volumes and their space, total first and free second, and DiskSource
 * turns them into lettered entries. The tests that look up a drive fill the list first, then ask
 * by whole entry or by bare root. The functions that need no machine are checked from tables.
 */
#include <gtest/gtest.h>

#include "fakes/fakes.h"
#include "sources/disks.h"

namespace pixelune {
namespace {

using namespace testkit;

constexpr std::uint64_t kGiB = 1024ull * 1024 * 1024;

// At most two decimals, trailing zeros dropped. The ties show the rounding: 2.125 goes down to
// 2.12 and 2.375 up to 2.38, so that the last digit is even.
TEST(Disk, SizesAreGibibytesRoundedHalfToEven) {
  FakeRegional french;
  FakeRegional english;
  english.decimal = ".";
  const struct {
    std::uint64_t bytes;
    const char* french;
    const char* english;
  } cases[] = {
      {1073741824, "1", "1"},
      {1610612736, "1,5", "1.5"},
      {10742661120, "10", "10"},  // 10.0047 GiB
      {2 * kGiB + kGiB / 8, "2,12", "2.12"},
      {2 * kGiB + 3 * kGiB / 8, "2,38", "2.38"},
      {25 * kGiB / 2, "12,5", "12.5"},
      {40 * kGiB, "40", "40"},
      {0, "0", "0"},
      {5 * 1024 * kGiB, "5120", "5120"},  // no grouping
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GibText(c.bytes, french), c.french) << c.bytes;
    EXPECT_EQ(GibText(c.bytes, english), c.english) << c.bytes;
  }
}

// The source is built from the two fakes, so it must stay declared after them: members are
// constructed in declaration order.
struct DiskRig {
  FakeDrives drives;
  FakeRegional regional;
  DiskSource source{drives, regional};
  DiskRig() {
    // The label is split into two literals because a hex escape takes in every hex digit after it,
    // and the E of "ES" is one.
    drives.volumes = {{"/", ""},
                      {"/home",
                       "DONN\xC9"
                       "ES"},
                      {"/srv/backup", ""}};
    drives.space["/"] = {40 * kGiB, 25 * kGiB / 2};
    drives.space["/home"] = {100 * kGiB, 0};
    // /srv/backup is not ready: no space answer.
  }
};

// Letters follow the order of the volumes. One without a label is listed by its mount path, yet
// its VolumeLabel stays empty.
TEST(Disk, FillDriveListLettersTheVolumesFromC) {
  DiskRig r;
  EXPECT_EQ(r.source.FillDriveList(), (std::vector<std::string>{"C:\\ - /",
                                                                "D:\\ - DONN\xC9"
                                                                "ES",
                                                                "E:\\ - /srv/backup"}));
  EXPECT_EQ(r.source.VolumeLabel("D:\\"),
            "DONN\xC9"
            "ES");
  EXPECT_EQ(r.source.VolumeLabel("C:\\ - /"), "");
  EXPECT_EQ(r.source.DriveTypeName("c:\\"), "Disque Local");
  EXPECT_EQ(r.source.DriveTypeName("F:\\"), "Non Valide");
}

TEST(Disk, WindowsDrivesKeepTheirOwnLetters) {
  DiskRig r;
  // Roots are evened out in the list: "a:/" and "Z:" both come back in upper case with a
  // backslash.
  r.drives.volumes = {{"C:\\", "SYSTEME"}, {"E:\\", ""}, {"a:/", "ANCIEN"}, {"Z:", "RACINE"}};
  r.drives.space["E:\\"] = {2ull << 30, 1ull << 30};
  EXPECT_EQ(r.source.FillDriveList(), (std::vector<std::string>{"C:\\ - SYSTEME", "E:\\ - E:\\",
                                                                "A:\\ - ANCIEN", "Z:\\ - RACINE"}));
  // No D: on this machine: its tokens read nothing, E:'s read drive E:.
  EXPECT_EQ(r.source.DriveTypeName("D:\\"), "Non Valide");
  EXPECT_EQ(r.source.FreeGb("D:\\"), "0");
  EXPECT_EQ(r.source.TotalGb("e:\\"), "2");
  EXPECT_EQ(r.source.VolumeLabel("a:\\"), "ANCIEN");
}

// C to Z is 24 letters, so the last six of the 30 volumes are left out.
TEST(Disk, OnlyTwentyFourVolumesGetALetter) {
  DiskRig r;
  r.drives.volumes.assign(30, FixedVolume{"/mnt/x", "X"});
  const auto entries = r.source.FillDriveList();
  ASSERT_EQ(entries.size(), 24u);
  EXPECT_EQ(entries.back(), "Z:\\ - X");
}

TEST(Disk, SizeFunctionsUseOnlyTheLetter) {
  DiskRig r;
  r.source.FillDriveList();
  const struct {
    std::string entry, free, used, total;
  } cases[] = {
      {"C:\\ - /", "12,5", "27,5", "40"},
      {"C:\\ - SYSTEM", "12,5", "27,5", "40"},
      {"C:\\", "12,5", "27,5", "40"},
      {"D:\\ - DONN\xC9"
       "ES",
       "0", "100", "100"},                    // no free space: used is total
      {"E:\\ - /srv/backup", "0", "0", "0"},  // not ready
      {"Q:\\", "0", "0", "0"},                // no such drive
      {"", "0", "0", "0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(r.source.FreeGb(c.entry), c.free) << c.entry;
    EXPECT_EQ(r.source.UsedGb(c.entry), c.used) << c.entry;
    EXPECT_EQ(r.source.TotalGb(c.entry), c.total) << c.entry;
  }
}

// Sizes are unsigned: 10 GiB less 11 GiB would wrap to some 17 billion GiB, so used space stops at
// zero.
TEST(Disk, FreeAboveTotalNeverWrapsUsed) {
  DiskRig r;
  r.drives.space["/"] = {10 * kGiB, 11 * kGiB};  // a filesystem reporting nonsense
  r.source.FillDriveList();
  EXPECT_EQ(r.source.UsedGb("C:\\"), "0");
}

TEST(Disk, DriveTypeNamesOfTheWindowsTable) {
  const std::pair<int, const char*> cases[] = {
      {0, "Inconnu"},
      {1, "Non Valide"},
      {2, "Disquette 3\xBD pouces"},
      {3, "Disque Local"},
      {4, "Lecteur R\xE9seau"},
      {5, "Disque CD-ROM"},
      {6, "Lecteur de Disque en RAM"},
      {7, "Inconnu"},
      {-1, "Inconnu"},
  };
  for (const auto& [type, name] : cases) EXPECT_EQ(DriveTypeNameOf(type), name) << type;
}

// The option picks f, u or t, and the first character of the box follows in lower case, accented
// letters included (0xC9 becomes 0xE9).
TEST(Disk, InsertTokenFromTheOptionAndTheDriveBox) {
  const struct {
    int option;
    std::string box, token;
  } cases[] = {
      {0, "C:\\ - /", "%%_fc"}, {1, "D:\\ - DATA", "%%_ud"},
      {2, "E:\\", "%%_te"},     {0, "", "%%_f"},  // bare prefix, left as typed by the expansion
      {2, "", "%%_t"},          {1, "\xC9:\\", "%%_u\xE9"},
  };
  for (const auto& c : cases) EXPECT_EQ(DiskInsertToken(c.option, c.box), c.token) << c.box;
}

}  // namespace
}  // namespace pixelune
