/*
 * Runs the LCDproc protocol for its clients, chooses whose screen has the display and draws it.
 * Bytes enter through Serve or Receive, are split into lines and pass by RunLine and Run to the
 * command methods, which change the client's screens and queue answers; Flush, or Pending with
 * Sent, takes those out. Rotate chooses a screen and Switch records it in shown_, where client 0
 * stands for Pixelune's own pages. Commands mark a client finished instead of removing it, so
 * references to it hold until it is dropped.
 */
#include "lcdproc/server.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "common/numbers.h"

namespace pixelune::lcdproc {

using lcdproc_wire::Huh;

namespace {

// As C's atoi: leading blanks, a sign, digits up to the first other byte; 0 when none.
int Atoi(std::string_view text) {
  // For example " -12x" gives -12, and "abc" gives 0, which callers cannot tell from a written
  // "0".
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  // The cap is applied at each digit, so however long the number is, the product stays far inside
  // a long long and the result fits an int.
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    value = std::min<long long>(value * 10 + (text[i] - '0'), 1'000'000'000);
  return static_cast<int>(negative ? -value : value);
}

// A cell coordinate: a whole number, not negative.
std::optional<int> Coordinate(std::string_view text) {
  const auto value = ParseWholeInt(text);
  if (!value || *value < 0) return std::nullopt;
  // Large values are cut, not refused, which leaves room for the sums done with coordinates when
  // drawing.
  return std::min(*value, 100'000);
}

bool Member(std::string_view word, std::initializer_list<std::string_view> set) {
  return std::find(set.begin(), set.end(), word) != set.end();
}

// Counts the text's length and the fixed size of the struct, so even a widget with no text takes
// some of its client's share.
std::size_t Cost(const Widget& w) {
  return sizeof(Widget) + w.id.size() + w.frame.size() + w.text.size();
}

std::size_t Cost(const Screen& s) {
  std::size_t bytes = sizeof(Screen) + s.id.size() + s.name.size();
  for (const Widget& w : s.widgets) bytes += Cost(w);
  return bytes;
}

// A client's screens, and what they hold counted from them. They change only through Add,
// Erase and Edit, and each counts the screen it touches as it is before and after, so the
// total follows the screens whatever a command did to them.
class ClientScreens {
 public:
  // Find hands out pointers into the vector. Add and Erase can move the entries, so no pointer may
  // be kept across either; Edit leaves the entries where they are.
  struct Entry {
    Screen screen;
    std::uint64_t order = 0;  // screens of one class take turns in the order they came
  };

  std::size_t Bytes() const { return bytes_; }
  std::size_t size() const { return entries_.size(); }
  auto begin() const { return entries_.cbegin(); }
  auto end() const { return entries_.cend(); }
  const Entry* Find(std::string_view screenId) const {
    for (const Entry& e : entries_)
      if (e.screen.id == screenId) return &e;
    return nullptr;
  }

  void Add(Entry entry) {
    bytes_ += Cost(entry.screen);
    entries_.push_back(std::move(entry));
  }
  void Erase(const Entry* e) {
    bytes_ -= Cost(e->screen);
    // The index comes from the pointer's distance to the first entry, so e must come from this
    // object's Find. The cost is taken off first, while the entry still exists.
    entries_.erase(entries_.begin() + (e - entries_.data()));
  }
  template <typename Change>
  void Edit(const Entry* e, Change&& change) {
    // Callers hold const entries, so this is where a screen becomes writable.
    Screen& s = entries_[static_cast<std::size_t>(e - entries_.data())].screen;
    const std::size_t before = Cost(s);
    // While the change runs, bytes_ still holds the old total: a limit checked inside it must take
    // off what it is about to replace.
    std::forward<Change>(change)(s);
    // A screen going from 300 to 340 bytes in a total of 1000 gives 1000 - 300 + 340 = 1040.
    bytes_ = bytes_ - before + Cost(s);
  }

 private:
  std::vector<Entry> entries_;
  std::size_t bytes_ = 0;
};

constexpr std::string_view kScreenSetUsage =
    "Usage: screen_set <id> [-name <name>] [-wid <width>] [-hgt <height>] [-priority <prio>] "
    "[-duration <int>] [-timeout <int>] [-heartbeat <type>] [-backlight <type>] "
    "[-cursor <type>] [-cursor_x <xpos>] [-cursor_y <ypos>]";
// A connection that has not said hello by then is dropped, so idle ones cannot keep the places
// from real clients; so is one that has taken none of its answers for as long.
constexpr std::int64_t kHelloNs = 10'000'000'000;
constexpr std::int64_t kStalledNs = 10'000'000'000;

constexpr std::string_view kBacklightUsage = "Usage: backlight {on|off|toggle|blink|flash}";

}  // namespace

// One client's state, whether it came over a socket or through Connect. Its screens live here, so
// dropping the client drops them too.
struct Server::Client {
  using Entry = ClientScreens::Entry;

  explicit Client(std::size_t maxLine) : lines(maxLine) {}

  const Entry* Find(std::string_view screenId) const { return screens.Find(screenId); }

  int id = 0;
  // Stays -1 for a client that has no socket; the socket code passes over those, and they are
  // driven through Receive, Pending and Sent.
  int connection = -1;
  std::int64_t sinceNs = 0;  // connected; then the last time it took answers or had none
  bool greeted = false;
  // Once set, no further command runs and no answer is queued. What was queued before can still be
  // sent.
  bool finished = false;
  std::string name;
  lcdproc_wire::LineSplitter lines;
  std::string out;
  // Bytes of out before this are already sent, so out.size() - outStart is what still waits. Both
  // go back to zero once everything is taken.
  std::size_t outStart = 0;
  ClientScreens screens;  // and what they hold, its share of text
  Backlight backlight;
};

// epochNs_ is frame zero for scrolling and blinking, while shownSinceNs_ starts the first turn at
// the same moment.
Server::Server(Clock& clock, const LcdSettings& settings, Limits limits)
    : clock_(clock), settings_(settings), limits_(limits), epochNs_(clock.MonotonicNs()) {
  shownSinceNs_ = epochNs_;
}

Server::~Server() {
  // The listener is borrowed, so it must still exist here if the server is listening.
  StopListening();
}

Server::Client* Server::Find(int client) const {
  for (const auto& c : clients_)
    if (c->id == client) return c.get();
  return nullptr;
}

// Returns the new client's id, or -1 when the places are taken. Ids must stay clear of 0, which
// shown_ uses for Pixelune's own pages.
int Server::Connect() {
  if (clients_.size() >= limits_.clients) return -1;
  auto c = std::make_unique<Client>(limits_.lineBytes);
  c->id = nextId_++;
  c->sinceNs = clock_.MonotonicNs();
  clients_.push_back(std::move(c));
  Changed();
  return clients_.back()->id;
}

void Server::Answer(Client& c, std::string_view line) {
  if (c.finished) return;
  // The 1 is the newline. With a bound of 1000 and 990 bytes waiting, a line of 9 still fits and
  // one of 10 ends the client.
  if (c.out.size() - c.outStart + line.size() + 1 > limits_.outputBytes) {
    c.finished = true;  // it stopped reading: nothing more is kept for it
    c.out.clear();
    c.outStart = 0;
    return;
  }
  c.out.append(line);
  c.out.push_back('\n');
}

// The way in for bytes that did not come from a socket. Unlike RunLines it does not pause at half
// the output bound, so the caller should take the answers between calls.
void Server::Receive(int client, std::string_view bytes) {
  Client* c = Find(client);
  if (!c || c->finished) return;
  c->lines.Feed(bytes);
  while (!c->finished) {
    auto line = c->lines.Next();
    if (!line) break;
    RunLine(*c, *line);
  }
  if (c->lines.Overflowed() && !c->finished) {
    Answer(*c, Huh("Line too long"));
    c->finished = true;
  }
  // The commands may have added, removed or promoted a screen, so the choice is made again at
  // once.
  Rotate();
}

void Server::RunLine(Client& c, const std::string& line) {
  // No value means the line could not be split and is answered; an empty list is a blank line and
  // passes in silence.
  auto args = lcdproc_wire::SplitArguments(line);
  if (!args)
    Answer(c, Huh("Could not parse command"));
  else if (!args->empty())
    Run(c, *args);
}

bool Server::Backlogged(const Client& c) const {
  // Commands pause at half the bound, and the other half is kept for the current command's answers
  // and for the listen and ignore lines. With a bound of 1000, no new line is run from 500 waiting
  // bytes on.
  return c.out.size() - c.outStart >= limits_.outputBytes / 2;
}

void Server::RunLines(Client& c) {
  // Lines not run stay in the splitter, and Serve takes them up on a later wake once answers have
  // gone out.
  while (!c.finished && !Backlogged(c)) {
    auto line = c.lines.Next();
    if (!line) break;
    RunLine(c, *line);
  }
  if (c.lines.Overflowed() && !c.finished) {
    Answer(c, Huh("Line too long"));
    c.finished = true;
  }
}

std::string_view Server::Pending(int client) const {
  const Client* c = Find(client);
  if (!c) return {};
  // The view points into the client's buffer, so it holds only until the next answer is queued or
  // Sent is called.
  return std::string_view(c->out).substr(c->outStart);
}

void Server::Sent(int client, std::size_t count) {
  Client* c = Find(client);
  if (!c) return;
  // Clamped, so a count larger than what waits cannot move the start past the end.
  c->outStart = std::min(c->out.size(), c->outStart + count);
  // Progress restarts the stall time; a write that took nothing does not.
  if (count > 0) c->sinceNs = clock_.MonotonicNs();
  if (c->outStart == c->out.size()) {
    c->out.clear();
    c->outStart = 0;
  }
}

bool Server::Finished(int client) const {
  const Client* c = Find(client);
  // An unknown id counts as finished, so a caller polling a dropped client stops.
  return !c || c->finished;
}

void Server::Disconnect(int client) {
  for (std::size_t i = 0; i < clients_.size(); ++i)
    if (clients_[i]->id == client) return Drop(i);
}

// The socket is closed while the client still exists. Rotate comes after the erase, so the
// client's screens no longer compete and Switch finds nobody to send an ignore to.
void Server::Drop(std::size_t index) {
  Client& c = *clients_[index];
  if (c.connection >= 0 && listener_) listener_->Close(c.connection);
  clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(index));
  Rotate();
  Changed();
}

std::size_t Server::ClientCount() const {
  return clients_.size();
}

std::size_t Server::Held(int client) const {
  const Client* c = Find(client);
  return c ? c->screens.Bytes() : 0;
}

void Server::Expire() {
  const std::int64_t now = clock_.MonotonicNs();
  bool dropped = false;
  // Goes from the end, since Drop moves the later clients down by one and those have already been
  // looked at.
  for (std::size_t i = clients_.size(); i-- > 0;) {
    Client& c = *clients_[i];
    const bool waiting = c.outStart < c.out.size();
    // A greeted client with nothing waiting is merely idle and may stay so for hours. Its time
    // runs only while answers wait: if they stop moving at second 5, it goes once second 15 is
    // reached.
    if (c.greeted && !waiting) c.sinceNs = now;
    if (now - c.sinceNs < (c.greeted ? kStalledNs : kHelloNs)) continue;
    Drop(i);
    dropped = true;
  }
  if (dropped) WaitChanged();
}

void Server::Changed() {
  clientsChanged_(clients_.size());
}

// Expects at least one argument, the command itself. The order of the checks matters: an unknown
// command is refused before the greeting is looked at, and only bye and hello are taken from a
// client that has not greeted.
void Server::Run(Client& c, const std::vector<std::string>& args) {
  const std::string& command = args[0];
  const std::size_t argc = args.size();
  static constexpr std::string_view kKnown[] = {"hello",          "client_set",    "client_add_key",
                                                "client_del_key", "screen_add",    "screen_del",
                                                "screen_set",     "widget_add",    "widget_del",
                                                "widget_set",     "menu_add_item", "menu_del_item",
                                                "menu_set_item",  "menu_goto",     "menu_set_main",
                                                "backlight",      "output",        "info",
                                                "noop",           "sleep",         "bye"};
  if (std::find(std::begin(kKnown), std::end(kKnown), command) == std::end(kKnown))
    return Answer(c, Huh("Invalid command \"" + command + "\""));
  if (command == "bye") {
    // No answer is given. The loop that runs the lines stops here, so commands sent after bye are
    // not run.
    c.finished = true;
    return;
  }
  if (command == "hello") {
    c.greeted = true;
    // The size told here comes from the same canvas that Compose draws on, so a client lays out
    // its widgets for the real cells.
    const Canvas canvas = MakeCanvas();
    return Answer(c, lcdproc_wire::ConnectAnswer(
                         {canvas.columns, canvas.lines, canvas.cellWidth, canvas.cellHeight}));
  }
  if (!c.greeted) return Answer(c, Huh("Function returned error \"" + command + "\""));

  if (command == "client_set") {
    if (argc != 3) return Answer(c, Huh("Usage: client_set -name <name>"));
    for (std::size_t i = 1; i < argc; ++i) {
      std::string_view key = args[i];
      // The dash is optional, so "-name" and "name" are the same key.
      if (!key.empty() && key[0] == '-') key.remove_prefix(1);
      if (key == "name" && i + 1 < argc) {
        c.name = args[++i];
        Answer(c, lcdproc_wire::kSuccess);
      } else {
        // Each word is judged by itself: "client_set a b" gets two answers, one for a and one for
        // b.
        Answer(c, Huh("invalid parameter (" + std::string(key) + ")"));
      }
    }
  } else if (command == "screen_add") {
    if (argc != 2) return Answer(c, Huh("Usage: screen_add <screenid>"));
    if (c.Find(args[1])) return Answer(c, Huh("Screen already exists"));
    Client::Entry entry;
    entry.screen.id = args[1];
    entry.screen.name = args[1];
    // Taken before the limits are checked, so a refused screen leaves a gap in the numbers. Only
    // their order counts.
    entry.order = nextOrder_++;
    // Both limits are checked before Add, with the fixed size of the new screen included, so a
    // client cannot go over its share even with empty screens.
    if (c.screens.size() >= limits_.screensPerClient ||
        c.screens.Bytes() + Cost(entry.screen) > limits_.clientBytes)
      return Answer(c, Huh("Too many screens"));
    c.screens.Add(std::move(entry));
    Answer(c, lcdproc_wire::kSuccess);
  } else if (command == "screen_del") {
    if (argc != 2) return Answer(c, Huh("Usage: screen_del <screenid>"));
    const Client::Entry* e = c.Find(args[1]);
    if (!e) return Answer(c, Huh("Unknown screen id"));
    c.screens.Erase(e);
    Rotate();  // its ignore comes before the success, as LCDd sends them
    Answer(c, lcdproc_wire::kSuccess);
  } else if (command == "screen_set") {
    ScreenSet(c, args);
  } else if (command == "widget_add") {
    WidgetAdd(c, args);
  } else if (command == "widget_del") {
    if (argc != 3) return Answer(c, Huh("Usage: widget_del <screenid> <widgetid>"));
    const Client::Entry* e = c.Find(args[1]);
    if (!e) return Answer(c, Huh("Invalid screen id"));
    const Widget* w = e->screen.Find(args[2]);
    if (!w) return Answer(c, Huh("Invalid widget id"));
    // A frame goes with what it holds.
    const std::string id = w->id;
    // The id was copied because w points into the vector being changed, and erase_if moves widgets
    // while it still compares with the id.
    c.screens.Edit(e, [&](Screen& s) {
      std::erase_if(s.widgets, [&](const Widget& x) { return x.id == id || x.frame == id; });
    });
    Answer(c, lcdproc_wire::kSuccess);
  } else if (command == "widget_set") {
    WidgetSet(c, args);
  } else if (command == "backlight") {
    if (argc != 2) return Answer(c, Huh(kBacklightUsage));
    c.backlight.Take(args[1]);  // LCDd says success to any word
    Answer(c, lcdproc_wire::kSuccess);
  } else if (command == "info") {
    if (argc > 1) Answer(c, Huh("Extra arguments ignored..."));
    Answer(c, "Pixelune");
  } else if (command == "noop") {
    Answer(c, "noop complete");
  } else if (command == "sleep") {
    if (argc != 2) return Answer(c, Huh("Usage: sleep <secs>"));
    const auto seconds = ParseWholeInt(args[1]);
    // A number out of range is accepted and clamped: "sleep 90" is answered with 60 seconds,
    // followed by the huh line.
    if (!seconds) return Answer(c, Huh("invalid parameter..."));
    // Nobody may hold the loop: the sleep is told, never done.
    Answer(c, "sleeping " + std::to_string(std::clamp(*seconds, 1, 60)) + " seconds");
    Answer(c, Huh("ignored (not fully implemented)"));
  } else {
    // Keys, menus and output: taken and left aside, as there is nothing here to drive.
    Answer(c, lcdproc_wire::kSuccess);
  }
}

void Server::ScreenSet(Client& c, const std::vector<std::string>& args) {
  const std::size_t argc = args.size();
  if (argc < 3) return Answer(c, Huh(kScreenSetUsage));
  const Client::Entry* e = c.Find(args[1]);
  if (!e) return Answer(c, Huh("Unknown screen id"));
  // Each pair gets its own answer: "screen_set s -name A -duration 8" brings two successes. A
  // refused pair does not undo those before it.
  for (std::size_t i = 2; i < argc; ++i) {
    // Keys come with or without their dash, as older clients send them.
    std::string_view key = args[i];
    if (!key.empty() && key[0] == '-') key.remove_prefix(1);
    if (!Member(key, {"name", "wid", "hgt", "priority", "duration", "timeout", "heartbeat",
                      "backlight", "cursor", "cursor_x", "cursor_y"})) {
      Answer(c, Huh("invalid parameter"));
      // Only the key is passed over. Its value is read next as if it were a key, so "-foo 3"
      // brings two huh answers.
      continue;
    }
    if (i + 1 >= argc) {
      Answer(c, Huh("-" + std::string(key) + " requires a parameter"));
      break;
    }
    const std::string& value = args[++i];
    bool taken = true;
    // One key at a time: the next name is weighed against what this one left.
    c.screens.Edit(e, [&](Screen& s) { taken = SetScreen(c, s, key, value); });
    // On false, SetScreen has already sent its own answer, and a success must not follow it.
    if (taken) Answer(c, lcdproc_wire::kSuccess);
  }
}

// Runs inside Edit and sets one attribute. False means the value was refused and answered here;
// true lets ScreenSet send the success, even where the value left the screen as it was.
bool Server::SetScreen(Client& c, Screen& s, std::string_view key, const std::string& value) {
  // The total still includes the old name, so that is taken off: 900 bytes held, with a name going
  // from 10 to 30, are weighed as 920.
  if (key == "name") {
    // A name is text like any other, in the client's share.
    if (c.screens.Bytes() - s.name.size() + value.size() > limits_.clientBytes) {
      Answer(c, Huh("Too much text"));
      return false;
    }
    s.name = value;
  } else if (key == "priority") {
    const auto p = ParsePriority(value);
    if (!p) {
      Answer(c, Huh("invalid argument at -priority"));
      return false;
    }
    s.priority = *p;
  } else if (key == "duration") {
    // Zero, a negative number or a word leaves the old value. The unit is the frame of 125 ms, so
    // 8 means one second.
    if (Atoi(value) > 0) s.duration = std::min(Atoi(value), 1'000'000);
  } else if (key == "timeout") {
    // Follows the same rule as the duration, so a client cannot set 0 or go back to -1, the value
    // for no timeout.
    if (Atoi(value) > 0) s.timeout = std::min(Atoi(value), 1'000'000);
  } else if (key == "heartbeat") {
    if (value == "on" || value == "open") s.heartbeat = true;
    if (value == "off") s.heartbeat = false;
  } else if (key == "backlight") {
    // An unknown word is answered here, and the success still follows because the method goes on
    // to return true.
    if (!s.backlight.Take(value)) Answer(c, Huh("unknown backlight mode"));
  } else if (key == "cursor") {
    // Any other word leaves the cursor as it is and is still answered with success.
    if (value == "off") s.cursor = Cursor::kOff;
    if (value == "on" || value == "block") s.cursor = Cursor::kBlock;
    if (value == "under") s.cursor = Cursor::kUnder;
  } else if (key == "cursor_x" || key == "cursor_y") {
    const int at = Atoi(value);
    // Cursor cells count from 1, so 0 and text that is not a number are ignored.
    if (at > 0) (key == "cursor_x" ? s.cursorX : s.cursorY) = std::min(at, 1000);
  }
  // The size is taken and left: the whole display is every screen's.
  return true;
}

void Server::WidgetAdd(Client& c, const std::vector<std::string>& args) {
  const std::size_t argc = args.size();
  if (argc < 4)
    return Answer(c, Huh("Usage: widget_add <screenid> <widgetid> <widgettype> [-in <id>]"));
  const Client::Entry* e = c.Find(args[1]);
  if (!e) return Answer(c, Huh("Invalid screen id"));
  const auto type = ParseWidgetType(args[3]);
  if (!type) return Answer(c, Huh("Invalid widget type"));
  // Stays empty for a widget placed on the screen itself, which is how Draw tells the two apart.
  std::string frame;
  if (argc > 4 && args[4] == "-in") {
    if (argc < 6) return Answer(c, Huh("Specify a frame to place widget in"));
    const Widget* f = e->screen.Find(args[5]);
    // The frame must already be on the same screen, so a client has to add it before the widgets
    // it holds.
    if (!f || f->type != WidgetType::kFrame) return Answer(c, Huh("Error finding frame"));
    frame = f->id;
  }
  // Adding an id again succeeds and leaves the first widget untouched, even when the type asked
  // for is another.
  if (e->screen.Find(args[2])) return Answer(c, lcdproc_wire::kSuccess);
  Widget w;
  w.id = args[2];
  w.type = *type;
  w.frame = std::move(frame);
  // The widget is weighed here, before it is moved into the screen and its strings are gone from
  // w.
  if (e->screen.widgets.size() >= limits_.widgetsPerScreen ||
      c.screens.Bytes() + Cost(w) > limits_.clientBytes)
    return Answer(c, Huh("Too many widgets"));
  c.screens.Edit(e, [&](Screen& s) { s.widgets.push_back(std::move(w)); });
  Answer(c, lcdproc_wire::kSuccess);
}

// Finds the widget and checks the text share, then leaves the rest to SetWidget. The last argument
// is weighed for every type, because it is where strings, titles and scrollers carry their text.
void Server::WidgetSet(Client& c, const std::vector<std::string>& args) {
  const std::size_t argc = args.size();
  if (argc < 4)
    return Answer(c, Huh("Usage: widget_set <screenid> <widgetid> <widget-SPECIFIC-data>"));
  const Client::Entry* e = c.Find(args[1]);
  if (!e) return Answer(c, Huh("Unknown screen id"));
  const Widget* w = e->screen.Find(args[2]);
  if (!w) return Answer(c, Huh("Unknown widget id"));
  // A text that would pass the client's share is refused whole.
  if (c.screens.Bytes() - w->text.size() + args.back().size() > limits_.clientBytes)
    return Answer(c, Huh("Too much text"));
  // The widget is looked up again inside Edit, since the one found above is const.
  c.screens.Edit(e, [&](Screen& s) { SetWidget(c, *s.Find(args[2]), args); });
}

void Server::SetWidget(Client& c, Widget& widget, const std::vector<std::string>& args) {
  Widget* w = &widget;
  const std::size_t argc = args.size();
  // The first three arguments are the command, the screen and the widget: "widget_set s w 1 2 Hi"
  // has 6 arguments and 3 of data.
  const std::size_t data = argc - 3;
  // Answers by itself when the count is wrong, so the caller only has to return. It must run
  // before at() is used, which does not check its index.
  auto wrongCount = [&](std::size_t wanted) {
    if (data == wanted) return false;
    Answer(c, Huh("Wrong number of arguments"));
    return true;
  };
  auto at = [&](std::size_t i) -> const std::string& { return args[3 + i]; };
  switch (w->type) {
    case WidgetType::kString: {
      if (wrongCount(3)) return;
      const auto x = Coordinate(at(0)), y = Coordinate(at(1));
      // Both coordinates are checked before either is stored, so a refused command leaves the
      // widget as it was.
      if (!x || !y) return Answer(c, Huh("Invalid coordinates"));
      w->left = *x;
      w->top = *y;
      w->text = at(2);
      break;
    }
    case WidgetType::kTitle:
      if (wrongCount(1)) return;
      w->text = at(0);
      break;
    case WidgetType::kHbar:
    case WidgetType::kVbar: {
      if (wrongCount(3)) return;
      const auto x = Coordinate(at(0)), y = Coordinate(at(1));
      if (x && y) {
        w->left = *x;
        w->top = *y;
      } else {
        Answer(c, Huh("Invalid coordinates"));  // LCDd still takes the length
      }
      // A negative length or a word becomes 0, which draws no bar.
      w->length = std::clamp(Atoi(at(2)), 0, 100'000);
      break;
    }
    case WidgetType::kIcon: {
      if (wrongCount(3)) return;
      const auto x = Coordinate(at(0)), y = Coordinate(at(1));
      if (!x || !y) return Answer(c, Huh("Invalid coordinates"));
      // The name is checked before anything is stored, so Draw later meets only icons it can turn
      // into a glyph.
      if (!IconText(at(2))) return Answer(c, Huh("Invalid icon name"));
      w->left = *x;
      w->top = *y;
      w->text = at(2);
      break;
    }
    case WidgetType::kNum: {
      // A num takes a column and a digit but no line, as it is drawn from the top line.
      if (wrongCount(2)) return;
      const auto x = Coordinate(at(0));
      if (!x) return Answer(c, Huh("Invalid coordinates"));
      w->left = *x;
      const auto digit = Coordinate(at(1));
      // The column is already stored at this point. A number above 10 changes nothing more and
      // gets only the success.
      if (!digit)
        Answer(c, Huh("Invalid number"));
      else if (*digit <= 10)
        w->length = *digit;
      break;
    }
    case WidgetType::kScroller: {
      if (wrongCount(7)) return;
      const auto l = Coordinate(at(0)), t = Coordinate(at(1)), r = Coordinate(at(2)),
                 b = Coordinate(at(3));
      if (!l || !t || !r || !b) return Answer(c, Huh("Invalid coordinates"));
      // Also makes sure that the argument is exactly one letter, so taking its first character
      // below is valid.
      if (!Member(at(4), {"h", "v", "m"})) return Answer(c, Huh("Invalid direction"));
      *w = Widget{w->id, w->type, w->frame, *l, *t,       *r,
                  *b,    0,       0,        0,  at(4)[0], std::clamp(Atoi(at(5)), -1000, 1000),
                  at(6)};
      break;
    }
    case WidgetType::kFrame: {
      // A frame has two more values than a scroller, its inner width and height, and no text. Draw
      // compares the inner height with the box to know whether to scroll.
      if (wrongCount(8)) return;
      const auto l = Coordinate(at(0)), t = Coordinate(at(1)), r = Coordinate(at(2)),
                 b = Coordinate(at(3)), wid = Coordinate(at(4)), hgt = Coordinate(at(5));
      if (!l || !t || !r || !b || !wid || !hgt) return Answer(c, Huh("Invalid coordinates"));
      if (!Member(at(6), {"h", "v"})) return Answer(c, Huh("Invalid direction"));
      *w = Widget{w->id, w->type, w->frame, *l,   *t,       *r,
                  *b,    0,       *wid,     *hgt, at(6)[0], std::clamp(Atoi(at(7)), -1000, 1000),
                  {}};
      break;
    }
  }
  // Reached by every case that did not return, including those that sent a huh and went on.
  Answer(c, lcdproc_wire::kSuccess);
}

// --- Turns ---

void Server::Rotate() {
  // Rotate gathers the screens that may show, keeps the highest class and then leaves, expires or
  // advances the current one. Candidates are copies, so they stay valid when a screen is erased
  // further down.
  struct Candidate {
    Shown who;
    Priority priority;
    std::uint64_t order;
    int duration;
    int timeout;
  };
  // Pixelune's own screens come first, as if they were the first that ever came.
  std::vector<Candidate> all;
  // When there are no own lines to show, the own pages do not compete, so a client's background
  // screen can have the display.
  if (ownLines_)
    for (const OwnTurn& t : ownTurns_) all.push_back({{0, t.id}, t.priority, 0, t.duration, -1});
  for (const auto& c : clients_)
    for (const auto& e : c->screens)
      if (e.screen.priority != Priority::kHidden)
        all.push_back({{c->id, e.screen.id},
                       e.screen.priority,
                       e.order,
                       e.screen.duration,
                       e.screen.timeout});
  if (all.empty()) {
    // With no candidate left, the display goes back to the own side, and the last client is told
    // to ignore if it is still there.
    if (shown_.client != 0) Switch({});
    return;
  }
  Priority top = Priority::kHidden;
  for (const auto& x : all) top = std::max(top, x.priority);
  // Lower classes wait entirely: with one alert and three info screens, only the alert is left
  // here.
  std::erase_if(all, [&](const Candidate& x) { return x.priority != top; });
  // The sort must be stable, as own pages all have order 0 and have to keep the sequence they were
  // given in.
  std::stable_sort(all.begin(), all.end(),
                   [](const Candidate& a, const Candidate& b) { return a.order < b.order; });

  // Found by client and id, since positions shift whenever a screen comes or goes.
  const auto current = std::find_if(all.begin(), all.end(), [&](const Candidate& x) {
    return x.who.client == shown_.client && x.who.screen == shown_.screen;
  });
  // The current screen was deleted, hidden or outclassed, so the turn starts from the oldest
  // screen of the top class.
  if (current == all.end()) return Switch(all.front().who);
  const std::int64_t now = clock_.MonotonicNs();
  // Comes before the alert test below, so an alert with a timeout can still leave. A timeout of 16
  // is reached 2 seconds after shownSinceNs_.
  if (current->timeout >= 0 && now - shownSinceNs_ >= current->timeout * kFrameNs) {
    // Its time is up: the screen goes, as if its client had deleted it.
    Client* c = Find(current->who.client);
    if (const Client::Entry* e = c ? c->Find(current->who.screen) : nullptr) c->screens.Erase(e);
    // Chooses again from the start, as the class on top may have changed. Each round erases one
    // screen, so this comes to an end.
    return Rotate();
  }
  // An alert or an input screen holds the display until it leaves its class.
  if (top >= Priority::kAlert) return;
  // A duration of 32 frames keeps the screen for 32 * 125 ms = 4 seconds.
  if (now - shownSinceNs_ < current->duration * kFrameNs) return;
  const auto next = current + 1 == all.end() ? all.begin() : current + 1;
  if (next == current) {
    // A screen alone in its class starts its turn again in place. Going through Switch would send
    // its client an ignore and a listen for the same screen.
    shownSinceNs_ = now;
    return;
  }
  Switch(next->who);
}

// The old side is settled first, because it needs shown_ and shownSinceNs_ as they were. Client 0
// is never found, so own pages get no messages.
void Server::Switch(Shown next) {
  const std::int64_t now = clock_.MonotonicNs();
  if (Client* old = Find(shown_.client)) {
    // A timeout counts the time shown only.
    if (const Client::Entry* e = old->Find(shown_.screen); e && e->screen.timeout >= 0)
      old->screens.Edit(e, [&](Screen& s) {
        // A timeout of 40 after 32 frames shown leaves 8. The floor of 1 gives the screen one more
        // frame when it returns, where 0 would expire at once.
        s.timeout = static_cast<int>(
            std::max<std::int64_t>(1, s.timeout - (now - shownSinceNs_) / kFrameNs));
      });
    // Also for a screen just deleted: LCDd tells its client all the same.
    Answer(*old, "ignore " + shown_.screen);
  }
  shown_ = std::move(next);
  shownSinceNs_ = now;
  if (Client* c = Find(shown_.client)) Answer(*c, "listen " + shown_.screen);
}

// Clamped to 1 to 40 columns and 1 to 4 lines, so drawing always has a cell and Compose's four
// lines suffice. The cells keep their default 5 by 8 pixels.
Canvas Server::MakeCanvas() const {
  Canvas c;
  c.columns = std::clamp<int>(settings_.C, 1, 40);
  c.lines = std::clamp<int>(settings_.L, 1, 4);
  if (!settings_.barFill.empty()) c.fill = settings_.barFill[0];
  if (!settings_.barEmpty.empty()) c.empty = settings_.barEmpty[0];
  return c;
}

void Server::SetOwnTurns(std::vector<OwnTurn> turns) {
  // The list is not left empty: a single default turn stands for the plain display, and Quiet
  // looks for exactly that.
  if (turns.empty()) turns.push_back({});
  // Nothing is switched here. If the page on show is no longer in the list, the next Rotate
  // replaces it.
  ownTurns_ = std::move(turns);
}

// Null when a client's screen shows, and also when the page on show is not in the current list.
const Server::OwnTurn* Server::ShownOwn() const {
  if (shown_.client != 0) return nullptr;
  for (const OwnTurn& t : ownTurns_)
    if (t.id == shown_.screen) return &t;
  return nullptr;
}

// True when no client is connected and the one default page is already showing, so there is
// nothing to choose or draw.
bool Server::Quiet() const {
  return clients_.empty() && shown_.client == 0 && ownTurns_.size() == 1 &&
         ownTurns_.front() == OwnTurn{} && shown_.screen.empty();
}

std::int64_t Server::NextChangeNs(std::int64_t nowNs) const {
  // Clients can scroll, blink or change their screens at any frame, so the answer is now as long
  // as one is connected.
  if (!clients_.empty() || shown_.client != 0) return nowNs;
  if (!ownLines_) return kNeverNs;
  const OwnTurn* t = ShownOwn();
  // Another set of own screens than the one showing: the turn changes at the next tick.
  if (!t || t->blink) return nowNs;
  // An own alert page holds the display, so no end of turn is coming.
  if (t->priority >= Priority::kAlert) return kNeverNs;
  return shownSinceNs_ + t->duration * kFrameNs;
}

std::optional<std::string> Server::OwnShowing() const {
  // No value means a client has the display, while an empty string is an own page without an id.
  if (shown_.client != 0) return std::nullopt;
  return shown_.screen;
}

std::int64_t Server::OwnTurnEndsNs() const {
  const OwnTurn* t = ShownOwn();
  // Looks only at the page's turn. Blinking and connected clients, which make NextChangeNs answer
  // now, do not count here.
  if (!t || t->priority >= Priority::kAlert) return kNeverNs;
  return shownSinceNs_ + t->duration * kFrameNs;
}

// Lets the turns go on without drawing, for a tick that needs no frame. Compose does the same work
// and then fills one.
void Server::Turn(bool ownLines) {
  ownLines_ = ownLines;
  Expire();
  if (Quiet()) return;
  // Copied, because Rotate may overwrite shown_ and the two are compared afterwards.
  const Shown before = shown_;
  Rotate();
  // Another screen: its client and the last one have an answer to take.
  if (before.client != shown_.client || before.screen != shown_.screen) WaitChanged();
}

// True means a client's screen was written into the frame. On false the texts are left alone for
// the caller's own lines, and only the backlight may have been touched.
bool Server::Compose(DisplayFrame& frame, bool ownLines) {
  ownLines_ = ownLines;
  Expire();
  if (Quiet()) {
    // Nobody else's screens, the usual case: Rotate's answer without its work on every tick.
    const std::int64_t now = clock_.MonotonicNs();
    // Restarts the turn every 32 frames, or 4 seconds, as Rotate does for a screen that is alone.
    if (ownLines && now - shownSinceNs_ >= kDefaultDuration * kFrameNs) shownSinceNs_ = now;
    // Gives the user's level back if a client or a blinking page had changed it.
    Light(frame, -1);
    return false;
  }
  Rotate();
  if (shown_.client == 0) {
    // An alert page that blinks asks for the backlight as a client's blinking screen does.
    const OwnTurn* t = ShownOwn();
    const Backlight wish{.blink = t && t->blink};
    Lit(frame, BacklightLit(wish, {}, (clock_.MonotonicNs() - epochNs_) / kFrameNs));
    WaitChanged();  // the turn may have just come back, with an ignore to send
    return false;
  }
  Client* c = Find(shown_.client);
  const Client::Entry* e = c ? c->Find(shown_.screen) : nullptr;
  if (!e) return false;
  const Canvas canvas = MakeCanvas();
  // One frame number serves both the drawing and the backlight, so they keep step. A second after
  // the epoch it is 1000 / 125 = 8.
  const std::int64_t at = (clock_.MonotonicNs() - epochNs_) / kFrameNs;
  const auto lines = Draw(e->screen, canvas, at, pieces_);
  frame.count = std::min<int>(canvas.lines, 4);
  for (int i = 0; i < 4; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // Lines below the canvas are marked as not written and lose their pieces, so glyphs from a
    // taller display do not remain.
    frame.written[k] = i < frame.count;
    if (i < frame.count) {
      frame.text[k] = lines[k];
      frame.pieces[k] = pieces_[k];
    } else {
      frame.pieces[k].clear();
    }
  }
  Lit(frame, BacklightLit(e->screen.backlight, c->backlight, at));
  WaitChanged();
  return true;
}

// Turns the wish into a level: lit, dark or -1 for none. With a setting of 9 a blink goes between
// 9 and 0, and with a setting of 0 between 15 and 0.
void Server::Lit(DisplayFrame& frame, std::optional<bool> lit) {
  // Lit at the user's own level; a user who keeps it dark gets it full for the screen.
  const int level = settings_.backlight > 0 ? settings_.backlight : 15;
  Light(frame, lit ? (*lit ? level : 0) : -1);
}

void Server::Light(DisplayFrame& frame, int level) {
  // The frame is written only when the wish changes, so between changes the level already in it
  // stands.
  if (level == lightLevel_) return;
  // Back to no wish: the user's own level again.
  frame.backlight = level >= 0 ? level : settings_.backlight;
  lightLevel_ = level;
}

std::string Server::Showing() const {
  if (shown_.client == 0) return {};
  const Client* c = Find(shown_.client);
  // Gives the client's name and the screen's id, such as "clock/main"; the part before the slash
  // is empty until client_set has named the client.
  return (c ? c->name : std::string()) + "/" + shown_.screen;
}

// --- Sockets ---

std::string Server::Apply(TcpListener& listener, bool on, const std::string& address,
                          std::uint16_t port) {
  // Returns an empty string on success and the reason when listening fails.
  if (!on) {
    StopListening();
    return {};
  }
  // Applying the same settings again must not disturb anyone, as going on from here would close
  // every connected socket.
  if (listener_ == &listener && address == address_ && port == port_) return {};
  StopListening();
  // The old listening has stopped by now, so after a failure listener_ is null and the next Apply
  // tries again even with the same address.
  if (IoResult listening = listener.Listen(address, port); !listening.Ok())
    return std::move(listening.reason);
  listener_ = &listener;
  address_ = address;
  port_ = port;
  WaitChanged();
  return {};
}

// Does nothing when already stopped. The connections are closed while the listener is still set,
// and Rotate comes once their clients are gone, so it cannot choose one of their screens.
void Server::StopListening() {
  if (!listener_) return;
  const bool had = !clients_.empty();
  for (const auto& c : clients_)
    if (c->connection >= 0) listener_->Close(c->connection);
  // Clients without a socket do not depend on the listener and stay.
  std::erase_if(clients_, [](const auto& c) { return c->connection >= 0; });
  listener_->Stop();
  listener_ = nullptr;
  Rotate();
  if (had) Changed();
  WaitChanged();
}

void Server::Waits(std::vector<DescriptorWait>& out) const {
  if (!listener_) return;
  if (listener_->Descriptor() >= 0) out.push_back({listener_->Descriptor(), true, false});
  for (const auto& c : clients_) {
    // A backlogged client is not waited on for reading, or its unread bytes would wake the loop
    // again and again. It is waited on for writing until its answers have gone.
    const bool read = !Backlogged(*c), write = c->outStart < c->out.size();
    if (c->connection >= 0 && (read || write)) out.push_back({c->connection, read, write});
  }
}

// Needs a listener and a client with a socket. A finished client is flushed too, so the answers
// queued before its bye still go out.
void Server::Flush(Client& c) {
  while (c.outStart < c.out.size()) {
    const IoResult sent =
        listener_->Write(c.connection, c.out.data() + c.outStart, c.out.size() - c.outStart);
    if (sent.Lost()) {
      c.finished = true;
      break;
    }
    // The socket takes no more for now. The rest stays queued, and Waits asks for a wake when it
    // can be written.
    if (sent.bytes == 0) break;
    Sent(c.id, sent.bytes);
  }
}

void Server::Serve(Client& c) {
  // Answers go out before more is read, so a client that reads what it is sent can send any
  // number of commands in one burst; one that stops reading is no longer read, and is dropped
  // only when what it is sent unasked (its turns) passes the bound.
  Flush(c);
  RunLines(c);  // lines left from a wake that stopped at the bound
  // The lines already held are enough to fill half the bound, so reading more would only pile up
  // input.
  if (c.finished || Backlogged(c)) return Flush(c);
  std::array<char, 4096> buffer;
  std::size_t taken = 0;
  while (!c.finished && taken < limits_.readPerPump) {
    // Keeps the slice exact: with 10000 bytes allowed, the reads are at most 4096, 4096 and 1808.
    const std::size_t want = std::min(buffer.size(), limits_.readPerPump - taken);
    const IoResult read = listener_->Read(c.connection, buffer.data(), want);
    if (read.Blocked()) break;
    // A read of 0 bytes that did not block means the other end has closed. Nobody is left to take
    // the answers, so they are thrown away.
    if (read.Lost() || read.bytes == 0) {
      c.finished = true;
      c.out.clear();
      c.outStart = 0;
      return;
    }
    taken += read.bytes;
    c.lines.Feed(std::string_view(buffer.data(), read.bytes));
  }
  RunLines(c);
  Flush(c);
}

// One wake of the loop: drop the stale, serve a few, choose the screen, send, remove the finished
// and accept. Serving only marks clients as finished, so the count and the positions hold until
// the removal.
void Server::Pump() {
  if (!listener_) return;
  Expire();
  // A few clients a wake, in turn, each for one slice of its lines.
  const std::size_t count = clients_.size();
  const std::size_t serve = std::min(count, limits_.clientsPerPump);
  for (std::size_t k = 0; k < serve; ++k) {
    // Starts where the last wake stopped. With 5 clients and 2 a wake, it serves 0 and 1, then 2
    // and 3, then 4 and 0, so a busy client cannot keep the others waiting.
    Client& c = *clients_[(nextServed_ + k) % count];
    if (c.connection >= 0) Serve(c);
  }
  // Clients dropped below may leave this past the new end; the remainder taken on the next wake
  // brings it back in range.
  if (count > 0) nextServed_ = (nextServed_ + serve) % count;
  Rotate();
  // The turns' listen and ignore go out to everyone; the finished go.
  for (const auto& c : clients_)
    if (c->connection >= 0) Flush(*c);
  for (std::size_t i = clients_.size(); i-- > 0;)
    if (clients_[i]->connection >= 0 && clients_[i]->finished) Drop(i);
  // Newcomers last, so that the places of clients that just left are free for them.
  for (std::size_t accepted = 0; accepted < limits_.clientsPerPump; ++accepted) {
    // The number taken in one wake is bounded, so a rush of connections cannot hold up the
    // display; the others wait for the next one.
    const int connection = listener_->Accept();
    if (connection < 0) break;
    const int id = Connect();
    if (id < 0) {
      // Full: told once, as far as the socket takes it, and closed.
      const std::string full = Huh("Too many clients") + "\n";
      listener_->Write(connection, full.data(), full.size());
      // This socket was given to no client, so Drop would not close it.
      listener_->Close(connection);
      continue;
    }
    // Connect makes a client without a socket, and this line ties the accepted one to it. From
    // here on Serve, Flush and Waits include it.
    Find(id)->connection = connection;
  }
  WaitChanged();
}

void Server::WaitChanged() {
  // Tells the owner that what Waits returns may have changed, so that it asks again.
  waitChanged_();
}

}  // namespace pixelune::lcdproc
