// The goodbye page at the end of a run and around a sleep, over the in-memory platform.
#include "shell/farewell.h"

#include <gtest/gtest.h>

#include <utility>

#include "fakes/engine_rig.h"
#include "output/serial_decoder.h"

namespace pixelune {
namespace {

using namespace testing;

// A Zarvik 16x2 (it takes the backlight command) showing two lines of its own.
struct FarewellRig : EngineRig {
  // Ends with the two lines on the display and an empty record of sent bytes, so that whatever a
  // test finds in port.written comes from the farewell. The EngineRig base is complete before this
  // body runs.
  FarewellRig() {
    serial.Open(settings);
    engine.ApplyLines({"Ligne un", "Ligne deux", "", ""}, {"0", "0", "0", "0"});
    engine.RefreshTick();
    port.written.clear();
  }
  // Built before the constructor's body applies the lines, and before the tests change the
  // settings. It therefore works on the rig's own objects and looks at the page name and the lines
  // only when Begin is called.
  Farewell farewell{{.settings = settings,
                     .engine = engine,
                     .drivers = drivers,
                     .serial = serial,
                     .fs = fs,
                     .prompts = prompts}};
  std::string Sent() const { return std::string(port.written.begin(), port.written.end()); }
  // The bytes sent from `from` on, as the module reads them.
  SerialDecoder Decoded(std::size_t from = 0) const {
    // A fresh decoder each time, so the result depends on nothing but the bytes from the given
    // offset on.
    SerialDecoder d(kZarvikController, 16, 2);
    // The offset is capped at the size, because subspan past the end is undefined behaviour.
    d.Feed(std::span(port.written).subspan(std::min(from, port.written.size())));
    return d;
  }
};

// The form the preview takes: each row padded to 16 columns, with the rows joined by CR LF. The
// Screen constants below hold the same rows as the decoder returns them.
const std::string kShown = "Ligne un        \r\nLigne deux      ";
const std::string kGoodbye = "Au revoir       \r\n\xC0 bient\xF4t       ";
// A complete page has eight lines, four texts each followed by a 0. The module has two rows, so
// only the first two texts can be seen on it.
const std::string kPageFile = "Au revoir\r\n0\r\n\xC0 bient\xF4t\r\n0\r\n\r\n0\r\n\r\n0\r\n";
using Screen = std::vector<std::string>;
const Screen kBlankScreen = {std::string(16, ' '), std::string(16, ' ')};
const Screen kGoodbyeScreen = {"Au revoir       ", "\xC0 bient\xF4t       "};
const Screen kShownScreen = {"Ligne un        ", "Ligne deux      "};

TEST(Farewell, WhatTheDisplayShowsAtTheEnd) {
  // The blank choice matters only when there is no usable page: then kClear empties the module and
  // kKeep leaves it alone. A page that can be read is shown under both.
  const struct {
    const char* name;
    std::string setting;              // page_au_revoir
    std::optional<std::string> file;  // at /opt/pixelune/au_revoir.txt
    Farewell::Blank blank;
    std::optional<Screen> screen;  // what the module shows after; nullopt: nothing sent
    std::string told;              // the one message, or ""
  } cases[] = {
      {"no page, cleared", "", std::nullopt, Farewell::Blank::kClear, kBlankScreen, ""},
      {"no page, kept", "", std::nullopt, Farewell::Blank::kKeep, std::nullopt, ""},
      {"absolute path", "/opt/pixelune/au_revoir.txt", kPageFile, Farewell::Blank::kKeep,
       kGoodbyeScreen, ""},
      {"from the settings folder", "au_revoir.txt", kPageFile, Farewell::Blank::kClear,
       kGoodbyeScreen, ""},
      {"missing file", "absent.txt", std::nullopt, Farewell::Blank::kClear, kBlankScreen,
       "Impossible de lire la page d'au revoir absent.txt."},
      {"missing file, kept", "absent.txt", std::nullopt, Farewell::Blank::kKeep, std::nullopt,
       "Impossible de lire la page d'au revoir absent.txt."},
      {"three lines", "au_revoir.txt", std::string("Au revoir\r\n0\r\nfin\r\n"),
       Farewell::Blank::kClear, kBlankScreen,
       "La page d'au revoir au_revoir.txt est incompl\xE8te : elle doit compter huit lignes."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FarewellRig rig;
    rig.settings.page_au_revoir = c.setting;
    // The file always sits at this path. A relative setting finds it only because names are
    // resolved against the settings folder.
    if (c.file) rig.fs.files["/opt/pixelune/au_revoir.txt"] = *c.file;
    rig.farewell.Begin(c.blank, rig.clock.now);
    // The farewell holds the display even where nothing was sent, so the engine's own lines do not
    // come back by themselves.
    EXPECT_TRUE(rig.farewell.Holding());
    // Lets the queued bytes out to the port before they are decoded.
    rig.serial.Pump();
    if (c.screen) {
      EXPECT_EQ(rig.Decoded().Lines(), *c.screen);
    } else {
      // Kept: nothing at all goes out, the preview stays, and nothing is waited for.
      EXPECT_EQ(rig.Sent(), "");
      EXPECT_EQ(rig.writer.Preview(), kShown);
      EXPECT_TRUE(rig.farewell.Advance(rig.clock.now));
    }
    // An assertion that ends the test, because messages[0] is read just below and must exist.
    ASSERT_EQ(rig.prompts.messages.size(), c.told.empty() ? 0u : 1u);
    if (!c.told.empty()) {
      EXPECT_EQ(rig.prompts.messages[0].text, c.told);
    }
  }
}

TEST(Farewell, TheBacklightGoesOffOnlyOnceThePageHasLeft) {
  FarewellRig rig;
  rig.settings.page_au_revoir = "au_revoir.txt";
  rig.settings.retro_eteint_arret = 1;
  rig.fs.files["/opt/pixelune/au_revoir.txt"] = kPageFile;
  rig.port.busy = true;  // the page waits in the queue
  rig.farewell.Begin(Farewell::Blank::kClear, rig.clock.now);
  // While the page is still queued Advance answers false and must not send the backlight command,
  // which would darken a page not yet shown.
  EXPECT_FALSE(rig.farewell.Advance(rig.clock.now));
  EXPECT_EQ(rig.Sent(), "");
  rig.port.busy = false;
  rig.serial.Pump();
  // Marks where the page ends, so that the bytes sent later can be decoded by themselves.
  const std::size_t page = rig.port.written.size();
  EXPECT_EQ(rig.Decoded().Lines(), kGoodbyeScreen);
  // No value at all rather than 0: the decoder has met no backlight command among the page's
  // bytes.
  EXPECT_EQ(rig.Decoded().Backlight(), std::nullopt);
  // Now the command; the farewell is over once it has left too.
  rig.port.busy = true;
  // This call sees that the page has left and queues the command. The port is busy again, so the
  // farewell is still not over.
  EXPECT_FALSE(rig.farewell.Advance(rig.clock.now));
  rig.port.busy = false;
  rig.serial.Pump();
  EXPECT_TRUE(rig.farewell.Advance(rig.clock.now));
  EXPECT_EQ(rig.Decoded(page).Backlight(), 0);
  // No frame after the page: the command goes out alone and the goodbye text is not drawn a second
  // time.
  EXPECT_EQ(rig.Decoded(page).Frames(), 0);
}

TEST(Farewell, AStalledDisplayIsGivenUpOnAtTheBound) {
  FarewellRig rig;
  rig.settings.retro_eteint_arret = 1;
  rig.port.busy = true;
  rig.farewell.Begin(Farewell::Blank::kClear, rig.clock.now);
  // One nanosecond before the bound, with the port still blocked, the farewell keeps waiting.
  rig.clock.now += kFarewellNs - 1;
  EXPECT_FALSE(rig.farewell.Advance(rig.clock.now));
  // The bound counts as reached at exactly kFarewellNs after Begin. Without it a display that
  // never takes its bytes would hold up the exit or the sleep forever.
  rig.clock.now += 1;
  EXPECT_TRUE(rig.farewell.Advance(rig.clock.now));
  // The backlight command stays queued behind the page: a display that wakes up goes dark.
  rig.port.busy = false;
  // Giving up drops nothing from the queue: the blank page goes out first, then the backlight
  // command.
  rig.serial.Pump();
  EXPECT_EQ(rig.Decoded().Lines(), kBlankScreen);
  EXPECT_EQ(rig.Decoded().Backlight(), 0);
}

TEST(Farewell, WakingBringsBackTheLinesSetUpAgainAndTheBacklight) {
  FarewellRig rig;
  rig.settings.page_au_revoir = "au_revoir.txt";
  rig.settings.retro_eteint_arret = 1;
  // Neither 0 nor absent, so finding 7 at the end proves that the level was restored from the
  // settings.
  rig.settings.backlight = 7;
  rig.fs.files["/opt/pixelune/au_revoir.txt"] = kPageFile;
  rig.farewell.Begin(Farewell::Blank::kKeep, rig.clock.now);
  while (!rig.farewell.Advance(rig.clock.now)) rig.serial.Pump();
  // A second Begin (a stop while asleep) must not take the goodbye page for the lines.
  rig.farewell.Begin(Farewell::Blank::kKeep, rig.clock.now);
  // Only what is sent after waking counts below. The fresh decoder knows nothing of the earlier
  // screen, so the lines must be sent again in full.
  rig.port.written.clear();
  rig.farewell.Resume();
  EXPECT_FALSE(rig.farewell.Holding());
  // Resume gives the lines back to the engine, and this tick draws them.
  rig.engine.RefreshTick();
  rig.serial.Pump();
  EXPECT_EQ(rig.writer.Preview(), kShown);
  EXPECT_EQ(rig.Decoded().Lines(), kShownScreen);
  EXPECT_EQ(rig.Decoded().Backlight(), 7);
}

TEST(Farewell, WakingBeforeAnyLinesWereAppliedLeavesNoneActive) {
  // The plain rig, because FarewellRig already applies two lines and this case needs an engine
  // that has had none.
  EngineRig base;
  Farewell farewell{{.settings = base.settings,
                     .engine = base.engine,
                     .drivers = base.drivers,
                     .serial = base.serial,
                     .fs = base.fs,
                     .prompts = base.prompts}};
  base.settings.page_au_revoir = "au_revoir.txt";
  base.fs.files["/opt/pixelune/au_revoir.txt"] = kPageFile;
  farewell.Begin(Farewell::Blank::kKeep, base.clock.now);
  EXPECT_EQ(base.writer.Preview(), kGoodbye);
  farewell.Resume();
  // The page passed through the display, yet its lines must not remain as if the user had applied
  // them.
  for (const DisplayLine& line : base.engine.Lines()) EXPECT_EQ(line.active, 0);
}

// Logind's side as a test sets it: the changes it announces next, and the lock.
class FakeSleepWatch : public SleepWatch {
 public:
  bool available = true;
  bool lock = false;
  int takes = 0;
  // Filled by a test before it calls Pump, which hands the changes out.
  std::vector<Change> next;

  bool Start() override {
    // Starting also takes the lock when the service is there, without counting it in takes.
    lock = available;
    return available;
  }
  void Waits(std::vector<DescriptorWait>& out) const override {
    if (available) out.push_back({.descriptor = 9, .read = true});
  }
  std::int64_t DeadlineNs() const override { return kNeverNs; }
  // The exchange empties next, so each change is announced once, as a real event would be.
  std::vector<Change> Pump() override { return std::exchange(next, {}); }
  void TakeLock() override {
    lock = true;
    // Counts only the locks taken again after Start, so one wake gives 1 and a needless retake
    // gives 2.
    ++takes;
  }
  void ReleaseLock() override { lock = false; }
  bool HoldsLock() const override { return lock; }
};

TEST(SleepCycle, TheLockGoesOnlyOnceThePageIsOutAndComesBackOnWaking) {
  FarewellRig rig;
  rig.settings.page_au_revoir = "au_revoir.txt";
  rig.fs.files["/opt/pixelune/au_revoir.txt"] = kPageFile;
  FakeSleepWatch watch;
  SleepCycle cycle(&watch, rig.farewell, rig.clock);
  ASSERT_TRUE(cycle.Start(Farewell::Blank::kKeep));
  EXPECT_TRUE(watch.lock);
  EXPECT_EQ(cycle.DeadlineNs(), kNeverNs);  // awake, only the bus wakes it

  // Keeps the page in the queue, so the lock can be observed while the goodbye is still on its way
  // out.
  rig.port.busy = true;
  watch.next = {SleepWatch::Change::kSuspending};
  cycle.Pump(rig.clock.now);
  EXPECT_TRUE(cycle.Asleep());
  EXPECT_EQ(rig.writer.Preview(), kGoodbye);
  EXPECT_TRUE(watch.lock) << "let go before the page left";
  // Nothing on the bus will tell when the page has left, so the cycle asks for a timed wake-up
  // until then.
  EXPECT_NE(cycle.DeadlineNs(), kNeverNs);  // the page's progress is looked at
  rig.port.busy = false;
  rig.serial.Pump();
  // The page has gone out, and this pass notices it and releases the lock, which lets the system
  // go to sleep.
  cycle.Pump(rig.clock.now);
  EXPECT_FALSE(watch.lock);
  EXPECT_EQ(cycle.DeadlineNs(), kNeverNs);
  EXPECT_EQ(rig.Decoded().Lines(), kGoodbyeScreen);

  watch.next = {SleepWatch::Change::kResumed};
  cycle.Pump(rig.clock.now);
  EXPECT_FALSE(cycle.Asleep());
  // Taken back at once on waking, so that the next suspend can be held up for its own page.
  EXPECT_TRUE(watch.lock);
  EXPECT_EQ(watch.takes, 1);
  rig.engine.RefreshTick();
  EXPECT_EQ(rig.writer.Preview(), kShown);
  // A repeated announcement changes nothing.
  watch.next = {SleepWatch::Change::kResumed};
  cycle.Pump(rig.clock.now);
  EXPECT_EQ(watch.takes, 1);
}

TEST(SleepCycle, WithoutAServiceNothingIsWatchedAndNothingHappens) {
  FarewellRig rig;
  FakeSleepWatch watch;
  watch.available = false;
  // The casts give both entries the same type. A list mixing nullptr and a FakeSleepWatch pointer
  // has no common element type and would not compile.
  for (SleepWatch* w : {static_cast<SleepWatch*>(nullptr), static_cast<SleepWatch*>(&watch)}) {
    SleepCycle cycle(w, rig.farewell, rig.clock);
    EXPECT_FALSE(cycle.Start(Farewell::Blank::kClear));
    std::vector<DescriptorWait> waits;
    cycle.Waits(waits);
    // Without a started watch there is no descriptor for the main loop to poll.
    EXPECT_TRUE(waits.empty());
    // Set again in each round. Even a pending announcement must not start a farewell after Start
    // has returned false.
    watch.next = {SleepWatch::Change::kSuspending};
    cycle.Pump(rig.clock.now);
    EXPECT_FALSE(rig.farewell.Holding());
  }
}

}  // namespace
}  // namespace pixelune
