#pragma once
// Asking another program's window through WM_USER, as Winamp's own API is asked. Each call is
// bounded (SendMessageTimeout), and so are all the calls of one tick together; a window that
// missed its time counts as absent for a while. Only a window of this user's own session is
// asked: a message to another's could be answered with anything.
#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "platform/window_messages.h"
#include "win_api.h"

namespace pixelune {

struct WindowsWindowMessagesOptions {
  std::chrono::milliseconds deadline{50};   // the longest any one call waits
  std::chrono::milliseconds budget{50};     // the longest all the calls of one tick wait
  std::chrono::milliseconds absence{1000};  // how long a window that missed it counts as gone
};

// Whether the process that owns `window` runs in this process's session and as its user.
// False when either is known to differ or the owner cannot be opened at all.
bool WindowOfThisUser(HWND window);

class WindowsWindowMessages : public WindowMessages {
 public:
  using Options = WindowsWindowMessagesOptions;
  explicit WindowsWindowMessages(Options options = {}) : options_(options) {}

  bool FindWindow(const std::string& windowClass) override;
  // Sends WM_USER with wParam = argument and lParam = command; the 32-bit answer, or nullopt.
  std::optional<std::int64_t> SendUserMessage(const std::string& windowClass, int command,
                                              std::int64_t argument) override;
  void BeginTick() override;
  bool Slow(const std::string& windowClass) override;

 private:
  using TimePoint = std::chrono::steady_clock::time_point;
  struct Peer {
    TimePoint absentUntil{};
    HWND window = nullptr;  // the last window found and looked at
    DWORD process = 0;
    bool trusted = false;
  };
  // The class's window when it may be asked, else null.
  HWND Find(const std::string& windowClass, Peer& peer);
  TimePoint Deadline();

  Options options_;
  std::map<std::string, Peer> peers_;
  bool ticking_ = false;
  std::optional<TimePoint> tickEnd_;
};

}  // namespace pixelune
