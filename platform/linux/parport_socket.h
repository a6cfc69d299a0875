#pragma once
// The virtual module's end of the "parport-<base>" socket that LinuxPortIo writes to: a Unix
// stream socket taking one Pixelune at a time. Bytes come out as whole two-byte records of the
// register-write log, so a writer that leaves mid-record cannot shift the next one's stream.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pixelune {

class ParportSocketServer {
 public:
  // Null, with the reason in `error`, when the path is taken by a file or by a live module.
  // A socket left behind by a module that died is replaced.
  static std::unique_ptr<ParportSocketServer> Listen(const std::string& path, std::string& error);
  ~ParportSocketServer();
  ParportSocketServer(const ParportSocketServer&) = delete;
  ParportSocketServer& operator=(const ParportSocketServer&) = delete;

  // Readable when a writer waits to be taken or has sent bytes.
  int Fd() const { return peer_ >= 0 ? peer_ : listener_; }
  const std::string& Path() const { return path_; }
  bool Connected() const { return peer_ >= 0; }

  // Takes a waiting writer, or appends the whole records it has sent. Never blocks.
  void Read(std::vector<std::uint8_t>& out);

 private:
  ParportSocketServer(int listener, std::string path);

  int listener_;
  int peer_ = -1;
  std::string path_;
  bool haveHalf_ = false;  // the first byte of a record not yet complete
  std::uint8_t half_ = 0;
};

}  // namespace pixelune
