// The machine's vitals over a fake /proc and /sys in the suite's temporary folder, read
// through the real Linux file reader pointed at it.
#include "sources/vitals.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <future>
#include <map>
#include <regex>

#include "background_system_files.h"
#include "engine/source_registry.h"
#include "fakes/fakes.h"
#include "helpers/temp_dir.h"
#include "linux_clock.h"
#include "linux_system_files.h"

namespace pixelune {
namespace {

using testkit::FakeClock;
using testkit::FakeRegional;
using Tree = std::map<std::string, std::string>;
// Times here are in nanoseconds: the fake clock's now, the sample periods and what NextChangeNs
// returns are all added to or compared with multiples of this.
constexpr std::int64_t kSecond = 1'000'000'000;

// One fake machine for each test: a temporary folder holding the tree, the real file reader rooted
// in it, a clock the test moves by hand, and a registry with the vitals source in it. Nothing here
// advances the clock, so two calls to Expand in a row happen at the same instant unless the test
// changes clock.now between them.
struct Rig {
  // The members are already built when this body runs, so the source is constructed over an empty
  // folder and the tree is written just before it is registered.
  explicit Rig(const Tree& tree = {}) {
    for (const auto& [path, text] : tree) Write(path, text);
    registry.Add(source);
  }
  // Trees use absolute paths such as "/proc/stat". The leading slash is dropped to place the file
  // under the temporary folder, so the path must start with one and can't be empty. Writing a path
  // again replaces what the next reading finds.
  void Write(const std::string& path, const std::string& text) { dir.Write(path.substr(1), text); }
  // Removes a file or a whole folder with what it holds, which is how a test makes a driver or a
  // drive disappear. The slash is dropped here too, so that the path stays relative to the
  // temporary folder.
  void Remove(const std::string& path) { std::filesystem::remove_all(dir / path.substr(1)); }
  // Plays one full tick: the registry replaces the tokens in the local copy of the text, between
  // BeginTick and EndTick, and the copy is returned. The caller's line keeps its tokens and can be
  // expanded again later.
  std::string Expand(std::string text) {
    registry.BeginTick();
    registry.Expand(text);
    registry.EndTick();
    return text;
  }

