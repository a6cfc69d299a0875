#pragma once
// TCP listening and connections on Linux sockets, every one non-blocking.
#include "platform/tcp_listener.h"

namespace pixelune {

class LinuxTcpListener : public TcpListener {
 public:
  ~LinuxTcpListener() override;
  std::string Listen(const std::string& address, std::uint16_t port) override;
  void Stop() override;
  int Descriptor() const override { return fd_; }
  int Accept() override;
  long Read(int connection, char* buffer, std::size_t size) override;
  long Write(int connection, const char* bytes, std::size_t size) override;
  void Close(int connection) override;

 private:
  int fd_ = -1;
};

}  // namespace pixelune
