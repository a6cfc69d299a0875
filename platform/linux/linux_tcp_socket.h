#pragma once
#include "platform/tcp_socket.h"

namespace pixelune {

// A non-blocking, close-on-exec TCP socket with Nagle off: each command goes out at once.
class LinuxTcpSocket : public TcpSocket {
 public:
  LinuxTcpSocket() = default;
  LinuxTcpSocket(const LinuxTcpSocket&) = delete;
  LinuxTcpSocket& operator=(const LinuxTcpSocket&) = delete;
  ~LinuxTcpSocket() override { Close(); }

  Progress Connect(const std::string& host, std::uint16_t port, std::string& error) override;
  Progress Finish(std::string& error) override;
  long Read(std::uint8_t* data, std::size_t size, std::string& error) override;
  long Write(const std::uint8_t* data, std::size_t size, std::string& error) override;
  void Close() override;
  int Descriptor() const override { return fd_; }

 private:
  int fd_ = -1;
};

}  // namespace pixelune
