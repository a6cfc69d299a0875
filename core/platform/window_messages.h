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
  virtual std::optional<std::int64_t> SendUserMessage(const std::string& windowClass,
                                                      int command, std::int64_t argument) = 0;
};

}  // namespace pixelune
