/*
 * Opens a pseudo-terminal pair and offers its master end as a LiveInput, while writers open the
 * slave by its path. OpenPseudoTerminal sets up both ends and hands the descriptors to
 * PseudoTerminal, which closes them on destruction. Read drains the master until nothing is left,
 * so it depends on the O_NONBLOCK given at opening.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "system_error.h"
#include "vlcd.h"

namespace pixelune::vlcd {
namespace {

class PseudoTerminal : public LiveInput {
 public:
  PseudoTerminal(int master, int slave, std::string path)
      : master_(master), slave_(slave), path_(std::move(path)) {}
  ~PseudoTerminal() override {
    ::close(master_);
    ::close(slave_);
  }
  int Fd() const override { return master_; }
  std::string DevicePath() const override { return path_; }
  bool Read(std::vector<std::uint8_t>& out) override {
    std::uint8_t buf[4096];
    for (;;) {
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n > 0) {
        out.insert(out.end(), buf, buf + n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // An empty queue counts as success; end of file or another error returns false, with the
      // bytes gathered before it still in out.
      return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }

 private:
  int master_;
  int slave_;  // held open so the master never sees a hang-up between two writers
  std::string path_;
};

}  // namespace

std::unique_ptr<LiveInput> OpenPseudoTerminal(std::string& error) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    // The text is taken before close, which may overwrite errno.
    error = SystemErrorText(errno);
    if (master >= 0) ::close(master);
    return nullptr;
  }
  const char* name = ::ptsname(master);
  const int slave = name ? ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
  if (slave < 0) {
    error = SystemErrorText(errno);
    ::close(master);
    return nullptr;
  }
  // Raw from the start, so even a plain `cat capture > link` arrives unchanged.
  termios tio{};
  if (::tcgetattr(slave, &tio) == 0) {
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    ::tcsetattr(slave, TCSANOW, &tio);
  }
  return std::make_unique<PseudoTerminal>(master, slave, name);
}

}  // namespace pixelune::vlcd
