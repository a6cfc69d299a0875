#include "linux_port_io.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#endif

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "common/cp1252.h"
#include "common/numbers.h"
#include "linux_file_system.h"
#include "output/hd44780_emulator.h"
#include "system_error.h"

namespace pixelune {
namespace {

// Control bits 0-3 drive strobe, autofeed, init and select-in. Bit 4 would enable the port's
// interrupt and bit 5 turns the data lines of a PS/2 or ECP port into inputs, after which no
// character reaches the module: they never leave this layer.
constexpr std::uint8_t kControlOutputs = 0x0F;

std::string ErrnoText() {
  return Utf8ToCp1252(SystemErrorText(errno));
}

int SystemIoctl(int fd, unsigned long request, void* arg) {
  return ::ioctl(fd, request, arg);
}

class PpdevLink : public ParportLink {
 public:
  PpdevLink(int fd, IoctlFn ioctlFn) : fd_(fd), ioctl_(ioctlFn) {}
  ~PpdevLink() override {
    ioctl_(fd_, PPRELEASE, nullptr);
    ::close(fd_);
  }
  void WriteData(std::uint8_t value) override { ioctl_(fd_, PPWDATA, &value); }
  void WriteControl(std::uint8_t value) override { ioctl_(fd_, PPWCONTROL, &value); }
  std::uint8_t ReadData() override { return Read(PPRDATA); }
  std::uint8_t ReadStatus() override { return Read(PPRSTATUS); }

 private:
  std::uint8_t Read(unsigned long request) {
    std::uint8_t value = 0xFF;
    ioctl_(fd_, request, &value);
    return value;
  }
  int fd_;
  IoctlFn ioctl_;
};

#if defined(__x86_64__) || defined(__i386__)
class DirectLink : public ParportLink {
 public:
  explicit DirectLink(std::uint16_t base) : base_(base) {}
  ~DirectLink() override { ::ioperm(base_, 3, 0); }
  void WriteData(std::uint8_t value) override { ::outb(value, base_); }
  void WriteControl(std::uint8_t value) override {
    ::outb(value, static_cast<std::uint16_t>(base_ + 2));
  }
  std::uint8_t ReadData() override { return ::inb(base_); }
  std::uint8_t ReadStatus() override { return ::inb(static_cast<std::uint16_t>(base_ + 1)); }

 private:
  std::uint16_t base_;
};
#endif

std::int64_t MonotonicMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

// Register writes as two-byte records on a Unix stream socket. The caller never waits: writes
// queue up (bounded; beyond that they are dropped, and the next refresh rewrites every line)
// and a thread of the link hands them to the module as fast as it reads. Sending from the
// caller alone would leave the tail of a refresh stuck whenever the socket is momentarily full.
class VirtualLink : public ParportLink {
 public:
  explicit VirtualLink(std::string path) : path_(std::move(path)), sender_([this] { Run(); }) {}
  ~VirtualLink() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    sender_.join();
  }
  void WriteData(std::uint8_t value) override { Put(kRegisterLogData, value); }
  void WriteControl(std::uint8_t value) override { Put(kRegisterLogControl, value); }
  std::uint8_t ReadData() override { return 0xFF; }
  std::uint8_t ReadStatus() override { return 0xFF; }
  bool TakeRestart() override { return restarted_.exchange(false); }

 private:
  static constexpr std::size_t kMaxQueued = 64 * 1024;
  static constexpr std::int64_t kRetryMs = 1000;
  // On closing, what the module has not taken by then is given up.
  static constexpr std::int64_t kDrainMs = 500;

