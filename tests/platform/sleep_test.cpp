// The goodbye page at a sleep and at the stop: logind played by a stand-in on a private
// system bus of the test's own, the display by the virtual LCD, pixelune-headless between.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>

#include "linux_sleep_watch.h"
#include "platform/bus_peers.h"
#include "platform/headless_process.h"
#include "platform/lcdd_peer.h"
#include "platform/vlcd_process.h"

namespace pixelune {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// A private system bus with logind's stand-in on it.
struct FakeLogind {
  explicit FakeLogind(const fs::path& dir)
      : bus(PIXELUNE_TEST_SYSTEM_BUS_CONF, (dir / "system_bus_socket").string()),
        logind({PIXELUNE_FAKE_LOGIND}, {{"DBUS_SYSTEM_BUS_ADDRESS", bus.Address()}},
               (dir / "logind.err").string()) {
    ready = bus.Ok() && logind.ReadLine() == "ready";
  }
  std::string Locks() { return logind.Send("locks", false) ? logind.ReadLine() : "?"; }
  bool Announce(bool sleeping) { return logind.Send(sleeping ? "sleep" : "wake"); }

  PrivateBus bus;
  Spawned logind;
  bool ready = false;
};

// The variable set for this process's own connections, put back after.
class SystemBusAddress {
 public:
  explicit SystemBusAddress(const std::string& address) {
    if (const char* old = ::getenv("DBUS_SYSTEM_BUS_ADDRESS")) old_ = old;
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
  }
  ~SystemBusAddress() {
    if (old_)
      ::setenv("DBUS_SYSTEM_BUS_ADDRESS", old_->c_str(), 1);
    else
      ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  }

