#pragma once
// The French words every program of the suite uses for a system error, whatever the
// locale: the C library's own texts are English under a C or English locale.
#include <string>

namespace pixelune {

// The cause behind errno `err`, in French, lower case, without a final full stop. Every cause
// a file, a device, a port or a socket can give has words of our own; any other gets its
// number and its symbol (EHWPOISON), never the library's English text.
std::string SystemErrorText(int err);
// The same as core text (Windows-1252), for the reasons the platform interfaces give.
std::string SystemErrorReason(int err);

// Who may open a device: its owner's and group's names and its mode bits.
struct DeviceAccess {
  std::string owner, group;
  unsigned mode = 0;
};

// EACCES on a device. For a device of `usualGroup` that its group may write (dialout for a
// serial port), the command that adds the user to that group; for any other (a root-owned
// pseudo-terminal of mode 0600), its owner, group and mode, since no group would help.
std::string PermissionAdvice(const std::string& device, const DeviceAccess& access,
                             const char* usualGroup);
// The same for the device at its path; as a device of `usualGroup` when it cannot be looked at.
std::string PermissionText(const std::string& device, const char* usualGroup);

}  // namespace pixelune
