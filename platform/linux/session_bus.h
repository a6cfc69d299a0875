#pragma once
// Keeps a program from starting a session bus of its own. With DBUS_SESSION_BUS_ADDRESS unset
// and no bus in the runtime folder, libdbus "autolaunches" dbus-launch and a dbus-daemon on
// the first connection (Qt's accessibility and desktop services make one), and both outlive
// the program.
#include <string>

namespace pixelune {

// The address to use: the one given, else the bus socket in the runtime folder, else an
// address that fails at once instead of launching a bus.
std::string SessionBusAddress(const char* given, const char* runtimeDir);

// Sets DBUS_SESSION_BUS_ADDRESS to SessionBusAddress() before anything connects.
void KeepDbusFromAutolaunching();

}  // namespace pixelune
