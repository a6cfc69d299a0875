#pragma once
// The real LCDd (Debian's lcdproc) as a test's peer: its text driver on a free loopback port,
// every frame on its stdout between +----+ borders, its reports (level 5, with every "huh?")
// on stderr.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "helpers/free_port.h"
#include "platform/peer_program.h"

namespace pixelune::testkit {

// LCDd's driver folder, wherever the multiarch layout put it; empty when it is not installed.
inline std::string LcddDriverPath() {
  for (const char* dir :
       {"/usr/lib/x86_64-linux-gnu/lcdproc/", "/usr/lib/aarch64-linux-gnu/lcdproc/",
        "/usr/lib/i386-linux-gnu/lcdproc/", "/usr/lib/lcdproc/"})
    if (std::filesystem::exists(std::string(dir) + "text.so")) return dir;
  return {};
}

inline bool LcddInstalled() {
  return std::filesystem::exists("/usr/sbin/LCDd") && !LcddDriverPath().empty();
}

class LcddPeer {
 public:
  // Writes the configuration in `dir` and starts LCDd; Started() says whether it listens.
  // Without `heartbeat`, LCDd draws none whatever its clients say.
  LcddPeer(const std::filesystem::path& dir, int width, int height, int port = 0,
           bool heartbeat = false)
      : dir_(dir), port_(port ? port : FreePort()) {
    std::ofstream(dir_ / "LCDd.conf")
        << "[server]\nDriverPath=" << LcddDriverPath()
        << "\nDriver=text\nBind=127.0.0.1\nPort=" << port_
        << "\nReportToSyslog=no\nReportLevel=5\nServerScreen=no\nHeartbeat="
        << (heartbeat ? "open" : "off")
        << "\nForeground=yes\nHello=\"\"\nGoodBye=\"\"\n[text]\nSize=" << width << "x" << height
        << "\n";
    Start();
  }

  // LCDd again on the same port, as after a restart.
  void Start() {
    ++runs_;
    // Its stdout is a file: without stdbuf the frames would wait in a full buffer.
    process_ =
        std::make_unique<PeerProgram>("/usr/bin/stdbuf",
                                      std::vector<std::string>{"-o0", "/usr/sbin/LCDd", "-f", "-c",
                                                               (dir_ / "LCDd.conf").string()},
                                      dir_ / ("lcdd" + std::to_string(runs_) + ".out"),
                                      dir_ / ("lcdd" + std::to_string(runs_) + ".err"));
    // A probe connection is a client too; LCDd forgets it at once.
    started_ = WaitFor([this] { return Accepts(port_); }, 5000);
  }
  void Kill() { process_->Kill(); }

  bool Started() const { return started_; }
  int Port() const { return port_; }
  std::string Err() const { return process_->Err(); }

  // The rows of the last whole frame the text driver printed, without the borders; empty
  // before the first.
  std::vector<std::string> LastFrame() const {
    const auto all = Frames();
    return all.empty() ? std::vector<std::string>{} : all.back();
  }
  // Every whole frame printed so far, one a tick of LCDd's timer.
  std::vector<std::vector<std::string>> Frames() const {
    std::vector<std::vector<std::string>> frames;
    std::vector<std::string> current;
    bool inside = false;
    std::string out = process_->Out();
    std::size_t start = 0;
    while (start < out.size()) {
      const std::size_t end = out.find('\n', start);
      if (end == std::string::npos) break;  // a line still being written
      const std::string line = out.substr(start, end - start);
      start = end + 1;
      if (line.starts_with("+-")) {
        if (inside) frames.push_back(current);
        inside = !inside;
        current.clear();
      } else if (inside && line.size() >= 2 && line.front() == '|' && line.back() == '|') {
        current.push_back(line.substr(1, line.size() - 2));
      }
    }
    return frames;
  }
  // Waits until the last whole frame is `rows`.
  bool Shows(const std::vector<std::string>& rows, int timeoutMs = 5000) const {
    return WaitFor([&] { return LastFrame() == rows; }, timeoutMs);
  }

 private:
  std::filesystem::path dir_;
  int port_;
  int runs_ = 0;
  bool started_ = false;
  std::unique_ptr<PeerProgram> process_;
};

}  // namespace pixelune::testkit
