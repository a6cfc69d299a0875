/*
 * Takes the display through a goodbye: SleepCycle turns the system's sleep and wake news into
 * calls on Farewell. Begin saves the engine's lines and draws the last frame, Advance is then
 * called repeatedly until the bytes have left or time is up, and Resume puts the lines back. The
 * state stays other than kOff from Begin to Resume, which is what keeps ticks and clients off the
 * display. The sleep lock is released only after Advance returns true.
 */
#include "shell/farewell.h"

#include <algorithm>

#include "common/cp1252.h"
#include "shell/app_context.h"

namespace pixelune {

std::optional<Profile> Farewell::ReadPage() {
  const std::string& named = p_.settings.page_au_revoir;
  if (named.empty()) return std::nullopt;
  std::string path = Cp1252ToUtf8(named);
  if (path.front() != '/') path = p_.fs.SettingsDir() + path;
  const auto bytes = p_.fs.ReadFile(path, kMaxTextFileBytes);
  std::optional<Profile> page = bytes ? ParseProfile(*bytes) : std::nullopt;
  if (!bytes)
    p_.prompts.Tell("Page d'au revoir", "Impossible de lire la page d'au revoir " + named + ".",
                    PromptIcon::Critical);
  else if (!page)
    p_.prompts.Tell(
        "Page d'au revoir",
        "La page d'au revoir " + named + " est incompl\xE8te : elle doit compter huit lignes.",
        PromptIcon::Critical);
  return page;
}

void Farewell::Begin(Blank withoutPage, std::int64_t nowNs) {
  // A second Begin while the frame is held must not save again, or the goodbye page would replace
  // the lines Resume brings back.
  if (!Holding()) {
    const DisplayLines& lines = p_.engine.Lines();
    hadLines_ = std::any_of(lines.begin(), lines.end(), [](const auto& l) { return l.active; });
    savedTemplates_ = p_.engine.LineTemplates();
    for (std::size_t i = 0; i < lines.size(); ++i) savedModes_[i] = std::to_string(lines[i].mode);
  }
  // Held before the frame is drawn, so no client's screen takes its place.
  state_ = State::kPage;
  deadlineNs_ = nowNs + kFarewellNs;
  backlightOff_ = p_.settings.retro_eteint_arret == 1;
  if (const std::optional<Profile> page = ReadPage()) {
    p_.engine.ApplyLines(page->templates, page->modes);
    // Drawn by hand: while Holding, NextRefreshNs answers kNeverNs, so the loop schedules no tick
    // for it.
    p_.engine.RefreshTick();
  } else if (withoutPage == Blank::kClear) {
    p_.engine.ApplyLines({"", "", "", ""}, {"0", "0", "0", "0"});
    p_.engine.RefreshTick();
  } else if (!backlightOff_) {
    state_ = State::kDone;  // nothing sent: nothing to wait for
  }
}

// A serial link that is not open counts as flushed, since its pending bytes have nowhere to go.
bool Farewell::Flushed() const {
  const bool serialLeft =
      p_.serial.State() != SerialChannel::Link::kOpen || !p_.serial.HasPending();
  // A driver with bytes still to hand over watches its descriptor for room.
  std::vector<DescriptorWait> waits;
  p_.drivers.Waits(waits);
  return serialLeft &&
         std::none_of(waits.begin(), waits.end(), [](const DescriptorWait& w) { return w.write; });
}

bool Farewell::Advance(std::int64_t nowNs) {
  // Page and backlight share one deadline, 2 s after Begin. If the page is still stuck then, a
  // single call queues the backlight command, falls through and returns true.
  const bool late = nowNs >= deadlineNs_;
  switch (state_) {
    case State::kOff:
    case State::kDone:
      return true;
    case State::kPage:
      if (!Flushed() && !late) return false;
      if (!backlightOff_) break;
      // Late or not, the command is queued: a display that takes it afterwards still goes dark.
      if (DisplayDriver* d = p_.drivers.Current()) d->SetBacklight(0);
      state_ = State::kBacklight;
      [[fallthrough]];
    case State::kBacklight:
      if (!Flushed() && !late) return false;
      break;
  }
  state_ = State::kDone;
  return true;
}

void Farewell::Resume() {
  if (!Holding()) return;
  state_ = State::kOff;
  // The module may have lost its power: its set-up again, then a whole frame.
  if (hadLines_)
    p_.engine.ApplyLines(savedTemplates_, savedModes_);
  else
    p_.engine.ResetLines();
  if (backlightOff_)
    if (DisplayDriver* d = p_.drivers.Current()) d->SetBacklight(p_.settings.backlight);
}

bool SleepCycle::Start(Farewell::Blank withoutPage) {
  blank_ = withoutPage;
  started_ = watch_ != nullptr && watch_->Start();
  observer_();
  return started_;
}

void SleepCycle::Waits(std::vector<DescriptorWait>& out) const {
  if (started_) watch_->Waits(out);
}

std::int64_t SleepCycle::DeadlineNs() const {
  if (!started_) return kNeverNs;
  const std::int64_t due = watch_->DeadlineNs();
  // While the page leaves, wakes the loop within 10 ms to call Advance again, even if the watch
  // has no deadline.
  return releasing_ ? std::min(due, clock_.MonotonicNs() + kCheckNs) : due;
}

void SleepCycle::Pump(std::int64_t nowNs) {
  if (!started_) return;
  for (const SleepWatch::Change change : watch_->Pump()) {
    // asleep_ makes repeated announcements harmless. A suspend and resume read in one Pump also
    // clear releasing_, so the lock just retaken is not released below.
    if (change == SleepWatch::Change::kSuspending && !asleep_) {
      asleep_ = true;
      releasing_ = true;
      farewell_.Begin(blank_, nowNs);
    } else if (change == SleepWatch::Change::kResumed && asleep_) {
      asleep_ = false;
      releasing_ = false;
      farewell_.Resume();
      watch_->TakeLock();
    }
  }
  if (releasing_ && farewell_.Advance(nowNs)) {
    releasing_ = false;
    watch_->ReleaseLock();
  }
}

}  // namespace pixelune
