// The machine's sensors through the real libsensors, over a fake /sys and /proc in the suite's
// temporary folder: it passes on a machine with no sensor chip at all.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>

#include "helpers/temp_dir.h"
#include "linux_machine_sensors.h"
#include "linux_system_files.h"

namespace pixelune {
namespace {

using testkit::TempDir;

// Members are built in declaration order, so the tree exists before `sensors` takes its paths, and
// on destruction the sensors go before the files and the folder. The constructor's body runs after
// all three are built: the fake files appear before a test calls Open(), not before `sensors`
// exists.
struct Rig {
  explicit Rig(const std::string& config) {
    tree.Write("sys/class/thermal/thermal_zone0/type", "x86_pkg_temp\n");
    // The kernel gives thousandths of a degree Celsius here, so 45500 must come out as 45.5.
    tree.Write("sys/class/thermal/thermal_zone0/temp", "45500\n");
    tree.Write("sys/class/thermal/cooling_device0/type", "Processor\n");
    // cpufreq counts in kHz: 2400000 becomes the 2400 MHz expected below.
    tree.Write("sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq", "2400000\n");
    tree.Write("proc/stat", "cpu  100 0 100 800 0 0 0 0 0 0\n");
    tree.Write("sensors.conf", config);
  }
  MachineSample Sampled() {
    // Allows at least 30 s, in sleeps of 1 ms. The expectation after the loop records a timeout
    // without ending the test, so the caller still gets whatever Latest() holds.
    for (int i = 0; i < 30'000 && !sensors.Sampled(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(sensors.Sampled());
    return sensors.Latest();
  }
  TempDir tree;
  LinuxSystemFiles files;
  LinuxMachineSensors sensors{files,
                              {.config = tree.Folder() + "sensors.conf", .root = tree.str()}};
};

TEST(MachineSensors, ThermalZonesAndTheCpuAnswerWithAGoodOrARejectedConfiguration) {
  struct Case {
    const char* what;
    const char* config;
    const char* problem;  // in the message, after the file's name; empty: none
  };
  // The bad statement follows a comment line, so "ligne 2" shows that comments are counted and
  // that numbering starts at one. The \xE9 is a Latin-1 é, a single byte, not the two of UTF-8.
  const Case cases[] = {
      {"good", "# nothing to set\n", ""},
      {"rejected", "# line 1\nthis is not a statement\n", ", ligne 2 : mot-cl\xE9 inconnu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r(c.config);
    const std::string problem = r.sensors.Open();
    if (*c.problem == '\0') {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_NE(problem.find(r.tree.Folder() + "sensors.conf" + c.problem), std::string::npos)
          << problem;
    }
    const MachineSample s = r.Sampled();
    // back() on an empty vector is undefined, so the test must end here if nothing was read.
    ASSERT_FALSE(s.readings.empty());
    // Chips the machine may have come first; the zone is last.
    const sensors::Reading& zone = s.readings.back();
    EXPECT_EQ(zone.kind, sensors::Kind::Temp);
    EXPECT_EQ(zone.chip, "thermal_zone0");
    EXPECT_EQ(zone.label, "x86_pkg_temp");
    EXPECT_DOUBLE_EQ(zone.value, 45.5);
    EXPECT_EQ(s.cpuMhz, 2400);
  }
}

TEST(MachineSensors, AnUnreadableConfigurationIsToldAndTheZonesStillAnswer) {
  TempDir tree;
  tree.Write("sys/class/thermal/thermal_zone3/type", "cpu_thermal\n");
  tree.Write("sys/class/thermal/thermal_zone3/temp", "51000\n");
  LinuxSystemFiles files;
  // absent.conf is never written: Open() has to name it in its message, and sampling must go on
  // all the same.
  LinuxMachineSensors sensors(files, {.config = tree.Folder() + "absent.conf", .root = tree.str()});
  EXPECT_NE(sensors.Open().find(tree.Folder() + "absent.conf"), std::string::npos);
  for (int i = 0; i < 30'000 && !sensors.Sampled(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const MachineSample s = sensors.Latest();
  ASSERT_FALSE(s.readings.empty());
  EXPECT_EQ(s.readings.back().label, "cpu_thermal");
  EXPECT_DOUBLE_EQ(s.readings.back().value, 51);
  // This tree has no cpufreq file, so no clock speed may be given.
  EXPECT_FALSE(s.cpuMhz);
}

TEST(MachineSensors, AZoneThatGoesAwayKeepsItsPlaceUnreadAndComesBack) {
  TempDir tree;
  auto zone = [&](int n, const char* type, const char* milli) {
    const std::string dir = "sys/class/thermal/thermal_zone" + std::to_string(n) + "/";
    tree.Write(dir + "type", type);
    tree.Write(dir + "temp", milli);
  };
  zone(0, "x86_pkg_temp\n", "45000\n");
  zone(1, "acpitz\n", "30000\n");
  LinuxSystemFiles files;
  LinuxMachineSensors sensors(files, {.root = tree.str()});
  sensors.Open();
  // The zones' values, in their order among all the readings; "-" for one not read.
  auto fresh = [&] {
    // Two samples past the change: one may have been under way when it was made.
    const int after = sensors.Samples() + 2;
    MachineSample s = sensors.Latest();
    for (int i = 0; i < 30'000 && sensors.Samples() < after; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      s = sensors.Latest();
    }
    std::string shown;
    for (const sensors::Reading& r : s.readings) {
      // Searching back from position 0 can match only there, which makes this a prefix test. It
      // leaves out the chips of the machine running the test.
      if (r.chip.rfind("thermal_zone", 0) != 0) continue;
      // NaN marks a zone that was not read. It is tested first because converting NaN to int is
      // undefined.
      shown += r.label + "=" + (std::isnan(r.value) ? "-" : std::to_string(int(r.value))) + " ";
    }
    return shown;
  };
  struct Step {
    const char* what;
    std::function<void()> change;
    const char* shown;
  };
  // The steps share one tree and one sensors object, so each starts from what the last one left:
  // zone 0 goes, then returns at 47 in its old first place, while the new zone 2 lands at the end.
  const Step steps[] = {
      {"present", [] {}, "x86_pkg_temp=45 acpitz=30 "},
      {"the package's zone removed: the board's keeps its place",
       [&] { std::filesystem::remove_all(tree / "sys/class/thermal/thermal_zone0"); },
       "x86_pkg_temp=- acpitz=30 "},
      {"back, with a new zone besides",
       [&] {
         zone(0, "x86_pkg_temp\n", "47000\n");
         zone(2, "iwlwifi_1\n", "38000\n");
       },
       "x86_pkg_temp=47 acpitz=30 iwlwifi_1=38 "},
  };
  for (const Step& s : steps) {
    s.change();
    EXPECT_EQ(fresh(), s.shown) << s.what;
  }
}

}  // namespace
}  // namespace pixelune
