#include "linux_i2c_bus.h"

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "common/cp1252.h"
#include "i2c_socket_wire.h"
#include "system_error.h"

namespace pixelune {
namespace {

std::int64_t NowMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

std::string Why(int err, const std::string& native) {
  if (err == EACCES || err == EPERM) return Utf8ToCp1252(PermissionText(native, "i2c"));
  std::string why = SystemErrorReason(err);
  // The usual reason on a Raspberry Pi: the interface is not enabled.
  if (err == ENOENT && native.rfind("/dev/i2c-", 0) == 0)
    why += " ; activez l'I2C (sudo raspi-config nonint do_i2c 0) ou chargez i2c-dev";
  return why;
}

bool IsSocket(const std::string& native) {
  struct stat st {};
  return ::stat(native.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// A connection to a virtual module's socket, or -1 with the reason in `why`. Only a module
// run by this user or by root is believed: another user's socket, however open its mode,
// would read the display's traffic and acknowledge whatever it likes.
int ConnectVirtual(const std::string& native, std::string& why) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (native.size() >= sizeof addr.sun_path) {
    why = Why(ENAMETOOLONG, native);
    return -1;
  }
  std::memcpy(addr.sun_path, native.c_str(), native.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    why = Why(errno, native);
    if (fd >= 0) ::close(fd);
    return -1;
  }
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
      (cred.uid != ::geteuid() && cred.uid != 0)) {
    why = "le module virtuel qui y r\xE9pond est celui d'un autre utilisateur (uid " +
          std::to_string(cred.uid) + ")";
    ::close(fd);
    return -1;
  }
  return fd;
}

constexpr const char* kModuleGone = "le module virtuel ne r\xE9pond plus";

// One message to a virtual module and its answer, before `deadlineMs`: empty when the slave
// took it, else why not. A readable `wakeFd` (when there is one) gives up at once.
std::string Exchange(int fd, const std::string& message, std::int64_t deadlineMs, int wakeFd = -1) {
  // Waits for `events` on the socket; false when the time is up or the wait was cut short.
  auto await = [&](short events) {
    const std::int64_t left = deadlineMs - NowMs();
    if (left <= 0) return false;
    pollfd p[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    if (::poll(p, wakeFd >= 0 ? 2 : 1, static_cast<int>(left)) < 0 && errno != EINTR) return false;
    return (p[1].revents & POLLIN) == 0;
  };
  std::size_t sent = 0;
  while (sent < message.size()) {
    const ssize_t n =
        ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return kModuleGone;
    if (!await(POLLOUT)) return kModuleGone;
  }
  for (;;) {
    char answer = 0;
    const ssize_t n = ::recv(fd, &answer, 1, MSG_DONTWAIT);
    if (n == 1) return answer == i2c_wire::kAck ? "" : SystemErrorReason(ENXIO);
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return kModuleGone;
    if (!await(POLLIN)) return kModuleGone;
  }
}

}  // namespace

// A virtual module's connection with a thread of its own: each message waits for its answer
// there, so that a module stopped (Ctrl-Z) or slow costs the caller's loop nothing. The first
// failure ends the link; what was queued after it is dropped, and the caller hears of it at
// its next write.
class LinuxI2cBus::VirtualLink {
 public:
  explicit VirtualLink(int fd) : fd_(fd), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    sender_ = std::thread([this] { Run(); });
  }
  ~VirtualLink() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // A retired link ends by itself within its deadline; any other stops now.
      if (!retiring_) Stop();
    }
    more_.notify_one();
    sender_.join();
    ::close(wake_);
    ::close(fd_);
  }
  VirtualLink(const VirtualLink&) = delete;
  VirtualLink& operator=(const VirtualLink&) = delete;

  // Queues one message; false when the link has failed (Fault() says why).
  bool Post(std::string message) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!fault_.empty()) return false;
      // A module this far behind is as good as gone.
      if (queued_ + message.size() > kMaxQueued) {
        fault_ = kModuleGone;
        Stop();
        return false;
      }
      queued_ += message.size();
      queue_.push_back(std::move(message));
    }
    more_.notify_one();
    return true;
  }
  std::string Fault() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fault_;
  }
  bool Acknowledged() const { return acknowledged_; }
  // What is queued still goes, within one answer's time; then the thread ends.
  void Retire() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      retiring_ = true;
      retireByMs_ = NowMs() + kVirtualReplyMs;
    }
    more_.notify_one();
  }
  bool Done() const { return done_; }

 private:
  static constexpr std::size_t kMaxQueued = 256 * 1024;

  // Called with the lock held.
  void Stop() {
    stop_ = true;
    queue_.clear();
    queued_ = 0;
    const std::uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
  }

  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      more_.wait(lock, [this] { return stop_ || retiring_ || !queue_.empty(); });
      if (stop_ || queue_.empty()) break;
      std::string message = std::move(queue_.front());
      queue_.pop_front();
      queued_ -= message.size();
      const std::int64_t deadline =
          retiring_ ? retireByMs_ : NowMs() + LinuxI2cBus::kVirtualReplyMs;
      lock.unlock();
      std::string why = Exchange(fd_, message, deadline, wake_);
      lock.lock();
      if (stop_) break;
      if (!why.empty()) {
        fault_ = std::move(why);
        Stop();
        break;
      }
      acknowledged_ = true;
    }
    done_ = true;
  }

  const int fd_;
  const int wake_;
  mutable std::mutex mutex_;
  std::condition_variable more_;
  std::deque<std::string> queue_;
  std::size_t queued_ = 0;
  std::string fault_;
  bool stop_ = false;
  bool retiring_ = false;
  std::int64_t retireByMs_ = 0;
  std::atomic<bool> acknowledged_ = false;
  std::atomic<bool> done_ = false;
  std::thread sender_;
};

