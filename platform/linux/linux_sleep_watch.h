#pragma once
// logind's sleep announcements on the system bus, through sd-bus, and its "delay" inhibitor
// lock. The bus is the one DBUS_SYSTEM_BUS_ADDRESS names, else the system's. Every call is
// asynchronous: the loop watches the bus's descriptor and deadline.
#include <string>
#include <vector>

#include "platform/sleep_watch.h"

struct sd_bus;
struct sd_bus_slot;

namespace pixelune {

class LinuxSleepWatch : public SleepWatch {
 public:
  LinuxSleepWatch() = default;
  ~LinuxSleepWatch() override;
  LinuxSleepWatch(const LinuxSleepWatch&) = delete;
  LinuxSleepWatch& operator=(const LinuxSleepWatch&) = delete;

  bool Start() override;
  void Waits(std::vector<DescriptorWait>& out) const override;
  std::int64_t DeadlineNs() const override;
  std::vector<Change> Pump() override;
  void TakeLock() override;
  void ReleaseLock() override;
  bool HoldsLock() const override { return lock_ >= 0; }

 private:
  struct Calls;  // sd-bus's callbacks
  friend struct Calls;
  void Drop();

  sd_bus* bus_ = nullptr;
  sd_bus_slot* match_ = nullptr;
  sd_bus_slot* asking_ = nullptr;  // the Inhibit call on its way
  int lock_ = -1;
  std::vector<Change> changes_;
};

}  // namespace pixelune
