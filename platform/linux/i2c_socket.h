#pragma once
// The virtual module's end of the virtual I2C bus: a Unix stream socket where any number of
// masters (a running Pixelune, a "Chercher") connect at once. Each message is answered as the
// slave at `address` would; the messages come out whole, in the master-side wire format, for
// the module to decode.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "i2c_socket_wire.h"

namespace pixelune {

class I2cSocketServer {
 public:
  // Null, with the reason in `error`, when the path is taken by a file or by a live module.
  static std::unique_ptr<I2cSocketServer> Listen(const std::string& path, int address,
                                                 std::string& error);
  ~I2cSocketServer();
  I2cSocketServer(const I2cSocketServer&) = delete;
  I2cSocketServer& operator=(const I2cSocketServer&) = delete;

  // Readable when a master connects or sends.
  int Fd() const { return epoll_; }
  const std::string& Path() const { return path_; }

  // Takes new masters, answers and appends the whole messages they have sent. Never blocks.
  void Read(std::vector<std::uint8_t>& out);

 private:
  I2cSocketServer(int listener, int epoll, std::string path, int address);
  void Drop(int fd);

  int listener_;
  int epoll_;
  std::string path_;
  int address_;
  std::map<int, i2c_wire::Reader> masters_;
};

}  // namespace pixelune
