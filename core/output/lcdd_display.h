#pragma once
// Any display LCDd drives, as one client of it over TCP: one screen in front of LCDd's
// others, one string widget per line, LCDd's own hbar, vbar, num and icon widgets for the
// frame's smooth bars, big digits and icons (so its driver draws them its own way), and a
// widget_set only for a line or picture that changed.
//
// Nothing here waits. The connection, the greeting and every answer are taken as the socket
// offers them; Waits() and DeadlineNs() tell the event loop what to watch (the descriptor, a
// deadline) and Pump() goes on from there. The refresh tick does the same work, so a loop that
// wakes late only delays it. A server that stays silent past kAnswerTimeoutNs, talks garbage or
// closes is dropped with one message and tried again every kRetryIntervalNs; once it answers,
// the whole screen is sent again. A server that greets and fails again belongs to the same
// loss: only a connection that has held for kSettledNs ends it, with a notice that LCDd is
// back. Every answer is read and counted, so neither end's buffer
// fills: a frame goes out only when the last one has left.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/lcd_settings.h"
#include "common/lcdproc_wire.h"
#include "output/display_driver.h"
#include "platform/clock.h"
#include "platform/prompts.h"
#include "platform/tcp_socket.h"

namespace pixelune {

// The address param.ini names, as the user reads it ("127.0.0.1:13666", "[::1]:13666").
std::string LcddAddressText(const LcdSettings& s);
// The port param.ini names; 0 when it is not a number from 1 to 65535.
std::uint16_t LcddPort(const LcdSettings& s);
// An address as typed: "host:port", "[v6]:port", or a host alone (the usual port). Sets
// lcdd_hote and lcdd_port and returns true; false, changing nothing, when it cannot be one.
bool TakeLcddAddress(std::string_view text, LcdSettings& s);
// What the wizard and the LCD tab say to an address TakeLcddAddress refused.
inline constexpr char kLcddAddressRefused[] =
    "L'adresse de LCDd doit \xEAtre de la forme h\xF4te:port, par exemple 127.0.0.1:13666.";

// A picture of a frame that LCDd draws with a widget of its own instead of text cells.
struct LcddPicture {
  enum class Kind { kHbar, kNum, kVbar, kIcon };
  Kind kind = Kind::kHbar;
  int x = 0;  // from 1, as LCDd counts
  int y = 0;  // from 1; a num always starts on the top line, a vbar's is its bottom cell
  // A bar's length in LCDd's pixels; a digit 0 to 9, 10 for ':'; an icon's rank in IconNames().
  int value = 0;
  bool operator==(const LcddPicture&) const = default;
};

// The frame's smooth bars (runs of bar pieces, across or up), its icons and, when `digits`,
// its big digits as they stand from the top line, with their cells blanked in `lines` so
// that a shorter picture leaves no text behind. `cellWidth` and `cellHeight` are LCDd's
// pixels per cell. Anything else stays text: a digit cut at the edge, a dot, a piece of
// unknown kind, a full cell that may be part of a big digit.
std::vector<LcddPicture> TakePictures(std::span<std::string> lines,
                                      std::span<const std::string> pieces, int cellWidth,
                                      int cellHeight, bool digits);

class LcddDisplay : public DisplayDriver {
 public:
  enum class Link {
    kClosed,      // never opened, closed on purpose, or an address that cannot be used
    kConnecting,  // the TCP connection is on its way
    kGreeting,    // "hello" sent, waiting for "connect"
    kReady,
    kLost,  // waits for its next try
  };
  static constexpr std::int64_t kRetryIntervalNs = 500'000'000;
  static constexpr std::int64_t kAnswerTimeoutNs = 2'000'000'000;
  static constexpr std::int64_t kSettledNs = 10'000'000'000;
  // Read at most this much per Pump, so a flooding server cannot hold the loop.
  static constexpr std::size_t kReadBudget = 65536;

  LcddDisplay(TcpSocket& socket, const LcdSettings& s, Prompts& prompts, Clock& clock)
      : socket_(socket), settings_(s), prompts_(prompts), clock_(clock) {}

  void Open(OpenKind kind) override;
  void Close() override;
  void Reset() override { whole_ = true; }
  void WriteFrame(const DisplayFrame& frame) override;
  // LCDd has no contrast command for its clients.
  void SetContrast(int) override {}
  void SetBacklight(int level) override;
  bool ControlsAsBlanks() const override { return true; }
  // With plain ASCII chosen (jeu_caracteres not 0), the letters LCDd's drivers could drop.
  void ToShown(int line, std::span<char> text) const override;
  // Once it answers, LCDd holds the screen and its connection has waits of its own.
  std::int64_t NextFrameDueNs(std::int64_t nowNs) const override {
    return link_ == Link::kReady ? kNeverNs : nowNs;
  }

  void Pump() override;
  void Waits(std::vector<DescriptorWait>& out) const override;
  std::int64_t DeadlineNs() const override;
  Subscription OnWaitChanged(std::function<void()> observer) override {
    return observer_.Set(std::move(observer));
  }

  Link State() const { return link_; }
  // Commands LCDd refused ("huh?"): none is expected.
  std::uint64_t Refused() const { return refused_; }
  // Bytes waiting for the socket.
  std::size_t Pending() const { return outbox_.size() - outboxSent_; }

 private:
  void Connect();
  void Fail(const std::string& reason);
  void Greet();
  void Greeted(const lcdproc_wire::Geometry& g);
  void TakeAnswers();
  void Answer(const std::string& line);
  void Flush();
  void SendChanges();
  void SendPictures(const std::vector<LcddPicture>& pictures);
  void Send(const std::string& command);
  void Housekeep();
  void Changed() const { observer_(); }

  TcpSocket& socket_;
  const LcdSettings& settings_;
  Prompts& prompts_;
  Clock& clock_;
  Link link_ = Link::kClosed;
  std::string host_;
  std::uint16_t port_ = 0;
  std::string address_;  // as the messages name it (Windows-1252, cut)
  bool told_ = false;    // the loss has had its message
  bool refusalTold_ = false;
  std::int64_t readySinceNs_ = 0;
  std::int64_t deadlineNs_ = 0;
  std::int64_t retryNs_ = 0;
  lcdproc_wire::LineSplitter answers_;
  std::string outbox_;
  std::size_t outboxSent_ = 0;
  std::size_t unanswered_ = 0;
  std::uint64_t refused_ = 0;
  lcdproc_wire::Geometry size_;
  std::string noticed_;  // the mismatch last told, so that it is told once
  int rows_ = 0;         // widgets on LCDd's screen
  bool whole_ = true;
  std::array<std::string, 4> wanted_;  // the lines as the last frame left them
  int wantedCount_ = 0;
  std::array<std::string, 4> wantedPieces_;
  std::array<std::string, 4> sent_;
  // The picture widgets on LCDd's screen, by name, with the widget_set each last had.
  std::vector<std::pair<std::string, std::string>> pictures_;
  int backlight_ = -1;      // the level to show; -1 none asked yet
  int sentBacklight_ = -1;  // on or off as last sent; -1 none this connection
  CallbackSlot<void()> observer_;
};

}  // namespace pixelune
