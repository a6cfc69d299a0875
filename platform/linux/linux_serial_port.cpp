#include "linux_serial_port.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/cp1252.h"
#include "system_error.h"

namespace pixelune {
namespace {

std::string Fail(int fd, const std::string& reason) {
  ::close(fd);
  return reason;
}

// Reads a small file whole (a process's stat line); empty when it cannot.
std::string ReadSmall(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char buf[1024];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

// Refuses a terminal that a session holds as its controlling terminal.
bool SessionTerminal(dev_t rdev) {
  return SessionOfTerminal(rdev) != 0;
}

// Whether what stands at the path (or the descriptor's device) may not be written to.
std::string Refused(dev_t rdev) {
  if (IsConsole(rdev)) return kConsoleRefused;
  // Each open of the multiplexer makes a new pseudo-terminal pair: there is no display there.
  if (major(rdev) == 5 && minor(rdev) == 2) return kPtmxRefused;
  if (SessionTerminal(rdev)) return kSessionTerminalRefused;
  return {};
}

}  // namespace

LinkIdentity LinkIdentityOf(const std::string& path) {
  LinkIdentity id;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return id;
  char buf[4096];
  const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
  if (n < 0) return id;
  id.isLink = true;
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  id.ctime = st.st_ctim;
  id.target.assign(buf, static_cast<std::size_t>(n));
  return id;
}

bool IsConsole(dev_t rdev) {
  // tty0 to tty63 are the virtual consoles (ttyS* share major 4 from minor 64 on); /dev/tty
  // is 5,0 and /dev/console 5,1. None of them shows up as a session's terminal in /proc.
  const unsigned m = major(rdev), n = minor(rdev);
  return (m == 4 && n < 64) || (m == 5 && (n == 0 || n == 1));
}

bool IsPseudoTerminal(dev_t rdev) {
  // Unix98 slaves (/dev/pts/N) use majors 136 to 143; the old BSD ttyp* slaves major 3.
  const unsigned m = major(rdev);
  return (m >= 136 && m <= 143) || m == 3;
}

pid_t SessionOfTerminal(dev_t rdev) {
  DIR* dir = ::opendir("/proc");
  if (!dir) return 0;
  pid_t found = 0;
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
    // getsid is a cheap call where a stat file is built as text: most processes end here.
    const auto pid = static_cast<pid_t>(std::strtol(e->d_name, nullptr, 10));
    if (::getsid(pid) != pid) continue;
    const std::string line = ReadSmall(std::string("/proc/") + e->d_name + "/stat");
    // "pid (comm) state ppid pgrp session tty_nr ...": comm may hold blanks and brackets.
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    const char* p = line.c_str() + close + 1;
    char state = 0;
    long ppid = 0, pgrp = 0, session = 0, ttyNr = 0;
    if (std::sscanf(p, " %c %ld %ld %ld %ld", &state, &ppid, &pgrp, &session, &ttyNr) != 5)
      continue;
    if (ttyNr == 0 || session <= 0) continue;
    const auto nr = static_cast<unsigned long>(ttyNr);
    const unsigned ttyMajor = static_cast<unsigned>((nr >> 8) & 0xFFF);
    const unsigned ttyMinor = static_cast<unsigned>((nr & 0xFF) | ((nr >> 12) & 0xFFF00));
    if (ttyMajor == major(rdev) && ttyMinor == minor(rdev)) {
      found = static_cast<pid_t>(session);
      break;
    }
  }
  ::closedir(dir);
  return found;
}

bool MayReopenPseudoTerminal(const LinkIdentity& whenOpened, const LinkIdentity& now) {
  return now.isLink && !(now == whenOpened);
}

LinuxSerialPort::~LinuxSerialPort() {
  Close();
}

std::string LinuxSerialPort::OpenOrWhy(const std::string& devicePath) {
  Close();
  // Looked at before the open: a session's terminal or a console is not even opened.
  struct stat before {};
  if (::stat(devicePath.c_str(), &before) == 0 && S_ISCHR(before.st_mode))
    if (std::string why = Refused(before.st_rdev); !why.empty()) return why;
  const LinkIdentity link = LinkIdentityOf(devicePath);
  // O_NONBLOCK: neither the open (waiting for carrier) nor a write may hold the UI thread.
  const int fd =
      ::open(devicePath.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | O_APPEND);
  if (fd < 0)
    return errno == EACCES ? Utf8ToCp1252(PermissionText(devicePath, "dialout"))
                           : SystemErrorReason(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Fail(fd, SystemErrorReason(errno));
  if (S_ISREG(st.st_mode)) {
    fd_ = fd;
    tty_ = false;
    openedLink_ = link;
    return {};
  }
  if (!::isatty(fd)) return Fail(fd, "ce n'est pas un port s\xE9rie");
  // The link may have moved between the look and the open; and TIOCGSID answers when this is
  // the terminal Pixelune itself was started from.
  pid_t sid = 0;
  if (st.st_rdev != before.st_rdev)
    if (std::string why = Refused(st.st_rdev); !why.empty()) return Fail(fd, why);
  if (::ioctl(fd, TIOCGSID, &sid) == 0) return Fail(fd, kSessionTerminalRefused);
  // Two writers on one display would interleave their frames.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    return Fail(fd, SystemErrorReason(errno == EWOULDBLOCK ? EBUSY : errno));
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) return Fail(fd, SystemErrorReason(errno));
  ::cfmakeraw(&tio);  // no output processing: every byte goes out as it is
  tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS | CSIZE);
  tio.c_cflag |= CS8 | CLOCAL;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  ::cfsetispeed(&tio, B9600);
  ::cfsetospeed(&tio, B9600);
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) return Fail(fd, SystemErrorReason(errno));
  ::tcflush(fd, TCOFLUSH);  // nothing left over from an earlier writer
  fd_ = fd;
  tty_ = true;
  pty_ = IsPseudoTerminal(st.st_rdev);
  rdev_ = st.st_rdev;
  openedLink_ = link;
  if (pty_) {
    ::tcgetattr(fd, &modes_);
    // Watched through the descriptor, so it is this very device whatever the link does.
    openWatch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (openWatch_ >= 0 && ::inotify_add_watch(openWatch_, self.c_str(), IN_OPEN | IN_ATTRIB) < 0) {
      ::close(openWatch_);
      openWatch_ = -1;
    }
    nextSessionSweepNs_ = 0;  // the first write looks, closing the gap since the look above
  }
  return {};
}

