#pragma once
// What the display shows when the run ends or the machine goes to sleep: the user's goodbye
// page (a profile file) expanded once, so its clock shows the moment, then the backlight off
// when asked. From then on the display keeps that frame: no tick, no client's screen. After a
// sleep the lines that were shown come back, the module set up again.
#include <cstdint>
#include <optional>
#include <string>

#include "common/lcd_settings.h"
#include "common/waitable.h"
#include "engine/display_lines.h"
#include "output/serial_channel.h"
#include "platform/file_system.h"
#include "platform/prompts.h"
#include "platform/sleep_watch.h"
#include "shell/profiles.h"

namespace pixelune {

class DisplayDrivers;

// The time the goodbye page and the backlight command are given to leave; the headless unit's
// stop timeout is well above it.
inline constexpr std::int64_t kFarewellNs = 2'000'000'000;

class Farewell {
 public:
  // Without a goodbye page: leave the last frame as it is, or clear the display.
  enum class Blank { kKeep, kClear };

  struct Parts {
    const LcdSettings& settings;
    DisplayEngine& engine;
    DisplayDrivers& drivers;
    SerialChannel& serial;
    FileSystem& fs;
    Prompts& prompts;
  };
  explicit Farewell(Parts parts) : p_(parts) {}

  // Writes the page and starts seeing it out; the display is held from here.
  void Begin(Blank withoutPage, std::int64_t nowNs);
  // True once everything Begin started has left (or its time is up). Sends the backlight
  // command once the page is out, so it never overtakes the page on the wire.
  bool Advance(std::int64_t nowNs);
  // While true, the display keeps the goodbye frame.
  bool Holding() const { return state_ != State::kOff; }
  // Back from a sleep: the lines shown before Begin, the module's set-up, the backlight.
  void Resume();

  // The goodbye page the settings name; nullopt when none is set or it cannot be read (said
  // once through Tell).
  std::optional<Profile> ReadPage();

 private:
  enum class State { kOff, kPage, kBacklight, kDone };
  bool Flushed() const;

  Parts p_;
  State state_ = State::kOff;
  std::int64_t deadlineNs_ = 0;
  bool backlightOff_ = false;
  // What the engine showed before: restored by Resume.
  bool hadLines_ = false;
  LineTexts savedTemplates_{}, savedModes_{};
};

// The machine's sleep as the display lives it. At start a lock is asked that delays the
// sleep; when the system says it is going to sleep, the goodbye page is written and the lock
// let go once the page is out; on waking the lines come back and the lock is taken again.
// Without a watch, or a system that has none, nothing happens.
class SleepCycle : public Waitable {
 public:
  SleepCycle(SleepWatch* watch, Farewell& farewell, const Clock& clock)
      : watch_(watch), farewell_(farewell), clock_(clock) {}

  // False when there is nothing to watch; the front end then has nothing to add to its loop.
  bool Start(Farewell::Blank withoutPage);
  // The system bus; the deadline comes soon while the page is leaving.
  void Waits(std::vector<DescriptorWait>& out) const override;
  std::int64_t DeadlineNs() const override;
  // The system's news, and the lock let go once the page is out.
  void Pump(std::int64_t nowNs);
  void Pump() override { Pump(clock_.MonotonicNs()); }
  // Starting is the one change made outside a pump.
  Subscription OnWaitChanged(std::function<void()> observer) override {
    return observer_.Set(std::move(observer));
  }
  bool Asleep() const { return asleep_; }

 private:
  // The page's progress is looked at this often while it leaves.
  static constexpr std::int64_t kCheckNs = 10'000'000;

  SleepWatch* watch_;
  Farewell& farewell_;
  const Clock& clock_;
  CallbackSlot<void()> observer_;
  Farewell::Blank blank_ = Farewell::Blank::kKeep;
  bool started_ = false;
  bool asleep_ = false;
  bool releasing_ = false;
};

}  // namespace pixelune
