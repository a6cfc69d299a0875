#pragma once
// TCP as both systems make it, written once over the few calls where Linux sockets and
// Winsock differ (each layer's tcp_calls.cpp). Sockets are ints: descriptors, or Winsock
// handles, which Windows keeps within 32 bits. Every socket is non-blocking.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/io_result.h"
#include "platform/tcp_listener.h"
#include "platform/tcp_socket.h"

namespace pixelune::tcp {

// How a failed call's error code is taken.
enum class ErrorKind { kInterrupted, kWouldBlock, kInProgress, kNotConnected, kOther };

// Each system's own calls. Those returning -1 on failure leave their code for LastError.
int LastError();
// The code of a call on a socket that is not there.
int BadSocketCode();
ErrorKind KindOf(int code);
// Why, as core text.
std::string Reason(int code);
// A new stream socket for the address family, non-blocking, not inherited by children.
int NewSocket(int family);
// The connect call on an address of `length` bytes: 0 connected, 1 under way, -1 failed.
int ConnectTo(int socket, const void* address, int length);
// The attempt's own error (SO_ERROR), taken as in progress while it goes on; 0 when none.
// The call's code when it cannot be asked.
int PendingError(int socket);
// 0 once the peer is known, -1 otherwise (ENOTCONN while still connecting).
int PeerKnown(int socket);
// A listening socket bound to the address; -1 on failure.
int ListenOn(int family, const void* address, int length);
// A waiting connection, Nagle off; -1 when none waits (or on failure).
int AcceptOne(int listener);
// One recv or send (a gone peer never raises SIGPIPE): the count, or -1.
long Receive(int socket, void* data, std::size_t size);
long Send(int socket, const void* data, std::size_t size);
// Turns Nagle off: each command goes out at once.
void NoDelay(int socket);
// Ends our sending before closing, so the last answer leaves first.
void ShutdownSend(int socket);
void CloseSocket(int socket);

// The loops over them, past interruptions: Moved, WouldBlock, Closed at the peer's end of a
// read, or Failed.
IoResult Read(int socket, void* data, std::size_t size);
IoResult Write(int socket, const void* data, std::size_t size);

}  // namespace pixelune::tcp

namespace pixelune {

// A TCP client connection over the system's calls.
class StreamSocket : public TcpSocket {
 public:
  StreamSocket() = default;
  StreamSocket(const StreamSocket&) = delete;
  StreamSocket& operator=(const StreamSocket&) = delete;
  ~StreamSocket() override { Close(); }

  IoResult Connect(const std::string& host, std::uint16_t port) override;
  IoResult Finish() override;
  IoResult Read(std::uint8_t* data, std::size_t size) override;
  IoResult Write(const std::uint8_t* data, std::size_t size) override;
  void Close() override;
  int Descriptor() const override { return socket_; }

 private:
  IoResult FailAndClose(int code);
  int socket_ = -1;
};

// A listening socket and the connections it accepts, over the system's calls.
class StreamListener : public TcpListener {
 public:
  StreamListener() = default;
  StreamListener(const StreamListener&) = delete;
  StreamListener& operator=(const StreamListener&) = delete;
  ~StreamListener() override { Stop(); }

  IoResult Listen(const std::string& address, std::uint16_t port) override;
  void Stop() override;
  int Descriptor() const override { return socket_; }
  int Accept() override;
  IoResult Read(int connection, char* buffer, std::size_t size) override;
  IoResult Write(int connection, const char* bytes, std::size_t size) override;
  void Close(int connection) override;

 private:
  int socket_ = -1;
};

}  // namespace pixelune
