#pragma once
#include <sys/types.h>
#include <termios.h>

#include <ctime>
#include <string>

#include "platform/serial_port.h"

namespace pixelune {

// What stands at a device path when it is a symbolic link: enough to tell a link made anew
// (by a virtual display that started again) from the one that was there before.
struct LinkIdentity {
  bool isLink = false;
  dev_t dev = 0;
  ino_t ino = 0;
  std::timespec ctime{};
  std::string target;
  bool operator==(const LinkIdentity& o) const {
    return isLink == o.isLink && dev == o.dev && ino == o.ino && ctime.tv_sec == o.ctime.tv_sec &&
           ctime.tv_nsec == o.ctime.tv_nsec && target == o.target;
  }
};
LinkIdentity LinkIdentityOf(const std::string& path);

// Whether a character device number is a virtual console, /dev/tty or /dev/console: never a
// display, and not told apart as a session's terminal.
bool IsConsole(dev_t rdev);

// Whether a character device number is a pseudo-terminal's slave side.
bool IsPseudoTerminal(dev_t rdev);

// The session whose controlling terminal is the device rdev, found through the session
// leaders' stat files in /proc; 0 when no session has it as its terminal. (TIOCGSID answers
// only for the caller's own terminal, so it cannot tell about other sessions.) Only a session
// leader can take a terminal, and the kernel takes it back from the whole session when the
// leader ends, so the leaders alone tell: a few stat files instead of every process's.
pid_t SessionOfTerminal(dev_t rdev);

// Whether a pseudo-terminal may be taken again after a loss without the user asking: only
// through a link, and only one made since the device was opened.
bool MayReopenPseudoTerminal(const LinkIdentity& whenOpened, const LinkIdentity& now);

// A serial tty (or a pseudo-terminal standing in for one) in raw 9600 8N1 mode without flow
// control, opened non-blocking and locked against a second writer. A regular file is
// accepted too and receives the bytes as a capture. A terminal that some session uses as its
// controlling terminal is never opened.
class LinuxSerialPort : public SerialPort {
 public:
  // Bytes allowed to wait in a real port's output queue: about 67 ms at 9600 baud. Without
  // a limit the kernel would take 4 KiB and the display would lag seconds behind. (A
  // pseudo-terminal has no line speed and takes a whole frame per write.)
  static constexpr int kMaxQueued = 64;
  // One byte on the wire at 9600 baud, 8N1: ten bits.
  static constexpr std::int64_t kByteNs = 1'041'667;
  // How long a pseudo-terminal goes, at most, without a look at every process for a session
  // that took it. Between two looks, a new opener of the device or a change of its modes
  // brings the look forward to the next write.
  static constexpr std::int64_t kSessionSweepNs = 10'000'000'000;

  explicit LinuxSerialPort(std::int64_t sessionSweepNs = kSessionSweepNs)
      : sessionSweepNs_(sessionSweepNs) {}
  ~LinuxSerialPort() override;
  IoResult Open(const std::string& devicePath) override;
  IoResult Reopen(const std::string& devicePath) override;
  void Close() override;
  bool IsOpen() const override { return fd_ >= 0; }
  IoResult Write(const std::uint8_t* data, std::size_t size) override;
  int WriteDescriptor() const override { return fd_; }
  std::int64_t HoldNs() const override { return holdNs_; }
  bool HungUp() const override;
  int Fd() const { return fd_; }

 private:
  // Open's work: empty once open, else the reason.
  std::string OpenOrWhy(const std::string& devicePath);

  int fd_ = -1;
  bool tty_ = false;
  bool pty_ = false;
  dev_t rdev_ = 0;
  bool SessionMayHaveTakenIt(std::int64_t now);

  std::int64_t sessionSweepNs_;
  std::int64_t nextSessionSweepNs_ = 0;
  int openWatch_ = -1;  // inotify: someone opened or re-owned the pseudo-terminal
  termios modes_{};     // the modes set at the open; a session's shell changes them
  std::int64_t holdNs_ = 0;
  LinkIdentity openedLink_;  // the device path as it stood at the last successful open
};

}  // namespace pixelune
