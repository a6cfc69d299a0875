#pragma once
// One TCP client connection, never waited on: the connection is started and finished later,
// reads and writes take what is ready. The event loop watches Descriptor().
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/io_result.h"

namespace pixelune {

class TcpSocket {
 public:
  virtual ~TcpSocket() = default;
  // Starts connecting to a numeric address (IPv4 or IPv6; "localhost" is 127.0.0.1), closing
  // any earlier connection. Never resolves a name: that could block. Moved once connected,
  // WouldBlock while the attempt goes on, Failed when it could not even start.
  virtual IoResult Connect(const std::string& host, std::uint16_t port) = 0;
  // After Connect would have blocked: where the attempt stands now, in the same terms.
  virtual IoResult Finish() = 0;
  // The bytes read, WouldBlock when none is ready, Closed at the peer's orderly end.
  virtual IoResult Read(std::uint8_t* data, std::size_t size) = 0;
  // The bytes taken, WouldBlock while the connection is busy.
  virtual IoResult Write(const std::uint8_t* data, std::size_t size) = 0;
  virtual void Close() = 0;
  // The descriptor to watch while open; -1 when there is none.
  virtual int Descriptor() const = 0;
};

// For a platform without sockets (and the tests that need none): every connection fails.
class NoTcpSocket : public TcpSocket {
 public:
  IoResult Connect(const std::string&, std::uint16_t) override {
    return IoResult::Failed("pas de r\xE9seau");
  }
  IoResult Finish() override { return Connect({}, 0); }
  IoResult Read(std::uint8_t*, std::size_t) override { return IoResult::Closed(); }
  IoResult Write(const std::uint8_t*, std::size_t) override { return IoResult::Closed(); }
  void Close() override {}
  int Descriptor() const override { return -1; }
};

}  // namespace pixelune