IoResult LinuxSerialPort::Open(const std::string& devicePath) {
  std::string why = OpenOrWhy(devicePath);
  return why.empty() ? IoResult::Moved() : IoResult::Failed(std::move(why));
}

IoResult LinuxSerialPort::Reopen(const std::string& devicePath) {
  struct stat st {};
  if (::stat(devicePath.c_str(), &st) != 0) return IoResult::Failed(SystemErrorReason(errno));
  // A pseudo-terminal's number is free for the next terminal once its display died: only a
  // link the display made anew says it is back. A real device (a USB adapter plugged in
  // again) comes back by itself.
  if (S_ISCHR(st.st_mode) && IsPseudoTerminal(st.st_rdev) &&
      !MayReopenPseudoTerminal(openedLink_, LinkIdentityOf(devicePath)))
    return IoResult::Failed("pseudo-terminal gone; waiting for its display to start again");
  return Open(devicePath);
}

void LinuxSerialPort::Close() {
  if (fd_ >= 0) ::close(fd_);  // also releases the lock
  fd_ = -1;
  if (openWatch_ >= 0) ::close(openWatch_);
  openWatch_ = -1;
  tty_ = false;
  pty_ = false;
  rdev_ = 0;
  nextSessionSweepNs_ = 0;
  holdNs_ = 0;
}

bool LinuxSerialPort::SessionMayHaveTakenIt(std::int64_t now) {
  bool changed = now >= nextSessionSweepNs_ || openWatch_ < 0;
  if (openWatch_ >= 0) {
    alignas(inotify_event) char events[1024];
    while (::read(openWatch_, events, sizeof events) > 0) changed = true;
  }
  termios modes{};
  if (::tcgetattr(fd_, &modes) != 0 || modes.c_iflag != modes_.c_iflag ||
      modes.c_oflag != modes_.c_oflag || modes.c_lflag != modes_.c_lflag ||
      modes.c_cflag != modes_.c_cflag) {
    changed = true;
    modes_ = modes;
  }
  return changed;
}

bool LinuxSerialPort::HungUp() const {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLOUT, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

IoResult LinuxSerialPort::Write(const std::uint8_t* data, std::size_t size) {
  if (fd_ < 0) return IoResult::Failed(SystemErrorReason(EBADF));
  if (size == 0) return IoResult::Moved();
  holdNs_ = 0;
  // A session may take a pseudo-terminal as its own after the open (setsid, TIOCSCTTY). The
  // look-up goes through every process (about 0.5 ms for 250), too dear for every frame; so it is
  // made before the next write whenever the device was opened anew or its modes changed, which a
  // session taking it does, and in any case every kSessionSweepNs. A steady display thus pays two
  // cheap calls a frame.
  if (pty_) {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    const std::int64_t now = static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
    if (SessionMayHaveTakenIt(now)) {
      if (SessionTerminal(rdev_)) return IoResult::Failed(kSessionTerminalRefused);
      nextSessionSweepNs_ = now + sessionSweepNs_;
    }
  }
  int queued = 0;
  bool capped = false;
  // A pseudo-terminal has no wire to wait for and always reports an empty queue: a frame goes
  // in one write, as much as its reader has room for.
  if (tty_ && !pty_ && ::ioctl(fd_, TIOCOUTQ, &queued) == 0) {
    // The descriptor reads as writable long before the queue is this short, so the caller
    // is told when to come back instead.
    if (queued >= kMaxQueued) {
      holdNs_ = (queued - kMaxQueued / 2) * kByteNs;
      return IoResult::WouldBlock();
    }
    const auto room = static_cast<std::size_t>(kMaxQueued - queued);
    capped = size > room;
    size = std::min(size, room);
  }
  for (;;) {
    const ssize_t n = ::write(fd_, data, size);
    if (n >= 0) {
      if (capped && static_cast<std::size_t>(n) == size)
        holdNs_ = (queued + n - kMaxQueued / 2) * kByteNs;
      return n == 0 ? IoResult::WouldBlock() : IoResult::Moved(static_cast<std::size_t>(n));
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return IoResult::WouldBlock();
    return IoResult::Failed(SystemErrorReason(errno));  // EIO, ENODEV, ENXIO...: the device is gone
  }
}

}  // namespace pixelune
