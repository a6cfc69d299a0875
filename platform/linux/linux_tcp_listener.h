#pragma once
// TCP listening and connections on Linux sockets, every one non-blocking.
#include "tcp_sockets.h"

namespace pixelune {

class LinuxTcpListener : public StreamListener {};

}  // namespace pixelune