 private:
  std::optional<std::string> old_;
};

// Pumps the watch until `done` or the time is up; the changes it gave meanwhile are kept.
bool PumpUntil(LinuxSleepWatch& watch, std::vector<SleepWatch::Change>& changes,
               const std::function<bool()>& done) {
  return WaitFor([&] {
    for (SleepWatch::Change c : watch.Pump()) changes.push_back(c);
    return done();
  });
}

constexpr const char* kLock = "1 sleep:Pixelune:delay";

TEST(SleepWatch, TakesTheDelayLockHearsTheSleepAndLetsGo) {
  TempDir tmp;
  FakeLogind logind(tmp.path);
  ASSERT_TRUE(logind.ready) << Slurp(tmp.path / "logind.err");
  SystemBusAddress address(logind.bus.Address());
  LinuxSleepWatch watch;
  ASSERT_TRUE(watch.Start());
  std::vector<DescriptorWait> waits;
  watch.Waits(waits);
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_GE(waits[0].descriptor, 0);
  std::vector<SleepWatch::Change> changes;
  ASSERT_TRUE(PumpUntil(watch, changes, [&] { return watch.HoldsLock(); }));
  EXPECT_EQ(logind.Locks(), kLock);

  ASSERT_TRUE(logind.Announce(true));
  ASSERT_TRUE(PumpUntil(watch, changes, [&] { return !changes.empty(); }));
  EXPECT_EQ(changes, std::vector{SleepWatch::Change::kSuspending});
  watch.ReleaseLock();
  EXPECT_TRUE(WaitFor([&] { return logind.Locks() == "0"; }));

  ASSERT_TRUE(logind.Announce(false));
  ASSERT_TRUE(PumpUntil(watch, changes, [&] { return changes.size() == 2; }));
  EXPECT_EQ(changes[1], SleepWatch::Change::kResumed);
  watch.TakeLock();
  watch.TakeLock();  // asked twice, held once
  ASSERT_TRUE(PumpUntil(watch, changes, [&] { return watch.HoldsLock(); }));
  EXPECT_EQ(logind.Locks(), kLock);
}

TEST(SleepWatch, WithoutASystemBusNothingIsWatched) {
  TempDir tmp;
  for (const std::string& address :
       {"unix:path=" + (tmp.path / "no_bus_here").string(), std::string("disabled:")}) {
    SCOPED_TRACE(address);
    SystemBusAddress set(address);
    LinuxSleepWatch watch;
    EXPECT_FALSE(watch.Start());
    std::vector<DescriptorWait> waits;
    watch.Waits(waits);
    EXPECT_TRUE(waits.empty());
    EXPECT_EQ(watch.DeadlineNs(), kNeverNs);
    EXPECT_TRUE(watch.Pump().empty());
    EXPECT_FALSE(watch.HoldsLock());
  }
}

std::string Padded(std::string s) {
  s.resize(16, ' ');
  return s;
}

const std::vector<std::string> kLines = {"Ligne un", "0", "Ligne deux", "0", "", "1", "", "1"};
// Its clock would move every second, were the page not written once.
const std::vector<std::string> kGoodbye = {"Au revoir", "0", "%%time", "0", "", "0", "", "0"};

// Two sleeps and wakings, the display read through `shown` (its rows joined by "\n"), which
// shows `lines` to begin with.
void SleepsAndWakes(FakeLogind& logind, Headless& run, const std::function<std::string()>& shown,
                    const std::string& lines, const std::string& goodbyeRow) {
  ASSERT_TRUE(WaitFor([&] { return shown() == lines; })) << shown() << run.Err();
  ASSERT_TRUE(WaitFor([&] { return logind.Locks() == kLock; })) << run.Err();
  for (int cycle = 0; cycle < 2; ++cycle) {
    SCOPED_TRACE(cycle);
    ASSERT_TRUE(logind.Announce(true));
    EXPECT_TRUE(WaitFor([&] { return logind.Locks() == "0"; })) << run.Err();
    EXPECT_TRUE(WaitFor([&] { return shown().rfind(goodbyeRow + "\n", 0) == 0; })) << shown();
    const std::string page = shown();
    EXPECT_EQ(page.find("%%"), std::string::npos) << page;
    // Held while asleep: past the clock's next second, the display still shows that page.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_EQ(shown(), page);

    ASSERT_TRUE(logind.Announce(false));
    EXPECT_TRUE(WaitFor([&] { return shown() == lines; })) << shown();
    EXPECT_TRUE(WaitFor([&] { return logind.Locks() == kLock; })) << run.Err();
  }
  run.Signal(SIGTERM);
  EXPECT_EQ(run.Wait(), 0) << run.Err();
  EXPECT_EQ(run.Err().find("page d'au revoir"), std::string::npos) << run.Err();
}

TEST(SleepHeadless, TheGoodbyePageBeforeTheSleepTheLinesAgainAfter) {
  TempDir tmp;
  FakeLogind logind(tmp.path);
  ASSERT_TRUE(logind.ready) << Slurp(tmp.path / "logind.err");
  const fs::path com1 = tmp.path / "com1";
  Vlcd vlcd(tmp.path,
            {"--type", "zarvik", "--cols", "16", "--lines", "2", "--link", com1.string()});
  ASSERT_TRUE(WaitFor([&] { return fs::is_symlink(com1); })) << vlcd.Err();
  Write(tmp.path / "param.ini", kParam16x2 + "page_au_revoir=au_revoir.txt\r\n");
  Write(tmp.path / "lines.txt", Profile(kLines));
  Write(tmp.path / "au_revoir.txt", Profile(kGoodbye));
  Headless run(tmp.path, {}, {}, {"DBUS_SYSTEM_BUS_ADDRESS=" + logind.bus.Address()});
  SleepsAndWakes(
      logind, run, [&] { return LastScreen(vlcd); },
      Padded("Ligne un") + "\n" + Padded("Ligne deux"), Padded("Au revoir"));
  vlcd.Signal(SIGTERM);
  EXPECT_EQ(vlcd.Wait(), 0);
}

// Through LCDd the page goes out as widgets on Pixelune's screen, which LCDd keeps showing
// while the connection holds.
TEST(SleepHeadless, TheGoodbyePageReachesLcddBeforeTheSleep) {
  if (!LcddInstalled()) GTEST_SKIP() << "LCDd (lcdproc) is not installed";
  TempDir tmp;
  FakeLogind logind(tmp.path);
  ASSERT_TRUE(logind.ready) << Slurp(tmp.path / "logind.err");
  LcddPeer peer(tmp.path, 16, 2);
  ASSERT_TRUE(peer.Started()) << peer.Err();
  std::string param = kParam16x2;
  param.replace(param.find("TypeLCD=1"), 9, "TypeLCD=5");
  Write(tmp.path / "param.ini",
        param + "lcdd_hote=127.0.0.1\r\nlcdd_port=" + std::to_string(peer.Port()) +
            "\r\npage_au_revoir=au_revoir.txt\r\n");
  Write(tmp.path / "lines.txt", Profile(kLines));
  Write(tmp.path / "au_revoir.txt", Profile(kGoodbye));
  Headless run(tmp.path, {}, {}, {"DBUS_SYSTEM_BUS_ADDRESS=" + logind.bus.Address()});
  const auto shown = [&] {
    std::string rows;
    for (const std::string& row : peer.LastFrame()) rows += (rows.empty() ? "" : "\n") + row;
    return rows;
  };
  SleepsAndWakes(logind, run, shown, Padded("Ligne un") + "\n" + Padded("Ligne deux"),
                 Padded("Au revoir"));
}

// The unit's stop is SIGTERM, with TimeoutStopSec=10 behind it: the run ends well within it,
// the goodbye page on the display, the backlight off when asked.
TEST(SleepHeadless, TermWritesTheGoodbyePageThenTheBacklightOff) {
  const struct {
    const char* name;
    bool i2c;               // the I2C module, whose backlight Pixelune drives, else a Zarvik
    std::string settings;   // keyed lines after the fourteen
    std::string firstLine;  // the screen's at the end
    bool dark;
    const char* told;  // on stderr, or ""
  } cases[] = {
      {"page", false, "page_au_revoir=au_revoir.txt\r\n", "Au revoir", false, ""},
      {"page, backlight off", true, "page_au_revoir=au_revoir.txt\r\nretro_eteint_arret=1\r\n",
       "Au revoir", true, ""},
      {"backlight off, no page", true, "retro_eteint_arret=1\r\n", "", true, ""},
      {"page gone", false, "page_au_revoir=parti.txt\r\n", "", false,
       "Impossible de lire la page d'au revoir parti.txt."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    const fs::path link = tmp.path / (c.i2c ? "i2c-virtuel" : "com1");
    std::vector<std::string> args = {"--cols", "16", "--lines", "2", "--link", link.string()};
    const std::vector<std::string> type =
        c.i2c ? std::vector<std::string>{"--type", "hd44780-i2c", "--address", "39"}
              : std::vector<std::string>{"--type", "zarvik"};
    args.insert(args.begin(), type.begin(), type.end());
    Vlcd vlcd(tmp.path, args);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(link); })) << vlcd.Err();
    std::string param = kParam16x2;
    if (c.i2c) {
      param.replace(param.find("TypeLCD=1"), 9, "TypeLCD=4");
      param += "i2c_bus=" + link.string() + "\r\ni2c_adresse=39\r\n";
    }
    Write(tmp.path / "param.ini", param + c.settings);
    Write(tmp.path / "lines.txt", Profile({"Ligne un", "0", "Ligne deux", "0", "", "1", "", "1"}));
    Write(tmp.path / "au_revoir.txt", Profile({"Au revoir", "0", "%%time", "0", "", "0", "", "0"}));
    Headless run(tmp.path, {}, {}, {"DBUS_SYSTEM_BUS_ADDRESS=disabled:"});
    const std::string lines = Padded("Ligne un") + "\n" + Padded("Ligne deux");
    ASSERT_TRUE(WaitFor([&] { return LastScreen(vlcd) == lines; })) << vlcd.Out() << run.Err();

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(10'000), 0) << run.Err();
    EXPECT_TRUE(WaitFor([&] { return LastScreen(vlcd).rfind(Padded(c.firstLine) + "\n", 0) == 0; }))
        << vlcd.Out();
    EXPECT_EQ(LastScreen(vlcd).find("%%"), std::string::npos) << vlcd.Out();
    if (c.i2c) {
      const std::string off =
          "r\xC3\xA9tro\xC3\xA9"
          "clairage non";
      EXPECT_TRUE(WaitFor([&] {
        return (LastStatus(vlcd).find(off) != std::string::npos) == c.dark;
      })) << vlcd.Out();
    }
    if (*c.told) {
      EXPECT_EQ(LinesWith(run.Err(), c.told), 1) << run.Err();
    }
    EXPECT_EQ(LinesWith(run.Err(), "page d'au revoir"), *c.told ? 1 : 0) << run.Err();
    vlcd.Signal(SIGTERM);
    EXPECT_EQ(vlcd.Wait(), 0);
  }
}

}  // namespace
}  // namespace pixelune