  void Put(char reg, std::uint8_t value) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (queue_.size() + 2 > kMaxQueued) return;
      queue_ += reg;
      queue_ += static_cast<char>(value);
    }
    wake_.notify_one();
  }

  void Run() {
    std::string batch;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (queue_.empty()) break;  // stopping, nothing left
      batch.swap(queue_);
      const bool stopping = stop_;
      lock.unlock();
      if (fd_ < 0) Connect();
      // Only whole records start a batch, so a batch dropped on a lost connection leaves the
      // stream aligned for the next one.
      if (fd_ < 0) {
        lost_ = true;
      } else if (!SendAll(batch, stopping)) {
        Disconnect();
        lost_ = true;
        // A module started again since the last batch is there now: it gets this batch
        // (the driver's periodic rewrite puts a module back on its own) and the driver
        // initialises it before the next frame.
        if (!stopping) {
          tried_ = false;
          Connect();
          if (fd_ >= 0 && !SendAll(batch, stopping)) Disconnect();
        }
      }
      batch.clear();
      lock.lock();
    }
    lock.unlock();
    Disconnect();
  }

  bool SendAll(const std::string& bytes, bool stopping) {
    const std::int64_t giveUpAt = MonotonicMs() + kDrainMs;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n =
          ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, 100);
        if ((stopping || stop_) && MonotonicMs() >= giveUpAt) return false;
        continue;
      }
      return false;  // the module went away
    }
    return true;
  }

  void Connect() {
    const std::int64_t now = MonotonicMs();
    if (tried_ && now - lastTry_ < kRetryMs) return;
    tried_ = true;
    lastTry_ = now;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path_.size() >= sizeof addr.sun_path) return;
    std::memcpy(addr.sun_path, path_.c_str(), path_.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(fd);
      return;
    }
    fd_ = fd;
    // A module reached after writes were lost (one started again, or first started after
    // Pixelune) missed its initialisation: the driver runs it again before the next frame.
    if (lost_) restarted_ = true;
    lost_ = false;
  }

  void Disconnect() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  const std::string path_;
  // Used by the sending thread only.
  int fd_ = -1;
  bool tried_ = false;
  bool lost_ = false;  // writes dropped since the last connection
  std::int64_t lastTry_ = 0;
  // Shared with the caller.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::string queue_;
  std::atomic<bool> stop_ = false;
  std::atomic<bool> restarted_ = false;
  std::thread sender_;  // last: starts once everything above exists
};

}  // namespace

std::string VirtualParportName(std::uint16_t base) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "parport-%x", static_cast<unsigned>(base));
  return buf;
}

std::optional<int> FindParport(const std::string& procDir, std::uint16_t base) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::optional<int> found;
  for (fs::directory_iterator it(procDir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind("parport", 0) != 0 || name.size() == 7) continue;
    if (name.find_first_not_of("0123456789", 7) != std::string::npos) continue;
    // "888\t1912": the base address, then the ECP registers' one; decimal.
    std::ifstream in(it->path() / "base-addr");
    long value = -1;
    if (!(in >> value) || value != base) continue;
    const auto n = ParseWholeInt(std::string_view(name).substr(7));
    if (!n) continue;
    if (!found || *n < *found) found = *n;
  }
  return found;
}

std::optional<std::string> ParportHolder(const std::string& procDir, int n) {
  // "none" when free, else the name of the driver or program that holds the port.
  std::ifstream in(procDir + "/parport" + std::to_string(n) + "/devices/active");
  std::string holder;
  if (!std::getline(in, holder)) return std::nullopt;
  while (!holder.empty() && (holder.back() == ' ' || holder.back() == '\t')) holder.pop_back();
  if (holder.empty() || holder == "none") return std::nullopt;
  return holder;
}

std::unique_ptr<ParportLink> OpenPpdevLink(const std::string& device, std::string& why,
                                           IoctlFn ioctlFn) {
  if (!ioctlFn) ioctlFn = SystemIoctl;
  const int fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    why = Utf8ToCp1252(device) + " : " +
          Utf8ToCp1252(err == EACCES ? PermissionText(device, "lp") : SystemErrorText(err));
    return nullptr;
  }
  if (ioctlFn(fd, PPCLAIM, nullptr) != 0) {
    why = Utf8ToCp1252(device) + " : " + ErrnoText();
    ::close(fd);
    return nullptr;
  }
  // A port left reversed by its last user would not drive the module's data lines.
  int forward = 0;
  if (ioctlFn(fd, PPDATADIR, &forward) != 0) {
    why = Utf8ToCp1252(device) + " : " + ErrnoText();
    ioctlFn(fd, PPRELEASE, nullptr);
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PpdevLink>(fd, ioctlFn);
}

std::unique_ptr<ParportLink> OpenVirtualLink(const std::string& socketPath, std::string&) {
  return std::make_unique<VirtualLink>(socketPath);
}

std::unique_ptr<ParportLink> OpenDirectLink(std::uint16_t base, std::string& why) {
#if defined(__x86_64__) || defined(__i386__)
  // Raw I/O only where a PC parallel port can be: an address from a hand-edited list must
  // not have a root process write into a serial controller or a disk interface.
  if (base != 0x378 && base != 0x278 && base != 0x3BC) {
    why = "acc\xE8s direct limit\xE9 aux ports 0x378, 0x278 et 0x3BC";
    return nullptr;
  }
  if (::ioperm(base, 3, 1) != 0) {
    why = "acc\xE8s direct refus\xE9 (" + ErrnoText() + ")";
    return nullptr;
  }
  // Data lines to output, leaving the four control lines (E among them) as they are.
  const auto control = static_cast<std::uint16_t>(base + 2);
  ::outb(static_cast<std::uint8_t>(::inb(control) & kControlOutputs), control);
  // A port's data register then reads back what was written; where no port answers, the bus
  // floats (0xFF). E does not move, so the module takes none of these bytes.
  bool answers = true;
  for (const std::uint8_t pattern : {std::uint8_t{0x55}, std::uint8_t{0xAA}}) {
    ::outb(pattern, base);
    answers = answers && ::inb(base) == pattern;
  }
  if (!answers) {
    ::ioperm(base, 3, 0);
    why = "aucun port ne r\xE9pond \xE0 cette adresse";
    return nullptr;
  }
  return std::make_unique<DirectLink>(base);
#else
  (void)base;
  why = "pas d'acc\xE8s direct sur cette machine";
  return nullptr;
#endif
}

