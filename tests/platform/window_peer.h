#pragma once
// What the window-message tests share: a private folder per test (TempDir) and forked
// children (ChildProcess) that serve, or misbehave, on the other end.
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "helpers/temp_dir.h"
#include "platform/peer_program.h"

namespace pixelune::testkit {

// Keeps a child alive until it is killed.
[[noreturn]] inline void ServeForever() {
  for (;;) ::pause();
}

inline long long MillisSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               t0)
      .count();
}

}  // namespace pixelune::testkit
