#pragma once
// TCP over Winsock, every socket non-blocking. Sockets are named by their handles cast to int,
// which the loop waits on with WSAPoll (Windows keeps kernel handles within 32 bits).
#include <string>

#include "platform/tcp_listener.h"
#include "platform/tcp_socket.h"

namespace pixelune {

// Winsock started for the whole run; false when the system's socket library is missing.
bool StartWinsock();

class WindowsTcpSocket : public TcpSocket {
 public:
  WindowsTcpSocket() { StartWinsock(); }
  ~WindowsTcpSocket() override { Close(); }
  WindowsTcpSocket(const WindowsTcpSocket&) = delete;
  WindowsTcpSocket& operator=(const WindowsTcpSocket&) = delete;

  Progress Connect(const std::string& host, std::uint16_t port, std::string& error) override;
  Progress Finish(std::string& error) override;
  long Read(std::uint8_t* data, std::size_t size, std::string& error) override;
  long Write(const std::uint8_t* data, std::size_t size, std::string& error) override;
  void Close() override;
  int Descriptor() const override { return socket_; }

 private:
  int socket_ = -1;
};

class WindowsTcpListener : public TcpListener {
 public:
  WindowsTcpListener() { StartWinsock(); }
  ~WindowsTcpListener() override { Stop(); }
  WindowsTcpListener(const WindowsTcpListener&) = delete;
  WindowsTcpListener& operator=(const WindowsTcpListener&) = delete;

  std::string Listen(const std::string& address, std::uint16_t port) override;
  void Stop() override;
  int Descriptor() const override { return socket_; }
  int Accept() override;
  long Read(int connection, char* buffer, std::size_t size) override;
  long Write(int connection, const char* bytes, std::size_t size) override;
  void Close(int connection) override;

 private:
  int socket_ = -1;
};

}  // namespace pixelune
