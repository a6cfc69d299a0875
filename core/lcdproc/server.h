#pragma once
// Pixelune as an LCDproc server: clients connect, say hello, add screens and widgets; their
// screens take turns on the display with Pixelune's own lines, as LCDd rotates its screens.
// Every bound is fixed, so no client can make the memory grow or hold up the loop.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/lcd_settings.h"
#include "common/lcdproc_wire.h"
#include "common/subscription.h"
#include "common/waitable.h"
#include "lcdproc/screens.h"
#include "output/display_driver.h"
#include "platform/clock.h"
#include "platform/tcp_listener.h"

namespace pixelune::lcdproc {

struct Limits {
  std::size_t clients = 64;
  std::size_t screensPerClient = 16;
  std::size_t widgetsPerScreen = 256;
  // What one client's screens and widgets may hold in all, texts included.
  std::size_t clientBytes = 256 * 1024;
  std::size_t lineBytes = lcdproc_wire::kMaxLine;
  // Answers a client has not taken yet; past this it is dropped, as one that stopped reading.
  // Over half of it, a socket's client is not read until it takes its answers.
  std::size_t outputBytes = 64 * 1024;
  // One wake's work, so that a flood of commands never holds up the loop the server shares
  // (the window's): at most this many bytes of one client's lines, for this many clients. The
  // others' sockets stay ready and the loop comes back to them at once.
  std::size_t readPerPump = 2048;
  std::size_t clientsPerPump = 4;
};

class Server : public Waitable {
 public:
  Server(Clock& clock, const LcdSettings& settings, Limits limits = {});
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // --- The protocol, one client at a time; the sockets below use the same calls. ---
  // A new client; -1 when the server is full.
  int Connect();
  // Bytes from the client: each whole line is run and its answers queued.
  void Receive(int client, std::string_view bytes);
  // Answers not yet sent; the caller takes `count` bytes with Sent.
  std::string_view Pending(int client) const;
  void Sent(int client, std::size_t count);
  // The client said bye, sent a line past the bound, or let its answers pile up.
  bool Finished(int client) const;
  void Disconnect(int client);
  std::size_t ClientCount() const;
  // What the client's screens and widgets hold, texts included, as its share counts it; 0
  // for no such client.
  std::size_t Held(int client) const;

  // --- Turns ---
  // One of Pixelune's own screens in the turns: a page, or the four lines alone. An own
  // screen of the alert class holds the display as a client's alert screen does.
  struct OwnTurn {
    std::string id;
    Priority priority = Priority::kInfo;
    int duration = kDefaultDuration;  // in frames
    bool blink = false;               // the backlight blinks while it shows
    bool operator==(const OwnTurn&) const = default;
  };
  // The own screens that take turns, in their order; empty: the four lines alone, as one
  // info screen of the default duration.
  void SetOwnTurns(std::vector<OwnTurn> turns);
  // The turns' bookkeeping as a Compose does it, for a caller that must know what shows
  // before it draws its lines.
  void Turn(bool ownLines = true);
  // The id of the own screen showing; nullopt while a client's screen shows.
  std::optional<std::string> OwnShowing() const;
  // When the own screen showing ends its turn; kNeverNs while it holds the display or a
  // client's screen shows.
  std::int64_t OwnTurnEndsNs() const;
  // Puts the screen whose turn it is into the frame; false when Pixelune's own lines show.
  // Without own lines (none applied yet), they take no turn. The frame's backlight is set
  // when the screen's (or its client's) backlight wish changes what the display should show.
  bool Compose(DisplayFrame& frame, bool ownLines = true);
  // The first moment, on the monotonic clock, at which a Compose could differ from the last:
  // at every tick while clients are there, else when the turn's bookkeeping is next due.
  std::int64_t NextChangeNs(std::int64_t nowNs) const;
  // The screen showing: empty for Pixelune's own lines, else "client name/screen id".
  std::string Showing() const;

  // --- Sockets ---
  // Listens (or stops) as the settings say; a listener already right is left alone. Returns
  // the reason it could not listen, or an empty text.
  std::string Apply(TcpListener& listener, bool on, const std::string& address, std::uint16_t port);
  bool Listening() const { return listener_ != nullptr; }
  // What the loop waits on: the listener, read; every connection, written while answers wait
  // to go out, and read unless its client has answers to take before it is read again.
  void Waits(std::vector<DescriptorWait>& out) const override;
  // Accepts, reads, runs and writes what is ready, without blocking.
  void Pump() override;
  // Told when the number of clients changes.
  Subscription OnClientsChanged(std::function<void(std::size_t)> callback) {
    return clientsChanged_.Set(std::move(callback));
  }
  // Told when Waits() may have changed: a connection came or went, answers wait to go out.
  Subscription OnWaitChanged(std::function<void()> callback) override {
    return waitChanged_.Set(std::move(callback));
  }

 private:
  struct Client;
  struct Shown {
    int client = 0;  // 0: Pixelune's own lines
    std::string screen;
  };

  Client* Find(int client) const;
  void RunLine(Client& c, const std::string& line);
  void Run(Client& c, const std::vector<std::string>& args);
  void Answer(Client& c, std::string_view line);
  void ScreenSet(Client& c, const std::vector<std::string>& args);
  // One key of a screen_set; false when it is refused (its answer given).
  bool SetScreen(Client& c, Screen& s, std::string_view key, const std::string& value);
  void WidgetAdd(Client& c, const std::vector<std::string>& args);
  void WidgetSet(Client& c, const std::vector<std::string>& args);
  void SetWidget(Client& c, Widget& w, const std::vector<std::string>& args);
  void Rotate();
  void Switch(Shown next);
  const OwnTurn* ShownOwn() const;
  // Only the four lines of our own and nobody else's screen: nothing to rotate.
  bool Quiet() const;
  Canvas MakeCanvas() const;
  // Asks the display for this backlight level (-1: none, the user's own) when it changed.
  void Light(DisplayFrame& frame, int level);
  // The same for a screen's wish: lit, dark, or none (nullopt).
  void Lit(DisplayFrame& frame, std::optional<bool> lit);
  void StopListening();
  void Drop(std::size_t index);
  void Flush(Client& c);
  void Serve(Client& c);
  // Runs the client's whole lines while its answers stay under half their bound.
  void RunLines(Client& c);
  bool Backlogged(const Client& c) const;
  // Drops the clients that never said hello, or stopped taking their answers, in time.
  void Expire();
  void Changed();
  void WaitChanged();

  Clock& clock_;
  const LcdSettings& settings_;
  Limits limits_;
  std::vector<std::unique_ptr<Client>> clients_;
  int nextId_ = 1;
  std::size_t nextServed_ = 0;  // where the next pump starts among the clients
  std::uint64_t nextOrder_ = 1;
  Shown shown_;
  std::int64_t shownSinceNs_ = 0;
  std::int64_t epochNs_ = 0;
  std::vector<std::string> pieces_;  // the shown screen's, kept from frame to frame
  bool ownLines_ = true;
  std::vector<OwnTurn> ownTurns_{OwnTurn{}};
  int lightLevel_ = -1;  // what the showing screen asks of the backlight; -1 nothing
  TcpListener* listener_ = nullptr;
  std::string address_;
  std::uint16_t port_ = 0;
  CallbackSlot<void(std::size_t)> clientsChanged_;
  CallbackSlot<void()> waitChanged_;
};

}  // namespace pixelune::lcdproc
