#pragma once
// One TCP client connection, never waited on: the connection is started and finished later,
// reads and writes take what is ready. The event loop watches Descriptor().
#include <cstddef>
#include <cstdint>
#include <string>

namespace pixelune {

class TcpSocket {
 public:
  enum class Progress { kConnected, kPending, kFailed };

  virtual ~TcpSocket() = default;
  // Starts connecting to a numeric address (IPv4 or IPv6; "localhost" is 127.0.0.1), closing
  // any earlier connection. Never resolves a name: that could block. Returns kFailed with the
  // reason (UTF-8) in `error` when it could not even start.
  virtual Progress Connect(const std::string& host, std::uint16_t port, std::string& error) = 0;
  // After Connect answered kPending: where the attempt stands now.
  virtual Progress Finish(std::string& error) = 0;
  // Bytes read, 0 when none is ready, -1 when the peer closed or the connection failed (the
  // reason in `error`, empty for an orderly close).
  virtual long Read(std::uint8_t* data, std::size_t size, std::string& error) = 0;
  // Bytes taken, 0 when the connection is busy, -1 when it failed.
  virtual long Write(const std::uint8_t* data, std::size_t size, std::string& error) = 0;
  virtual void Close() = 0;
  // The descriptor to watch while open; -1 when there is none.
  virtual int Descriptor() const = 0;
};

}  // namespace pixelune

namespace pixelune {

// For a platform without sockets (and the tests that need none): every connection fails.
class NoTcpSocket : public TcpSocket {
 public:
  Progress Connect(const std::string&, std::uint16_t, std::string& error) override {
    error = "pas de r\xC3\xA9seau";
    return Progress::kFailed;
  }
  Progress Finish(std::string& error) override { return Connect({}, 0, error); }
  long Read(std::uint8_t*, std::size_t, std::string&) override { return -1; }
  long Write(const std::uint8_t*, std::size_t, std::string&) override { return -1; }
  void Close() override {}
  int Descriptor() const override { return -1; }
};

}  // namespace pixelune
