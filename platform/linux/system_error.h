#pragma once
// The French words every program of the suite uses for a system error, whatever the
// locale: the C library's own texts are English under a C or English locale.
#include <string>

namespace pixelune {

// The cause behind errno `err`, in French, lower case, without a final full stop. Every cause
// a file, a device, a port or a socket can give has words of our own; any other gets its
// number and its symbol (EHWPOISON), never the library's English text.
std::string SystemErrorText(int err);

// EACCES on a device: the refusal and the group that opens it (the device's own group, or
// `usualGroup` when it cannot be told), with the command that adds the user to it.
std::string PermissionText(const std::string& device, const char* usualGroup);

}  // namespace pixelune
