#pragma once
// The system's word that the machine is about to sleep, and a lock that holds the sleep back a
// moment: the display's last page goes out first. Nothing here waits; the front end's loop
// watches NextWait() and calls Pump().
#include <cstdint>
#include <vector>

namespace pixelune {

class SleepWatch {
 public:
  enum class Change { kSuspending, kResumed };

  struct Wait {
    int descriptor = -1;
    bool readable = false;
    bool writable = false;
    std::int64_t afterNs = -1;  // call Pump() after this delay
  };

  virtual ~SleepWatch() = default;
  // Starts listening and asks for the lock; false when the system has no such service (no
  // system bus, a container), and then nothing is watched.
  virtual bool Start() = 0;
  virtual Wait NextWait() const = 0;
  // Does the work that is ready; the changes announced since the last call, in order.
  virtual std::vector<Change> Pump() = 0;
  // Asks for the lock again (after a resume); a lock already held or asked for stays.
  virtual void TakeLock() = 0;
  // Lets the sleep go on.
  virtual void ReleaseLock() = 0;
  virtual bool HoldsLock() const = 0;
};

}  // namespace pixelune
