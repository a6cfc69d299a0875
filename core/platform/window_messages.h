#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace pixelune {

// Asking another program's window for a number (the media player link).
class WindowMessages {
 public:
  virtual ~WindowMessages() = default;
  virtual bool FindWindow(const std::string& windowClass) = 0;
  // nullopt when the window is gone or does not answer in time.
  virtual std::optional<std::int64_t> SendUserMessage(const std::string& windowClass, int command,
                                                      std::int64_t argument) = 0;
  // Starts a refresh tick: the calls until the next one share one time budget, so a slow
  // window costs the tick that budget at most, however many values it is asked for.
  virtual void BeginTick() {}
  // Whether the window missed its time lately and counts as absent for a while: it is slow,
  // not gone, and its last answers may stand in meanwhile.
  virtual bool Slow(const std::string& /*windowClass*/) { return false; }
};

}  // namespace pixelune
