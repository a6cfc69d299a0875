#pragma once
#include "tcp_sockets.h"

namespace pixelune {

// A non-blocking, close-on-exec TCP socket with Nagle off: each command goes out at once.
class LinuxTcpSocket : public StreamSocket {};

}  // namespace pixelune