  // The order of these members matters: files needs dir's path, and source takes pointers to
  // files, regional and clock, so each is declared before what uses it. Destruction runs in
  // reverse, the registry going first and the folder last.
  testkit::TempDir dir;
  LinuxSystemFiles files{dir.str()};
  FakeClock clock;
  FakeRegional regional;
  VitalsSource source{&files, &regional, &clock};
  SourceRegistry registry;
};

// One row of the tables below: the files, the line as typed and the exact bytes expected. Lines
// hold single-byte characters, \xB0 being the degree sign, and numbers are expected with a decimal
// comma.
struct Case {
  const char* what;
  Tree tree;
  const char* line;
  const char* shown;
};

class VitalsTree : public ::testing::TestWithParam<Case> {};

// Each row gets a Rig of its own and a single tick, so what is checked is the first reading, with
// no earlier sample to compare with.
TEST_P(VitalsTree, ShowsTheExactText) {
  Rig rig(GetParam().tree);
  EXPECT_EQ(rig.Expand(GetParam().line), GetParam().shown) << GetParam().what;
}

// A board sensor at 27.8 degrees, used as a decoy: it must not pass for the CPU's, whether a CPU
// chip is present or not. With it alone, %%cpu_temp shows 0.
const Tree kAcpitz = {{"/sys/class/hwmon/hwmon0/name", "acpitz\n"},
                      {"/sys/class/hwmon/hwmon0/temp1_input", "27800\n"}};

// Adds files to a copy of base. A map's insert keeps the entry it already has, so for a path
// present in both, base's text wins and more can't override it.
Tree With(Tree base, const Tree& more) {
  base.insert(more.begin(), more.end());
  return base;
}

// The kernel gives these temperatures in thousandths of a degree; they are shown with at most one
// decimal, and none when it is zero: 51125 gives "51,1", 63875 gives "63,9" and 47000 gives "47".
// Drives are numbered by the value of the hwmon number, not by its text: hwmon2 comes before
// hwmon10, so 38850 is %%nvme_temp1. A drive number beyond those present shows 0. Test names are
// built from the index because the descriptions hold spaces and punctuation that gtest names don't
// allow.
INSTANTIATE_TEST_SUITE_P(
    Sensors, VitalsTree,
    ::testing::Values(Case{"coretemp: the package, not a core nor the board",
                           With(kAcpitz, {{"/sys/class/hwmon/hwmon1/name", "coretemp\n"},
                                          {"/sys/class/hwmon/hwmon1/temp2_label", "Core 0\n"},
                                          {"/sys/class/hwmon/hwmon1/temp2_input", "45000\n"},
                                          {"/sys/class/hwmon/hwmon1/temp1_label", "Package id 0\n"},
                                          {"/sys/class/hwmon/hwmon1/temp1_input", "47000\n"}}),
                           "CPU %%cpu_temp\xB0", "CPU 47\xB0"},
                      Case{"k10temp: Tdie wins over Tctl and its offset",
                           {{"/sys/class/hwmon/hwmon3/name", "k10temp\n"},
                            {"/sys/class/hwmon/hwmon3/temp1_label", "Tctl\n"},
                            {"/sys/class/hwmon/hwmon3/temp1_input", "61125\n"},
                            {"/sys/class/hwmon/hwmon3/temp2_label", "Tdie\n"},
                            {"/sys/class/hwmon/hwmon3/temp2_input", "51125\n"}},
                           "%%cpu_temp",
                           "51,1"},
                      Case{"k10temp with Tctl only",
                           {{"/sys/class/hwmon/hwmon0/name", "k10temp\n"},
                            {"/sys/class/hwmon/hwmon0/temp1_label", "Tctl\n"},
                            {"/sys/class/hwmon/hwmon0/temp1_input", "63875\n"}},
                           "%%cpu_temp",
                           "63,9"},
                      Case{"Raspberry Pi: cpu_thermal",
                           {{"/sys/class/hwmon/hwmon0/name", "cpu_thermal\n"},
                            {"/sys/class/hwmon/hwmon0/temp1_input", "48312\n"}},
                           "%%cpu_temp",
                           "48,3"},
                      Case{"no CPU chip: the package's thermal zone",
                           {{"/sys/class/thermal/thermal_zone0/type", "acpitz\n"},
                            {"/sys/class/thermal/thermal_zone0/temp", "27800\n"},
                            {"/sys/class/thermal/thermal_zone1/type", "x86_pkg_temp\n"},
                            {"/sys/class/thermal/thermal_zone1/temp", "55000\n"}},
                           "%%cpu_temp",
                           "55"},
                      Case{"no sensor at all: the defaults", kAcpitz,
                           "%%cpu_temp|%%gpu_temp|%%gpu_charge|%%nvme_temp1|%%sata_temp1",
                           "0|0|0|0|0"},
                      Case{"amdgpu: the edge sensor and DRM's busy share",
                           {{"/sys/class/hwmon/hwmon4/name", "amdgpu\n"},
                            {"/sys/class/hwmon/hwmon4/temp2_label", "junction\n"},
                            {"/sys/class/hwmon/hwmon4/temp2_input", "50000\n"},
                            {"/sys/class/hwmon/hwmon4/temp1_label", "edge\n"},
                            {"/sys/class/hwmon/hwmon4/temp1_input", "42000\n"},
                            {"/sys/class/drm/card0-DP-1/status", "connected\n"},
                            {"/sys/class/drm/card0/device/gpu_busy_percent", "17\n"}},
                           "GPU %%gpu_temp %%gpu_charge%",
                           "GPU 42 17%"},
                      Case{"nvme and drivetemp, numbered in the kernel's order",
                           {{"/sys/class/hwmon/hwmon10/name", "nvme\n"},
                            {"/sys/class/hwmon/hwmon10/temp1_input", "41000\n"},
                            {"/sys/class/hwmon/hwmon2/name", "nvme\n"},
                            {"/sys/class/hwmon/hwmon2/temp1_input", "38850\n"},
                            {"/sys/class/hwmon/hwmon5/name", "drivetemp\n"},
                            {"/sys/class/hwmon/hwmon5/temp1_input", "31000\n"}},
                           "%%nvme_temp1 %%nvme_temp2 %%sata_temp1 %%sata_temp2",
                           "38,9 41 31 0"}),
    [](const auto& param) { return "case" + std::to_string(param.index); });

// One machine shared by the rows below. In /proc/stat the first line adds up to 150 + 50 + 700 +
// 100 = 1000, of which 200 are busy; the guest time of 10 is left out of this sum, since the
// kernel already counts it in the user time. The two cores have 50 and 150 busy out of 500. In the
// route table wlan0 comes first but has metric 600 against eth0's 100, and the last eth0 entry is
// no default route since its destination isn't zero.
const Tree kProc = {
    {"/proc/loadavg", "0.52 1.07 2.50 1/123 4567\n"},
    {"/proc/uptime", "273132.61 1000000.00\n"},
    {"/proc/sys/kernel/hostname", "pi-salon\n"},
    {"/sys/devices/system/cpu/cpufreq/policy0/scaling_cur_freq", "2400000\n"},
    {"/sys/devices/system/cpu/cpufreq/policy1/scaling_cur_freq", "3000000\n"},
    // Since boot: all 20 % busy (iowait counts as idle); cpu0 10 %, cpu1 30 %.
    {"/proc/stat",
     "cpu  150 0 50 700 100 0 0 0 10 0\n"
     "cpu0 40 0 10 400 50 0 0 0 0 0\n"
     "cpu1 110 0 40 300 50 0 0 0 0 0\n"
     "intr 1 2 3\nctxt 99\n"},
    {"/proc/net/route",
     "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
     "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
     "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
     "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"},
    {"/proc/net/dev",
     "Inter-|   Receive                            |  Transmit\n"
     " face |bytes    packets errs drop fifo frame compressed multicast|bytes ...\n"
     "    lo:    1000      10    0    0    0     0          0         0     1000      10    0 "
     "   0    0     0       0          0\n"
     "  eth0:1288490188 900    0    0    0     0          0         0   862208     700    0 "
     "   0    0     0       0          0\n"},
};

// The uptime of 273132 seconds is 3 days (259200), 3 hours (10800) and 3132 seconds, hence "3j
// 03:52". The frequencies, in kHz, average 2700000, or 2700 MHz. Sizes divide by 1024: 862208
// bytes sent make 842 Ko, and 1288490188 received make 1,2 Go. Both rates are 0 because a first
// reading has no earlier one to subtract. With an empty tree, numbers fall back to 0 but the host
// name to an empty text.
INSTANTIATE_TEST_SUITE_P(
    Proc, VitalsTree,
    ::testing::Values(
        Case{"load averages, %%moy15 not taken for %%moy1", kProc, "%%moy1 %%moy5 %%moy15",
             "0,52 1,07 2,5"},
        Case{"uptime in days, hours and minutes", kProc, "Up %%uptime", "Up 3j 03:52"},
        Case{"host name and mean frequency", kProc, "%%hote %%cpu_frq MHz", "pi-salon 2700 MHz"},
        Case{"CPU load since boot at the first reading", kProc,
             "%%cpu_charge %%coeur1 %%coeur2 %%coeur3", "20 10 30 0"},
        Case{"the default route's interface with the lowest metric", kProc,
             "U%%upload D%%download %%debit_up %%debit_down", "U842 Ko D1,2 Go 0 o/s 0 o/s"},
        Case{"nothing readable: defaults",
             {},
             "%%moy1|%%uptime|%%cpu_charge|%%download|%%hote|",
             "0|0j 00:00|0|0 o||"}),
    [](const auto& param) { return "case" + std::to_string(param.index); });

// The load is the busy share of what the counters gained between two readings. The first reading
// has all counters at zero, so there is no total to divide by and 0 is shown.
TEST(Vitals, CpuLoadCoversTheLastSecondAndIsReadNoMoreOften) {
  Rig rig(Tree{{"/proc/stat", "cpu 0 0 0 0 0\ncpu0 0 0 0 0 0\n"}});
  rig.clock.now = 5 * kSecond;
  EXPECT_EQ(rig.Expand("%%cpu_charge"), "0");
  // The line can't change before the next sample is due: the reading at 5 s plus the one-second
  // period.
  EXPECT_EQ(rig.registry.NextChangeNs("%%cpu_charge", rig.clock.now), 6 * kSecond);
  // 75 busy jiffies out of 100 in the second that follows.
  rig.Write("/proc/stat", "cpu 50 0 25 25 0\ncpu0 50 0 25 25 0\n");
  // Half a second in, the file already holds the new counters but the earlier figure must stay.
  // The reading at 6 s then finds 50 + 25 busy jiffies out of 100 gained since zero.
  rig.clock.now += kSecond / 2;
  EXPECT_EQ(rig.Expand("%%cpu_charge"), "0") << "read again before its second is over";
  rig.clock.now = 6 * kSecond;
  EXPECT_EQ(rig.Expand("%%cpu_charge %%coeur1"), "75 75");
  // Counters that went back (a CPU taken offline and on again) give no absurd share.
  rig.Write("/proc/stat", "cpu 10 0 5 5 0\ncpu0 10 0 5 5 0\n");
  // The total falls from 100 to 20, so the difference is negative and 0 is shown. These lower
  // counters are what a later reading would start from.
  rig.clock.now += kSecond;
  EXPECT_EQ(rig.Expand("%%cpu_charge %%coeur1"), "0 0");
}

// Rates are the difference between two readings divided by the time really elapsed, while totals
// come straight from the counters. One Rig runs through the whole test, so every step depends on
// the readings before it.
TEST(Vitals, NetworkRatesSurviveResetsAndFollowTheDefaultRoute) {
  const std::string route =
      "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\n"
      "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\n";
  // Builds /proc/net/dev with eth0's counters as given and wlan0's fixed at 5000 and 7000. On each
  // line the received bytes are the first number and the sent bytes the ninth, hence the seven
  // zeros between them.
  auto dev = [](std::uint64_t eth0Rx, std::uint64_t eth0Tx) {
    return "Inter-|\n face |\n  eth0: " + std::to_string(eth0Rx) + " 0 0 0 0 0 0 0 " +
           std::to_string(eth0Tx) +
           " 0 0 0 0 0 0 0\n  wlan0: 5000 0 0 0 0 0 0 0 7000 0 0 0 0 0 0 0\n";
  };
  Rig rig(Tree{{"/proc/net/route", route}, {"/proc/net/dev", dev(1000, 500)}});
  const std::string line = "%%debit_down|%%debit_up|%%download";
  // 1000 bytes out of 1024 give "0,98 Ko", while the rates have nothing to compare with yet.
  EXPECT_EQ(rig.Expand(line), "0 o/s|0 o/s|0,98 Ko");

  // The field after is the time since the previous step, not since the start; rx and tx are eth0's
  // new totals, not increments.
  struct Step {
    const char* what;
    std::int64_t after;
    std::uint64_t rx, tx;
    const char* shown;
  };
  // In the first step 1536000 bytes in one second are 1,46 Mo/s. The second falls within the
  // sample period, so its counters are never read. The third is thus 2 seconds after the last
  // reading: 4096 / 2 gives 2 Ko/s received and 2048 / 2 gives 1 Ko/s sent. Counters lower than
  // before give a rate of 0, but the new total is shown and becomes the base of the last step,
  // where 400 - 300 gives 100 o/s.
  const Step steps[] = {
      {"a second of traffic", kSecond, 1000 + 1536000, 500 + 512, "1,46 Mo/s|512 o/s|1,47 Mo"},
      {"half a second later: the same figures", kSecond / 2, 9'000'000, 9'000,
       "1,46 Mo/s|512 o/s|1,47 Mo"},
      {"two seconds at once: the mean", 3 * kSecond / 2, 1000 + 1536000 + 4096, 1012 + 2048,
       "2 Ko/s|1 Ko/s|1,47 Mo"},
      {"the link went down and up: counters from zero", kSecond, 300, 100, "0 o/s|0 o/s|300 o"},
      {"and then rates again", kSecond, 300 + 100, 100, "100 o/s|0 o/s|400 o"},
  };
  // The file is written before the clock moves and the line is expanded, so each reading that is
  // due finds the step's counters.
  for (const Step& s : steps) {
    rig.Write("/proc/net/dev", dev(s.rx, s.tx));
    rig.clock.now += s.after;
    EXPECT_EQ(rig.Expand(line), s.shown) << s.what;
  }

  // The default route moves: the other interface's totals, and no rate across the change.
  rig.Write("/proc/net/route",
            "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\n"
            "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\n");
  // wlan0 has 5000 and 7000 bytes, or 4,88 and 6,84 Ko. Subtracting eth0's last counters from
  // these would give a false burst, so the rates start again from 0.
  rig.clock.now += kSecond;
  EXPECT_EQ(rig.Expand(line + "|%%upload"), "0 o/s|0 o/s|4,88 Ko|6,84 Ko");
  // No default route, an interface set by hand.
  rig.Write("/proc/net/route", "Iface\tDestination\n");
  // The route table now has only its header, so no interface can be deduced from it. The name set
  // by hand selects eth0, whose counter still holds the 400 bytes of the last step.
  rig.source.SetInterface("eth0");
  rig.clock.now += kSecond;
  EXPECT_EQ(rig.Expand("%%download"), "400 o");
}

// A sensor's location can't be kept for good: its folder may vanish and return under another
// number. Each case is read three times, one sample period apart, so that every reading is a fresh
// one.
TEST(Vitals, AVanishedSensorShowsItsDefaultAndComesBack) {
  struct Gone {
    const char* what;
    Tree present;         // the sensor as first found
    const char* removed;  // the folder that goes away
    Tree back;            // as it comes back, often under another number
    const char* line;
    const char* shown;  // present, removed, back
    // The sample period of the value under test. The clock must move by at least this much, or the
    // previous figure would be shown again; the GPU's busy share has a different period constant
    // from the temperatures.
    std::int64_t period;
  };
  // The NVMe case shows that numbers follow the drives present, not a fixed drive: with hwmon2
  // gone, hwmon3 moves up to %%nvme_temp1 and the second shows 0; the returning drive is hwmon9,
  // so it comes second, giving "41 39". The amdgpu case returns without a label and its only
  // temperature is still taken.
  const Gone cases[] = {
      {"coretemp unloaded and loaded again",
       {{"/sys/class/hwmon/hwmon1/name", "coretemp\n"},
        {"/sys/class/hwmon/hwmon1/temp1_label", "Package id 0\n"},
        {"/sys/class/hwmon/hwmon1/temp1_input", "47000\n"}},
       "/sys/class/hwmon/hwmon1",
       {{"/sys/class/hwmon/hwmon7/name", "coretemp\n"},
        {"/sys/class/hwmon/hwmon7/temp1_label", "Package id 0\n"},
        {"/sys/class/hwmon/hwmon7/temp1_input", "52000\n"}},
       "%%cpu_temp",
       "47|0|52",
       kTemperatureSampleNs},
      {"amdgpu's driver unloaded",
       {{"/sys/class/hwmon/hwmon4/name", "amdgpu\n"},
        {"/sys/class/hwmon/hwmon4/temp1_label", "edge\n"},
        {"/sys/class/hwmon/hwmon4/temp1_input", "42000\n"}},
       "/sys/class/hwmon/hwmon4",
       {{"/sys/class/hwmon/hwmon5/name", "amdgpu\n"},
        {"/sys/class/hwmon/hwmon5/temp1_input", "44000\n"}},
       "%%gpu_temp",
       "42|0|44",
       kTemperatureSampleNs},
      {"the GPU's card gone from DRM",
       {{"/sys/class/drm/card0/device/gpu_busy_percent", "17\n"}},
       "/sys/class/drm/card0",
       {{"/sys/class/drm/card1/device/gpu_busy_percent", "93\n"}},
       "%%gpu_charge",
       "17|0|93",
       kCpuSampleNs},
      {"an NVMe drive removed and put back, the other staying",
       {{"/sys/class/hwmon/hwmon2/name", "nvme\n"},
        {"/sys/class/hwmon/hwmon2/temp1_input", "38000\n"},
        {"/sys/class/hwmon/hwmon3/name", "nvme\n"},
        {"/sys/class/hwmon/hwmon3/temp1_input", "41000\n"}},
       "/sys/class/hwmon/hwmon2",
       {{"/sys/class/hwmon/hwmon9/name", "nvme\n"},
        {"/sys/class/hwmon/hwmon9/temp1_input", "39000\n"}},
       "%%nvme_temp1 %%nvme_temp2",
       "38 41|41 0|41 39",
       kTemperatureSampleNs},
      {"a SATA drive's sensor gone",
       {{"/sys/class/hwmon/hwmon0/name", "drivetemp\n"},
        {"/sys/class/hwmon/hwmon0/temp1_input", "31000\n"}},
       "/sys/class/hwmon/hwmon0",
       {{"/sys/class/hwmon/hwmon0/name", "drivetemp\n"},
        {"/sys/class/hwmon/hwmon0/temp1_input", "33000\n"}},
       "%%sata_temp1",
       "31|0|33",
       kTemperatureSampleNs},
  };
  // The three readings are joined with "|" and compared at once, so a failure shows the whole
  // sequence.
  for (const Gone& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(c.present);
    std::string shown = rig.Expand(c.line);
    rig.Remove(c.removed);
    rig.clock.now += c.period;
    shown += "|" + rig.Expand(c.line);
    for (const auto& [path, text] : c.back) rig.Write(path, text);
    rig.clock.now += c.period;
    shown += "|" + rig.Expand(c.line);
    EXPECT_EQ(shown, c.shown);
  }
}

TEST(Vitals, UptimeIsReadAgainAsItsMinuteTurns) {
  Rig rig(Tree{{"/proc/uptime", "120.5 1.0\n"}});
  rig.clock.now = 10 * kSecond;
  EXPECT_EQ(rig.Expand("%%uptime"), "0j 00:02");
  EXPECT_EQ(rig.registry.NextChangeNs("%%uptime", rig.clock.now), 10 * kSecond + 59'500'000'000);
  // Nothing in a line of vitals: nothing to wait for; never read: at once.
  EXPECT_EQ(rig.registry.NextChangeNs("%%moy5", 3), 3);
}

// The first line asks for the host name alone. Its file is absent, so it expands to an empty text.
TEST(Vitals, ValuesAreReadOnlyWhileALineUsesThem) {
  Rig rig(Tree{{"/proc/loadavg", "1.00 1.00 1.00 1/1 1\n"}});
  EXPECT_EQ(rig.Expand("%%hote"), "");
  // The load average was never read: it shows the file as it is when first asked.
  rig.Write("/proc/loadavg", "3.25 1.00 1.00 1/1 1\n");
  rig.clock.now += kLoadAvgSampleNs + 1;
  EXPECT_EQ(rig.Expand("%%moy1"), "3,25");
}

// A null file reader differs from files that can't be read: the tokens are left in the line
// instead of giving their defaults, and the line is never due for a change.
TEST(Vitals, WithoutTheKernelsFilesTheTokensStayAsTyped) {
  FakeClock clock;
  FakeRegional regional;
  VitalsSource source(nullptr, &regional, &clock);
  SourceRegistry registry;
  registry.Add(source);
  std::string line = "%%cpu_charge %%uptime";
  registry.Expand(line);
  EXPECT_EQ(line, "%%cpu_charge %%uptime");
  EXPECT_EQ(registry.NextChangeNs(line, 0), kNeverNs);
}

// A sensor read that hangs, as a disk woken by drivetemp does, until the test lets it go.
class StallingFiles : public SystemFiles {
 public:
  // Keeps a reference, so the wrapped reader must outlive this object.
  explicit StallingFiles(SystemFiles& files) : files_(files) {}
  // Reports that a read has begun, then blocks until Release. The lock is given up before the real
  // read, which therefore runs outside it. Once released, later reads pass straight through.
  std::optional<std::string> Read(std::string_view path) override {
    std::unique_lock lock(mutex_);
    ++started_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_; });
    lock.unlock();
    return files_.Read(path);
  }
  // Listing doesn't stall, so sensors can still be found while a read hangs.
  std::vector<std::string> List(std::string_view path) override { return files_.List(path); }
  // Returns at once if a read has already begun, since the count never goes down. Gives false
  // after 30 seconds without one, so that the test fails rather than hangs.
  bool WaitStarted() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [this] { return started_ > 0; });
  }
  // Lets go of the reads in progress and of those to come; there is no way back to stalling.
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  SystemFiles& files_;
  std::mutex mutex_;
  // Serves two waits, for a read to start and for the release, so each change wakes all waiters
  // and each one checks its own condition.
  std::condition_variable changed_;
  int started_ = 0;
  bool released_ = false;
};

