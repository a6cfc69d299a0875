// A tick that can change nothing is not run: a loop that sleeps until the display can next
// change shows and sends exactly what a loop running every tick does.
#include <gtest/gtest.h>

#include <vector>

#include "fakes/engine_rig.h"
#include "sources/builtin.h"

namespace pixelune {
namespace {

using namespace testing;

constexpr std::int64_t kSecond = 1'000'000'000;
constexpr std::int64_t kPeriod = 125'000'000;  // 8 Hz
constexpr std::int64_t kStart = 37'000'000;    // the ticks' grid, off the wall's seconds
// The wall clock reads 23:59:57.6 at monotonic 0, so the run crosses midnight.
constexpr std::int64_t kWallAtZero = (23 * 3600 + 59 * 60 + 57) * kSecond + 600'000'000;

struct Loop {
  EngineRig r{{.TypeLCD = kZarvik, .COM = 1, .C = 20, .L = 4}};
  FakeMemoryStatus memory;
  BuiltinExpander expander{{.memory = &memory, .regional = &r.regional, .clock = &r.clock}};
  std::vector<std::string> previews;  // what the preview shows at every tick of the grid
  std::vector<std::size_t> sent;      // the bytes on the wire by then
  int ticks = 0;

  Loop(const LineTexts& templates, const LineTexts& modes) {
    r.engine.SetExpander(&expander);
    memory.counts = {16ull << 30, 6ull << 30, 8ull << 30, 2ull << 30};
    At(0);
    r.serial.Open(r.settings);
    r.engine.ApplyLines(templates, modes);
  }
  void At(std::int64_t t) {
    r.clock.now = t;
    const std::int64_t wall = kWallAtZero + t;
    const std::int64_t s = wall / kSecond;
    const int day = static_cast<int>(s / 86400);
    r.clock.local = {2026,
                     12,
                     15 + day,
                     static_cast<int>(s / 3600 % 24),
                     static_cast<int>(s / 60 % 60),
                     static_cast<int>(s % 60)};
    r.clock.nsIntoSecond = wall % kSecond;
    // The memory figures move all the time; only their reads show it.
    memory.counts.availPhys += 1ull << 20;
  }
  void Tick() {
    r.engine.RefreshTick();
    ++ticks;
  }
  void Record() {
    previews.push_back(r.writer.Preview());
    sent.push_back(r.port.written.size());
  }
};

TEST(RefreshWake, SleepingUntilTheNextChangeShowsAndSendsTheSameFrames) {
  const struct {
    const char* what;
    LineTexts templates, modes;
    int ticks;  // that the sleeping loop runs in 5 s, the first one included
  } cases[] = {
      // Once a second for the clock; the serial link is looked at on the same ticks.
      {"static lines and a clock",
       {"Pixelune", "%%date %%time", "Ligne fixe", "Afficheur 4 x 20"},
       {"0", "0", "0", "0"},
       1 + 5},
      // Nothing changes: the link check, once a second from the first tick.
      {"static lines", {"Pixelune", "", "Ligne fixe", ""}, {"0", "0", "0", "0"}, 5},
      // Memory is read again every half second.
      {"memory", {"%%mem_l", "", "", ""}, {"0", "0", "0", "0"}, 10},
      // A marquee moves at every tick, whatever else the lines hold.
      {"a marquee", {"Pixelune, un texte qui defile", "%%time", "", ""}, {"2", "0", "0", "0"}, 40},
      // A line that fits does not bounce.
      {"a short bounce", {"court", "%%time", "", ""}, {"1", "0", "0", "0"}, 1 + 5},
  };
  for (const auto& c : cases) {
    Loop every(c.templates, c.modes), sleeping(c.templates, c.modes);
    std::int64_t wake = kStart;
    for (std::int64_t t = kStart; t < kStart + 5 * kSecond; t += kPeriod) {
      every.At(t);
      every.Tick();
      every.Record();

      sleeping.At(t);
      if (t == wake) {
        if (sleeping.r.engine.NextChangeNs(t) <= t) sleeping.Tick();
        wake = NextGridTickNs(kStart, kPeriod, t + 1, sleeping.r.engine.NextChangeNs(t));
      }
      sleeping.Record();
    }
    EXPECT_EQ(sleeping.previews, every.previews) << c.what;
    EXPECT_EQ(sleeping.sent, every.sent) << c.what;
    EXPECT_EQ(sleeping.r.port.written, every.r.port.written) << c.what;
    EXPECT_EQ(sleeping.ticks, c.ticks) << c.what;
  }
}

// Applied lines, another geometry or a lost device need the next tick at once.
TEST(RefreshWake, WhatTheTickHasNotSeenYetIsDueAtOnce) {
  Loop run({"Pixelune", "%%time", "", ""}, {"0", "0", "0", "0"});
  const std::int64_t t = kSecond / 2;
  run.At(t);
  EXPECT_EQ(run.r.engine.NextChangeNs(t), t);  // applied, never drawn
  run.Tick();
  EXPECT_GT(run.r.engine.NextChangeNs(t), t);
  run.r.engine.RestartLine(2, "nouvelle");
  EXPECT_EQ(run.r.engine.NextChangeNs(t), t);
  run.Tick();
  run.r.settings.C = 16;
  EXPECT_EQ(run.r.engine.NextChangeNs(t), t);
  run.Tick();
  run.r.port.gone = true;  // the device is unplugged
  run.At(t + kSecond);
  run.Tick();
  ASSERT_EQ(run.r.serial.State(), SerialChannel::Link::kLost);
  // Lost: the driver wants a frame when the channel tries again, not before.
  EXPECT_EQ(run.r.drivers.Current()->NextFrameDueNs(t + kSecond),
            t + kSecond + SerialChannel::kRetryIntervalNs);
}

// The addresses are read again when the system announces a change, or shown anew when the
// user excludes another prefix; until then a line of them needs no tick.
TEST(RefreshWake, TheAddressesAreDueOnlyAfterAnAnnouncementOrANewExclusion) {
  FakeNetworkAdapters adapters;
  adapters.addresses = std::vector<std::string>{"192.168.0.2", "203.0.113.7"};
  adapters.unchanged = true;
  NetworkAddressSource network(adapters);
  SourceRegistry registry;
  registry.Add(network);
  const auto expand = [&] {
    std::string text = "IP %%ipext";
    registry.Expand(text);
    return text;
  };
  EXPECT_EQ(registry.NextChangeNs("IP %%ipext", 5), 5);  // never shown yet
  EXPECT_EQ(expand(), "IP 192.168.0.2+203.0.113.7");
  EXPECT_EQ(registry.NextChangeNs("IP %%ipext", 5), kNeverNs);
  network.SetIpExclusionPrefix("192");
  EXPECT_EQ(registry.NextChangeNs("IP %%ipext", 5), 5);
  EXPECT_EQ(expand(), "IP 203.0.113.7");
  EXPECT_EQ(registry.NextChangeNs("IP %%ipext", 5), kNeverNs);
  adapters.unchanged = false;  // an announcement came
  EXPECT_EQ(registry.NextChangeNs("IP %%ipext", 5), 5);
}

TEST(RefreshWake, TheNextGridTick) {
  const struct {
    std::int64_t from, due, expected;
  } cases[] = {
      {0, 0, 0},
      {1, 0, 10},
      {10, 10, 10},
      {11, 35, 40},
      {-25, -25, -20},
      {5, -100, 10},
      {0, kNeverNs, 3'600'000'000'000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NextGridTickNs(0, 10, c.from, c.due), c.expected) << c.from << " " << c.due;
}

// A line's next change is the soonest of the tokens it holds, wherever they stand in it: one
// after another, behind a stray "%", at its end; a name's prefix or an unknown name is none.
TEST(RefreshWake, ALineIsDueAtTheSoonestOfItsTokensWhereverTheyStand) {
  class Timed : public Source {
   public:
    std::span<const TokenRule> Tokens() const override { return tokens_; }
    bool BeginLine() override { return true; }
    std::string_view Read(std::size_t, int) override { return "v"; }
    std::int64_t NextChangeNs(std::size_t token, std::int64_t) const override {
      return due_[token];
    }

   private:
    TokenRule tokens_[3] = {{"%%aa"}, {"%%ab"}, {"%%b"}};
    std::int64_t due_[3] = {30, 20, 10};
  } timed;
  SourceRegistry registry;
  registry.Add(timed);
  const struct {
    const char* text;
    std::int64_t due;
  } cases[] = {
      {"fixe", kNeverNs}, {"%%aa", 30},      {"x %%aa y %%b", 10}, {"%%ab%%aa", 20}, {"%%%b", 10},
      {"50%% %%ab", 20},  {"%%a", kNeverNs}, {"%%c %%", kNeverNs}, {"%%", kNeverNs}, {"a%%b", 10},
  };
  for (const auto& c : cases) EXPECT_EQ(registry.NextChangeNs(c.text, 0), c.due) << c.text;
}

}  // namespace
}  // namespace pixelune
