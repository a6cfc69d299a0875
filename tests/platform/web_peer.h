#pragma once
// The test web server (tests/web/http_peer.py under Debian's Python) on a free loopback port,
// plain or HTTPS with a certificate made for the test.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "helpers/free_port.h"
#include "platform/peer_program.h"

namespace pixelune::testkit {

class WebPeer {
 public:
  // `cert` and `key`: a PEM pair to answer HTTPS with.
  explicit WebPeer(const std::filesystem::path& dir, const std::string& cert = {},
                   const std::string& key = {})
      : port_(FreePort()) {
    std::vector<std::string> args = {PIXELUNE_TEST_DATA "/../web/http_peer.py",
                                     std::to_string(port_)};
    if (!cert.empty()) args.insert(args.end(), {cert, key});
    process_ =
        std::make_unique<PeerProgram>("/usr/bin/python3", args, dir / "web.out", dir / "web.err");
    started_ = WaitFor([this] { return Accepts(port_); }, 10'000);
  }

  bool Started() const { return started_; }
  int Port() const { return port_; }
  std::string Err() const { return process_->Err(); }
  std::string Url(const std::string& path, const char* scheme = "http") const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  int port_;
  std::unique_ptr<PeerProgram> process_;
  bool started_ = false;
};

}  // namespace pixelune::testkit