LinuxI2cBus::LinuxI2cBus() = default;

LinuxI2cBus::~LinuxI2cBus() {
  Close();
}

bool LinuxI2cBus::IsOpen() const {
  return fd_ >= 0 || link_ != nullptr;
}

bool LinuxI2cBus::Acknowledged() const {
  return link_ ? link_->Acknowledged() : true;
}

IoResult LinuxI2cBus::Open(const std::string& path, int address) {
  Close();
  const std::string native = Cp1252ToUtf8(path);
  address_ = address & 0x7F;
  if (IsSocket(native)) {
    std::string why;
    const int fd = ConnectVirtual(native, why);
    if (fd < 0) return IoResult::Failed(std::move(why));
    link_ = std::make_unique<VirtualLink>(fd);
    return IoResult::Moved();
  }
  fd_ = ::open(native.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd_ < 0) return IoResult::Failed(Why(errno, native));
  // EBUSY: a kernel driver has taken that address; the module is not ours to drive.
  if (::ioctl(fd_, I2C_SLAVE, static_cast<unsigned long>(address_)) != 0) {
    const int err = errno;
    Close();
    return IoResult::Failed(Why(err, native));
  }
  return IoResult::Moved();
}

void LinuxI2cBus::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // Links closed earlier whose threads have ended go; this one finishes in the background.
  std::erase_if(retired_, [](const std::unique_ptr<VirtualLink>& l) { return l->Done(); });
  if (link_) {
    link_->Retire();
    retired_.push_back(std::move(link_));
  }
}

IoResult LinuxI2cBus::Write(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0 && !link_) return IoResult::Failed(SystemErrorReason(EBADF));
  const std::size_t whole = bytes.size();
  while (!bytes.empty()) {
    const std::size_t n = std::min(bytes.size(), i2c_wire::kMaxLength);
    if (link_) {
      if (!link_->Post(i2c_wire::Encode(i2c_wire::kWrite, address_, bytes.first(n))))
        return IoResult::Failed(link_->Fault());
    } else {
      const ssize_t written = ::write(fd_, bytes.data(), n);
      if (written < 0 && errno == EINTR) continue;
      // A slave that does not acknowledge its address fails the whole transfer (ENXIO or
      // EREMOTEIO by the adapter); a USB adapter pulled out gives ENODEV.
      if (written < 0) return IoResult::Failed(SystemErrorReason(errno));
      if (written == 0) return IoResult::Failed(SystemErrorReason(EIO));
      bytes = bytes.subspan(static_cast<std::size_t>(written));
      continue;
    }
    bytes = bytes.subspan(n);
  }
  return IoResult::Moved(whole);
}

IoResult LinuxI2cBus::Probe(const std::string& path, std::span<const int> candidates,
                            std::vector<int>& found) {
  found.clear();
  const std::string native = Cp1252ToUtf8(path);
  if (IsSocket(native)) {
    std::string why;
    const int fd = ConnectVirtual(native, why);
    if (fd < 0) return IoResult::Failed(std::move(why));
    for (int address : candidates) {
      // A user's search, not the tick: it may wait for each answer.
      const std::string answer =
          Exchange(fd, i2c_wire::Encode(i2c_wire::kProbe, address, {}), NowMs() + kVirtualReplyMs);
      if (answer.empty()) found.push_back(address);
      if (answer == kModuleGone) break;
    }
    ::close(fd);
    return IoResult::Moved();
  }
  const int fd = ::open(native.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return IoResult::Failed(Why(errno, native));
  for (int address : candidates) {
    // An address a kernel driver holds is skipped: whatever is there is not a free backpack.
    if (::ioctl(fd, I2C_SLAVE, static_cast<unsigned long>(address & 0x7F)) != 0) continue;
    // Reading an expander only samples its pins: nothing changes on the display.
    std::uint8_t b = 0;
    if (::read(fd, &b, 1) == 1) found.push_back(address);
  }
  ::close(fd);
  return IoResult::Moved();
}

}  // namespace pixelune
