/*
 * Chooses a session bus address from the environment and writes it back for libdbus to find.
 */
#include "session_bus.h"

#include <sys/stat.h>

#include <cstdlib>

namespace pixelune {

std::string SessionBusAddress(const char* given, const char* runtimeDir) {
  if (given != nullptr && *given != '\0') return given;
  if (runtimeDir != nullptr && *runtimeDir != '\0') {
    const std::string socket = std::string(runtimeDir) + "/bus";
    struct stat st {};
    if (::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return "unix:path=" + socket;
  }
  // No transport of that name: libdbus gives up without launching anything.
  return "disabled:";
}

// Call it before other threads start: setenv is not safe while another thread reads the
// environment.
void KeepDbusFromAutolaunching() {
  const std::string address =
      SessionBusAddress(std::getenv("DBUS_SESSION_BUS_ADDRESS"), std::getenv("XDG_RUNTIME_DIR"));
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
}

}  // namespace pixelune
