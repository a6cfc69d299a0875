#pragma once
// The pages' turns wired as a front end wires them, over the engine rig: the LCDproc server
// owns the rotation, a value source stands for any token, and a loop walks the refresh grid
// on the fake clock, running a tick only when the display can next change, as the front ends do.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/text_lines.h"
#include "engine/variable_expander.h"
#include "fakes/engine_rig.h"
#include "lcdproc/server.h"
#include "output/serial_wire.h"
#include "shell/pages.h"

namespace pixelune::testing {

inline constexpr std::int64_t kMs = 1'000'000;

// "%%val": a value the test sets; it can change at every tick unless the test says it never does.
class ValueSource : public Source {
 public:
  std::string value = "0";
  std::int64_t changesAtNs = -1;  // -1: at every tick

  std::span<const TokenRule> Tokens() const override {
    static constexpr TokenRule kRules[] = {{"%%val"}};
    return kRules;
  }
  bool BeginLine() override { return true; }
  std::string_view Read(std::size_t, int) override { return value; }
  std::int64_t NextChangeNs(std::size_t, std::int64_t nowNs) const override {
    return changesAtNs < 0 ? nowNs : changesAtNs;
  }
};

// A page change seen by the loop: when, and the page's name ("Client" for a client's screen).
struct Switch {
  std::int64_t atMs;
  std::string page;
  bool operator==(const Switch&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Switch& s) {
  return out << s.atMs << " ms " << s.page;
}

struct PagesRig : EngineRig {
  static constexpr std::int64_t kPeriodNs = 100 * kMs;

  explicit PagesRig(LcdSettings s = {.TypeLCD = kZarvik, .COM = 1, .C = 16, .L = 2})
      : EngineRig(std::move(s)) {
    registry.Add(source);
    engine.SetExpander(&expander);
    engine.SetBeforeTick([this] { turns.BeforeTick(clock.now); });
    writer.SetOverlay(
        [this](DisplayFrame& frame, bool ownLines) { return server.Compose(frame, ownLines); });
    serial.Open(settings);
  }

  lcdproc::Server server{clock, settings};
  ValueSource source;
  SourceRegistry registry;
  VariableExpander expander{registry};
  PageTurns turns{engine, server, &expander, fs, prompts};
  std::vector<Switch> switches;
  std::function<void()> onTick;
  int ticks = 0;
  int mismatches = 0;  // ticks whose first line is not the page the turns say shows
  std::int64_t nextTickNs = 0;

  std::int64_t NextRefreshNs(std::int64_t now) const {
    return std::min({engine.NextChangeNs(now), server.NextChangeNs(now), turns.NextChangeNs(now)});
  }

  // Every tick of the grid up to and including `ms`, each run only when it can change
  // something.
  void RunUntil(std::int64_t ms) {
    for (; nextTickNs <= ms * kMs; nextTickNs += kPeriodNs) {
      clock.now = nextTickNs;
      if (ticks > 0 && NextRefreshNs(clock.now) > clock.now) continue;
      engine.RefreshTick();
      ++ticks;
      const std::string page = ShownName();
      if (switches.empty() || switches.back().page != page)
        switches.push_back({clock.now / kMs, page});
      if (page != "Client" && FirstLine().rfind(page == "(lignes)" ? "" : page, 0) != 0)
        ++mismatches;
      if (onTick) onTick();
    }
  }

  std::string ShownName() const {
    if (!server.OwnShowing()) return "Client";
    const int shown = turns.Shown();
    return shown >= 0 ? turns.Pages()[static_cast<std::size_t>(shown)].name : "(lignes)";
  }

  std::string FirstLine() const {
    const auto lines = SplitLines(writer.Preview());
    return lines.empty() ? std::string() : std::string(TrimBlanks(lines[0]));
  }

  // The backlight levels the serial wire was asked for, in order.
  std::vector<int> Backlights() const {
    std::vector<int> levels;
    const auto& w = port.written;
    for (std::size_t i = 0; i + 1 < w.size(); ++i)
      if (w[i] == serial_wire::kBacklight) levels.push_back(w[i + 1]);
    return levels;
  }
  bool BacklightSeen(int level) const {
    const auto levels = Backlights();
    return std::find(levels.begin(), levels.end(), level) != levels.end();
  }
  int LastBacklight() const {
    const auto levels = Backlights();
    return levels.empty() ? -1 : levels.back();
  }
};

}  // namespace pixelune::testing
