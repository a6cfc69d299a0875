#pragma once
// TCP over Winsock, every socket non-blocking. Sockets are named by their handles cast to int,
// which the loop waits on with WSAPoll (Windows keeps kernel handles within 32 bits).
#include "tcp_sockets.h"

namespace pixelune {

// Winsock started for the whole run; false when the system's socket library is missing.
bool StartWinsock();

class WindowsTcpSocket : public StreamSocket {
 public:
  WindowsTcpSocket() { StartWinsock(); }
};

class WindowsTcpListener : public StreamListener {
 public:
  WindowsTcpListener() { StartWinsock(); }
};

}  // namespace pixelune
