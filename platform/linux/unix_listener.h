#pragma once
// A listening Unix socket at a path, as the virtual modules make them: a path that holds
// something else, or a socket another module still listens on, is left alone and said.
#include <string>

namespace pixelune {

// The non-blocking listening descriptor, or -1 with the reason in `error`.
int ListenUnixSocket(const std::string& path, int backlog, std::string& error);

}  // namespace pixelune