// Builds a second source beside the Rig's own, with a registry to itself, and hands it the
// background reader as fourth argument. The Rig lends only its folder, clock and regional
// settings.
TEST(Vitals, ASlowDriveSensorCostsTheTickNothing) {
  Rig rig(Tree{{"/sys/class/hwmon/hwmon0/name", "drivetemp\n"},
               {"/sys/class/hwmon/hwmon0/temp1_input", "31000\n"}});
  StallingFiles stalling(rig.files);
  BackgroundSystemFiles slow(stalling);
  // The background reader stands over the stalling one, while the first argument stays the direct
  // reader. The stalling reader is declared before both, so it outlives them.
  VitalsSource source(&rig.files, &rig.regional, &rig.clock, &slow);
  SourceRegistry registry;
  registry.Add(source);
  auto expand = [&] {
    std::string line = "SATA %%sata_temp1";
    registry.Expand(line);
    return line;
  };

  // A tick on a thread of its own, so that one that waits for the sensor fails the test
  // instead of hanging it.
  auto tick = [&] {
    // The future returned by std::async waits for its thread when it is destroyed, and get waits
    // too. On a timeout the sensor must therefore be released first, or reporting the failure
    // would itself hang.
    auto done = std::async(std::launch::async, expand);
    if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      stalling.Release();
      ADD_FAILURE() << "the tick waited for the sensor";
    }
    return done.get();
  };

  // The first tick asks for the read and shows the default; the next one, while the read
  // hangs, shows it too instead of waiting.
  EXPECT_EQ(tick(), "SATA 0");
  // Makes sure the read is really in progress before the next tick; otherwise that tick might run
  // before the background read had begun and prove nothing.
  ASSERT_TRUE(stalling.WaitStarted());
  // A whole period passes, so the second tick is due for a new sample while the first read is
  // still pending.
  rig.clock.now += kTemperatureSampleNs;
  EXPECT_EQ(tick(), "SATA 0");
  stalling.Release();

  // Once the read is done, the next reading shows it.
  for (int i = 0; i < 30'000 && !slow.Idle(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(slow.Idle());
  // Moves past the sample period again so that the finished read is picked up. Nothing can stall
  // any more, so the line is expanded on the test's own thread.
  rig.clock.now += kTemperatureSampleNs;
  EXPECT_EQ(expand(), "SATA 31");
}

