#pragma once
// The answering end of a window-message socket: registers a window class in the user's private
// folder and answers every connected client of the same user from its own thread, so a slow
// client never holds up the others. Used by the media player bridge and by the tests.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "window_message_wire.h"

namespace pixelune {

struct WindowServerOptions {
  std::string root;  // the private folder; empty means the user's own
  // At most this many connections; a new one then pushes out the one idle the longest, so
  // idle connections never keep a real client out.
  int maxClients = 32;
  // A connection that sends nothing for this long is closed; its client connects again.
  std::chrono::milliseconds idleTimeout{10000};
};

class WindowMessageServer {
 public:
  // Called on the server's thread, one message at a time; must answer quickly.
  using Handler = std::function<std::int32_t(const wire::Request&)>;

  // Null, with the reason in `error`, when the folder is not private, the name is taken by a
  // file or by a live server. A socket left behind by a server that died is replaced.
  static std::unique_ptr<WindowMessageServer> Start(const std::string& windowClass, Handler handler,
                                                    std::string& error,
                                                    WindowServerOptions options = {});
  ~WindowMessageServer();
  WindowMessageServer(const WindowMessageServer&) = delete;
  WindowMessageServer& operator=(const WindowMessageServer&) = delete;

  const std::string& Path() const { return path_; }
  // Connections taken, messages answered and connections refused so far (for tests and
  // diagnostics).
  std::uint64_t Accepted() const { return accepted_.load(); }
  std::uint64_t Answered() const { return answered_.load(); }
  std::uint64_t Refused() const { return refused_.load(); }

 private:
  WindowMessageServer(int listener, int wakeRead, int wakeWrite, std::string path, Handler handler,
                      WindowServerOptions options);
  void Run();

  int listener_;
  int wakeRead_, wakeWrite_;
  std::string path_;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  Handler handler_;
  WindowServerOptions options_;
  std::atomic<std::uint64_t> accepted_{0}, answered_{0}, refused_{0};
  std::thread thread_;
};

}  // namespace pixelune
