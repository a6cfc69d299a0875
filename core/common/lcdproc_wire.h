#pragma once
// LCDproc's client protocol (protocol 0.3, as LCDd 0.5.9 speaks it), shared by the client
// driver that writes to LCDd and by the server that LCDproc clients write to.
//
// A command is one line ended by LF. Its arguments are split at blanks, tabs and CR; a
// "..." or {...} group is one argument; a backslash takes the next byte literally, except
// that \n, \r and \t stand for those controls. Answers are lines too: "connect ...",
// "success", "huh? <why>", and the unasked "listen <screen>" / "ignore <screen>".
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pixelune::lcdproc_wire {

inline constexpr std::uint16_t kDefaultPort = 13666;
// The longest line either end takes; a longer one is an error, not something to buffer.
inline constexpr std::size_t kMaxLine = 8192;
// LCDd refuses a command with more arguments than this.
inline constexpr std::size_t kMaxArguments = 39;
// The largest character display there is, with room to spare: a greeting beyond it is a
// hostile or broken server, whose lines would otherwise be allocated at its word.
inline constexpr int kMaxWidth = 256;
inline constexpr int kMaxHeight = 64;

inline constexpr std::string_view kSuccess = "success";
inline constexpr std::string_view kServerVersion = "0.5.9";
inline constexpr std::string_view kProtocolVersion = "0.3";

// One argument, quoted so that the other end reads back exactly these bytes. Every control
// byte (NUL, CR, LF, tab...) becomes a blank: it would end or split the command.
std::string Quote(std::string_view text);

// One command line, without its LF, split as LCDd splits it. Empty: the line holds no
// argument. nullopt: an open quote, a trailing backslash or too many arguments, which LCDd
// answers "huh? Could not parse command".
std::optional<std::vector<std::string>> SplitArguments(std::string_view line);

struct Geometry {
  int width = 0;
  int height = 0;
  int cellWidth = 5;
  int cellHeight = 8;
  bool operator==(const Geometry&) const = default;
};

// The answer to "hello", without its LF.
std::string ConnectAnswer(const Geometry& g);
// The display's size from a "connect" answer; nullopt when the line is not one, or its size
// is not positive.
std::optional<Geometry> ParseConnect(std::string_view line);

// "huh? <why>", without its LF.
std::string Huh(std::string_view why);

// A client's commands, each a whole line with its LF. Identifiers are the caller's own
// words (no blank, no quote); only text is quoted.
std::string Hello();
std::string ClientSetName(std::string_view name);
std::string ScreenAdd(std::string_view screen);
// The screen stays in front of LCDd's others, without the heartbeat in its corner.
std::string ScreenSetForeground(std::string_view screen, std::string_view name);
std::string WidgetAddString(std::string_view screen, std::string_view widget);
// x and y count from 1, as LCDd does.
std::string WidgetSetString(std::string_view screen, std::string_view widget, int x, int y,
                            std::string_view text);
// The pictures LCDd's drivers draw their own way: a bar across of `length` pixels from cell
// (x, y), and a big digit (0 to 9, 10 for a colon) from column x over the display's height.
std::string WidgetAddHbar(std::string_view screen, std::string_view widget);
std::string WidgetSetHbar(std::string_view screen, std::string_view widget, int x, int y,
                          int length);
std::string WidgetAddNum(std::string_view screen, std::string_view widget);
std::string WidgetSetNum(std::string_view screen, std::string_view widget, int x, int digit);
// A bar up of `length` pixels whose bottom cell is (x, y).
std::string WidgetAddVbar(std::string_view screen, std::string_view widget);
std::string WidgetSetVbar(std::string_view screen, std::string_view widget, int x, int y,
                          int length);
// One of LCDd's icons by its name ("HEART_FILLED") at cell (x, y).
std::string WidgetAddIcon(std::string_view screen, std::string_view widget);
std::string WidgetSetIcon(std::string_view screen, std::string_view widget, int x, int y,
                          std::string_view name);
std::string WidgetDel(std::string_view screen, std::string_view widget);
std::string Backlight(bool on);

// Cuts a byte stream into lines, holding at most kMaxLine bytes of an unfinished one. Once a
// line runs past that, the stream is spoiled: Overflowed() stays true and nothing more comes.
class LineSplitter {
 public:
  explicit LineSplitter(std::size_t maxLine = kMaxLine) : maxLine_(maxLine) {}

  void Feed(std::string_view bytes);
  // The next whole line, without its LF.
  std::optional<std::string> Next();
  bool Overflowed() const { return overflowed_; }
  void Clear();

 private:
  std::size_t maxLine_;
  std::string pending_;
  std::size_t start_ = 0;
  bool overflowed_ = false;
};

}  // namespace pixelune::lcdproc_wire
