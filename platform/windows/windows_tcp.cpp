/*
 * Starts Winsock 2.2 once per process and remembers whether that worked.
 */
#include "windows_tcp.h"

#include "win_api.h"

namespace pixelune {

bool StartWinsock() {
  static const bool started = [] {
    WSADATA data{};
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

}  // namespace pixelune
