#pragma once
// Window messages between programs of the same user on Linux: a window of class K is a Unix
// stream socket named K in the user's private folder (see window_message_wire.h). The
// connection to each window is kept across ticks and opened again when it is lost.
#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "platform/window_messages.h"

namespace pixelune {

struct WindowMessagesOptions {
  std::string root;  // the private folder; empty means the user's own (wire::DefaultPrivateRoot)
  std::chrono::milliseconds deadline{50};   // the longest any one call waits
  std::chrono::milliseconds budget{50};     // the longest all the calls of one tick wait
  std::chrono::milliseconds absence{1000};  // how long a window that missed it counts as gone
};

class LinuxWindowMessages : public WindowMessages {
 public:
  using Options = WindowMessagesOptions;
  explicit LinuxWindowMessages(Options options = {}) : options_(std::move(options)) {}
  ~LinuxWindowMessages() override;
  LinuxWindowMessages(const LinuxWindowMessages&) = delete;
  LinuxWindowMessages& operator=(const LinuxWindowMessages&) = delete;

  // Found when a server of this user accepts a connection and greets it in time.
  bool FindWindow(const std::string& windowClass) override;
  // Sends WM_USER with wParam = argument and lParam = command; the 32-bit answer, or nullopt.
  std::optional<std::int64_t> SendUserMessage(const std::string& windowClass, int command,
                                              std::int64_t argument) override;
  void BeginTick() override;
  bool Slow(const std::string& windowClass) override;

 private:
  using TimePoint = std::chrono::steady_clock::time_point;
  enum class Reach { Found, NotFound, Missed };
  struct Peer {
    int fd = -1;
    TimePoint absentUntil{};
  };

  Reach Connect(const std::string& windowClass, Peer& peer, TimePoint deadline);
  void Drop(Peer& peer);
  void MarkAbsent(Peer& peer);
  bool Absent(const Peer& peer) const;
  // When the call starting now must be done: its own deadline, or the tick's if sooner.
  TimePoint Deadline();

  Options options_;
  std::map<std::string, Peer> peers_;
  bool ticking_ = false;
  std::optional<TimePoint> tickEnd_;  // set by the tick's first call
};

}  // namespace pixelune
