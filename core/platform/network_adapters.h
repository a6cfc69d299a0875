#pragma once
#include <optional>
#include <string>
#include <vector>

namespace pixelune {

class NetworkAdapters {
 public:
  virtual ~NetworkAdapters() = default;
  // The first IPv4 address (dotted decimal) of each adapter that is up and not
  // loopback, in a stable order. nullopt when the list cannot be read.
  virtual std::optional<std::vector<std::string>> FirstIpv4PerAdapter() = 0;
  // True while the next call is sure to give the last answer again: the system announces
  // its changes to the event loop, and none came since. False when it cannot tell.
  virtual bool Unchanged() const { return false; }
};

}  // namespace pixelune
