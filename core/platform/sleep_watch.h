#pragma once
// The system's word that the machine is about to sleep, and a lock that holds the sleep back a
// moment: the display's last page goes out first. Nothing here waits; the front end's loop
// watches Waits() and DeadlineNs() and calls Pump().
#include <cstdint>
#include <vector>

#include "common/waitable.h"

namespace pixelune {

class SleepWatch {
 public:
  enum class Change { kSuspending, kResumed };

  virtual ~SleepWatch() = default;
  // Starts listening and asks for the lock; false when the system has no such service (no
  // system bus, a container), and then nothing is watched.
  virtual bool Start() = 0;
  virtual void Waits(std::vector<DescriptorWait>& out) const = 0;
  // On the system's monotonic clock; kNeverNs for none.
  virtual std::int64_t DeadlineNs() const = 0;
  // Does the work that is ready; the changes announced since the last call, in order.
  virtual std::vector<Change> Pump() = 0;
  // Asks for the lock again (after a resume); a lock already held or asked for stays.
  virtual void TakeLock() = 0;
  // Lets the sleep go on.
  virtual void ReleaseLock() = 0;
  virtual bool HoldsLock() const = 0;
};

}  // namespace pixelune
