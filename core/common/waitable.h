#pragma once
// What an event loop watches for a part whose work comes between ticks (a display's link, the
// LCDproc server and its clients, the user's variables, the system's sleep): descriptors with
// the events wanted on each, one deadline, and the work to do once either comes. Each front
// end has one way to wait on any of them, so a new channel only says what it waits for.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "common/subscription.h"
#include "platform/clock.h"

namespace pixelune {

struct DescriptorWait {
  int descriptor = -1;
  bool read = false;
  // Neither way: only its hangup or failure, which a poll reports unasked; a loop that cannot
  // watch for that alone leaves it to the part's own checks.
  bool write = false;
  bool operator==(const DescriptorWait&) const = default;
};

class Waitable {
 public:
  virtual ~Waitable() = default;
  // Appends what to watch until the next Pump().
  virtual void Waits(std::vector<DescriptorWait>& out) const = 0;
  // The moment on the monotonic clock by which Pump() must run even with nothing ready;
  // kNeverNs for none.
  virtual std::int64_t DeadlineNs() const { return kNeverNs; }
  // Does what is ready or due, never blocking.
  virtual void Pump() = 0;
  // Called after every change of Waits() or DeadlineNs() made outside Pump(), for as long as
  // the handle is kept.
  virtual Subscription OnWaitChanged(std::function<void()> observer) = 0;
};

// One poll's worth over a fixed list of parts, for a loop that builds its own poll: every
// part's waits in the list's order, the first deadline, and after the poll the pumps of the
// parts whose descriptor fired or whose deadline came, in the same order. A part that starts
// or stops watching between two polls is simply what it offers at the next.
class WaitList {
 public:
  explicit WaitList(std::vector<Waitable*> parts) : parts_(std::move(parts)) {}

  // Asks every part again; returns the first deadline (kNeverNs for none).
  std::int64_t Gather();
  const std::vector<DescriptorWait>& Waits() const { return waits_; }
  // After the poll: fired(i) for Waits()[i], the clock read after it.
  void PumpReady(const std::function<bool(std::size_t)>& fired, std::int64_t nowNs);

 private:
  std::vector<Waitable*> parts_;
  std::vector<DescriptorWait> waits_;
  std::vector<std::size_t> ends_;  // each part's end in waits_
  std::vector<std::int64_t> deadlines_;
};

}  // namespace pixelune
