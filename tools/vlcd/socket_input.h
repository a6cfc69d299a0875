#pragma once
// The live input of the virtual modules reached through a Unix socket (the parallel port's
// register writes, the I2C bus's transfers): the socket lives in a private folder of its own,
// and --link points the name Pixelune looks for at it.
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "system_error.h"
#include "vlcd.h"

namespace pixelune::vlcd {

// Server: a listening socket server with Fd(), Path() and Read(out).
template <class Server>
class SocketInput : public LiveInput {
 public:
  SocketInput(std::string dir, std::unique_ptr<Server> server)
      : dir_(std::move(dir)), server_(std::move(server)) {}
  ~SocketInput() override {
    server_.reset();
    ::rmdir(dir_.c_str());
  }
  int Fd() const override { return server_->Fd(); }
  std::string DevicePath() const override { return server_->Path(); }
  bool Read(std::vector<std::uint8_t>& out) override {
    server_->Read(out);
    return true;  // a Pixelune that stops is followed by the next one
  }

 private:
  std::string dir_;
  std::unique_ptr<Server> server_;
};

// Makes the private folder and has listen(path, error) open the socket named name in it;
// null with error set when either fails.
template <class Listen>
std::unique_ptr<LiveInput> OpenSocketInput(const char* name, Listen listen, std::string& error) {
  char pattern[] = "/tmp/pixelune-vlcd-XXXXXX";
  if (!::mkdtemp(pattern)) {
    error =
        "impossible de cr\xC3\xA9"
        "er un dossier pour la socket : " +
        SystemErrorText(errno);
    return nullptr;
  }
  const std::string dir = pattern;
  auto server = listen(dir + "/" + name, error);
  if (!server) {
    ::rmdir(dir.c_str());
    return nullptr;
  }
  using Server = typename decltype(server)::element_type;
  return std::make_unique<SocketInput<Server>>(dir, std::move(server));
}

}  // namespace pixelune::vlcd
