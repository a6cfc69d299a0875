#pragma once
// The serial channel to a Zarvik or Crystalfontz controller.
//
// Writes never block the UI thread and the queue stays bounded. At 9600 baud a 4 x 20 frame
// (252 bytes) takes about 263 ms while the refresh timer may fire every 10 ms, so when the link
// is behind, whole frames are dropped: a newer frame replaces one that has not started to go
// out, and a frame already partly handed to the port is completed. Bytes sent outside a frame
// (contrast, backlight, set-up) are commands: never dropped, kept in order with the frames.
//
// A device that fails while open (a USB adapter pulled out) is closed once and then reopened
// from Pump() every kRetryIntervalNs until it is back, without any message (but one, should
// the device now be some session's terminal).
//
// Nothing here polls: Waits() and DeadlineNs() say what the event loop should wait for before
// the next Pump() (the port's descriptor turning writable, or a moment), and the observer set
// with OnWaitChanged() is told whenever that may have changed.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/host_system.h"
#include "common/lcd_settings.h"
#include "common/subscription.h"
#include "common/waitable.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/prompts.h"
#include "platform/serial_port.h"

namespace pixelune {

// Device path for COM n. On Linux a file or link "com<n>" in the settings folder when there
// is one, otherwise /dev/ttyS<n-1>; on Windows \\.\COM<n>, which reaches COM10 and above too.
std::string SerialDevicePath(FileSystem& fs, int com, HostSystem system = kThisSystem);

class SerialChannel : public Waitable {
 public:
  enum class Link {
    kClosed,  // never opened, closed on purpose, or could not be opened
    kOpen,
    kLost,  // the device failed; Pump() retries it
  };

  static constexpr std::int64_t kRetryIntervalNs = 1'000'000'000;
  // For a port with no descriptor to watch, how soon to try again while bytes wait.
  static constexpr std::int64_t kNoDescriptorRetryNs = 15'000'000;

  // Queued command bytes kept as sent; beyond this a newer command replaces an older one of
  // the same kind that has not gone out yet, so a stalled link cannot grow the queue.
  static constexpr std::size_t kCommandBudget = 512;

  SerialChannel(SerialPort& port, FileSystem& fs, Prompts& prompts, Clock& clock)
      : port_(port), fs_(fs), prompts_(prompts), clock_(clock) {}

  // Opens the port when it is closed; an open port keeps its number.
  // A port that cannot be opened is reported once per call and left closed.
  void Open(const LcdSettings& s);
  void Close();
  bool IsOpen() const { return port_.IsOpen(); }

  void Send(std::initializer_list<std::uint8_t> bytes);
  void Send(const std::uint8_t* data, std::size_t size);

  // The bytes sent between these two calls are one refresh frame.
  void BeginFrame();
  void EndFrame();

  // Hands queued bytes to the port as far as it takes them, and retries a lost device; with
  // nothing to write, looks at the link as CheckLink() does.
  void Pump() override;
  // The port's descriptor while bytes wait for its room; while the link is open with nothing
  // to write, for its hangup alone, so a display unplugged between frames is found at once.
  void Waits(std::vector<DescriptorWait>& out) const override;
  // A lost device's next try, a port holding back, or a port with no descriptor to watch.
  std::int64_t DeadlineNs() const override;
  // With nothing to write: finds a device that went away as a write would.
  void CheckLink();
  // Called after every change that may change the waits.
  Subscription OnWaitChanged(std::function<void()> observer) override {
    return observer_.Set(std::move(observer));
  }
  bool HasPending() const { return !queue_.empty(); }
  std::size_t PendingBytes() const;

  Link State() const { return link_; }
  // The device in use, or last tried.
  const std::string& Device() const { return device_; }
  std::uint64_t DroppedFrames() const { return droppedFrames_; }
  // How many times the device was opened or came back: the display behind it may have
  // restarted since.
  std::uint64_t Opens() const { return opens_; }

 private:
  struct Chunk {
    std::vector<std::uint8_t> bytes;
    bool frame = false;
  };

  void Lose();
  void Retry();
  void Flush();
  void Drain();
  void Changed() const { observer_(); }
  void DropUnsentFrames();
  void LimitCommands();
  bool HeadStarted() const { return headSent_ > 0; }

  SerialPort& port_;
  FileSystem& fs_;
  Prompts& prompts_;
  Clock& clock_;
  Link link_ = Link::kClosed;
  std::string device_;
  int com_ = 0;
  std::int64_t nextRetryNs_ = 0;
  bool inFrame_ = false;
  std::vector<std::uint8_t> frame_;
  std::deque<Chunk> queue_;
  std::size_t headSent_ = 0;  // bytes of queue_.front() already taken by the port
  std::size_t commandBytes_ = 0;
  std::uint64_t droppedFrames_ = 0;
  std::uint64_t opens_ = 0;
  bool sessionTerminalTold_ = false;  // once per loss
  CallbackSlot<void()> observer_;
};

}  // namespace pixelune