// Paths given to the reader are absolute but resolved under the folder it was built with. A
// folder, a FIFO and a missing path all read as no value, not as an empty text.
TEST(LinuxSystemFiles, ReadsOnlyRegularFilesAndListsInOrder) {
  testkit::TempDir dir;
  dir.Write("proc/a", "text\n");
  dir.Write("proc/b/c", "x");
  ASSERT_EQ(::mkfifo((dir / "proc/fifo").c_str(), 0600), 0);
  LinuxSystemFiles files(dir.str());
  EXPECT_EQ(files.Read("/proc/a"), "text\n");
  // A FIFO in a sensor's place would wait for a writer for ever: refused unopened.
  EXPECT_EQ(files.Read("/proc/fifo"), std::nullopt);
  EXPECT_EQ(files.Read("/proc/b"), std::nullopt);
  EXPECT_EQ(files.Read("/proc/none"), std::nullopt);
  // The list holds bare names, sorted, and includes entries that Read refuses. A missing folder
  // gives an empty list.
  EXPECT_EQ(files.List("/proc"), (std::vector<std::string>{"a", "b", "fifo"}));
  EXPECT_TRUE(files.List("/proc/none").empty());
}

// Reads the running machine, the file reader being built without a folder. The figures can't be
// known in advance, so just their form is checked, and the host name exactly.
TEST(Vitals, TheRealProc) {
  LinuxSystemFiles files;
  LinuxClock clock;
  FakeRegional regional;
  VitalsSource source(&files, &regional, &clock);
  SourceRegistry registry;
  registry.Add(source);
  std::string line = "%%cpu_charge|%%coeur1|%%moy1|%%uptime|%%hote|%%download";
  registry.Expand(line);
  // The array is zeroed and its last byte kept out of the call, so the name ends with a null even
  // if gethostname fills the space it was given.
  char host[256] = {};
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  const std::regex shape(
      R"(\d{1,3}\|\d{1,3}\|\d+(,\d+)?\|\d+j \d\d:\d\d\|(.*)\|\d+(,\d+)? [KMGT]?o)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
  // The second group is the host name; the first is the optional decimals of the load average.
  EXPECT_EQ(m[2], host);
}

}  // namespace
}  // namespace pixelune