ParportOpener DefaultParportOpener(ParportPaths paths) {
  return [paths](std::uint16_t base, std::string& why) -> std::unique_ptr<ParportLink> {
    const std::string dir =
        paths.virtualDir.empty() ? RunningSettingsFolder().dir : paths.virtualDir;
    const std::string socketPath = dir + VirtualParportName(base);
    struct stat st {};
    // A socket, or a link to one made by the virtual module (left dangling if it died: then
    // writes are lost rather than sent to hardware the user did not mean).
    if (::lstat(socketPath.c_str(), &st) == 0 && (S_ISSOCK(st.st_mode) || S_ISLNK(st.st_mode)))
      return OpenVirtualLink(socketPath, why);

    std::string reasons;
    if (const auto n = FindParport(paths.procDir, base)) {
      // Claiming a port another program holds would wait, on the UI thread, until it lets
      // go; and writing to it directly would fight that program. Refuse instead.
      if (const auto holder = ParportHolder(paths.procDir, *n)) {
        why = "port occup\xE9 par " + Utf8ToCp1252(*holder);
        return nullptr;
      }
      if (auto link = OpenPpdevLink(paths.devDir + "/parport" + std::to_string(*n), reasons))
        return link;
    } else {
      reasons = "aucun /dev/parport \xE0 cette adresse";
    }
    if (paths.directIo) {
      std::string direct;
      if (auto link = OpenDirectLink(base, direct)) return link;
      reasons += ", " + direct;
    }
    why = reasons;
    return nullptr;
  };
}

LinuxPortIo::LinuxPortIo(Prompts& prompts, ParportOpener opener)
    : prompts_(prompts), opener_(std::move(opener)) {}

LinuxPortIo::~LinuxPortIo() = default;

LinuxPortIo::Port& LinuxPortIo::PortAt(std::uint16_t base) {
  Port& port = ports_[base];
  if (port.opened) return port;
  // Tried once: every write of a tick comes here.
  port.opened = true;
  std::string why;
  port.link = opener_(base, why);
  if (!port.link) {
    char address[8];
    std::snprintf(address, sizeof address, "0x%X", static_cast<unsigned>(base));
    prompts_.Tell("Port parall\xE8le",
                  std::string("Impossible d'acc\xE9"
                              "der au port parall\xE8le ") +
                      address + " : " + why +
                      ".\n\rL'afficheur HD44780 ne sera pas mis \xE0 jour. " +
                      GoesOnWithoutDisplay(prompts_, false),
                  PromptIcon::Critical);
  }
  return port;
}

void LinuxPortIo::WritePort(std::uint16_t address, std::uint8_t value) {
  const auto base = static_cast<std::uint16_t>(address & ~3u);
  const unsigned reg = address & 3u;
  if (reg != 0 && reg != 2) return;  // status is read-only; +3 is no register of ours
  Port& port = PortAt(base);
  if (reg == 2) {
    port.control = value & kControlOutputs;
    if (port.link) port.link->WriteControl(port.control);
  } else if (port.link) {
    port.link->WriteData(value);
  }
}

bool LinuxPortIo::TakeRestart(std::uint16_t base) {
  const auto it = ports_.find(static_cast<std::uint16_t>(base & ~3u));
  return it != ports_.end() && it->second.link && it->second.link->TakeRestart();
}

std::uint8_t LinuxPortIo::ReadPort(std::uint16_t address) {
  const auto base = static_cast<std::uint16_t>(address & ~3u);
  Port& port = PortAt(base);
  switch (address & 3u) {
    case 0:
      return port.link ? port.link->ReadData() : 0xFF;
    case 1:
      return port.link ? port.link->ReadStatus() : 0xFF;
    case 2:
      // What was last written: the driver's read-modify-write relies on it, and not every
      // port reads its control lines back.
      return port.control;
    default:
      return 0xFF;
  }
}

}  // namespace pixelune
