#pragma once
// A listening TCP socket and the connections it accepts, all non-blocking. Connections are
// named by their descriptors, which the event loop also waits on.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/io_result.h"

namespace pixelune {

class TcpListener {
 public:
  virtual ~TcpListener() = default;
  // Listens on address:port: Moved, or Failed with the reason.
  virtual IoResult Listen(const std::string& address, std::uint16_t port) = 0;
  // Stops listening; the accepted connections stay until closed one by one.
  virtual void Stop() = 0;
  // The listening descriptor, -1 when not listening.
  virtual int Descriptor() const = 0;
  // A waiting connection's descriptor, or -1 when none waits.
  virtual int Accept() = 0;

  // The bytes read, WouldBlock when none is ready, Closed at the peer's end.
  virtual IoResult Read(int connection, char* buffer, std::size_t size) = 0;
  // The bytes written, WouldBlock while the connection is busy.
  virtual IoResult Write(int connection, const char* bytes, std::size_t size) = 0;
  virtual void Close(int connection) = 0;
};

}  // namespace pixelune
