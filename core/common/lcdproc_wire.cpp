/*
 * Writes and reads LCDproc command lines for both ends of a connection. Incoming bytes go to
 * LineSplitter::Feed, Next hands out one line without its LF, and SplitArguments turns that line
 * into words, which ParseConnect uses to find a display's size. In the other direction, the
 * builders return text ready to send, with free text passed through Quote so that SplitArguments
 * reads it as one argument. Only LineSplitter keeps state between calls.
 */
#include "common/lcdproc_wire.h"

#include "common/numbers.h"

namespace pixelune::lcdproc_wire {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// Failure becomes -1, which ParseConnect refuses along with every other size below 1.
int Number(std::string_view text) {
  return ParseWholeInt(text).value_or(-1);
}

}  // namespace

std::string Quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for control bytes
    // without this cast.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      out.push_back(' ');
      continue;
    }
    // Braces need no backslash, since SplitArguments takes them literally inside a "..." group.
    // For example, a"b goes out as "a\"b".
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

// Walks the line once, with inArgument telling an empty argument from none at all: "" gives one
// empty argument, while blanks alone give none. A group may open in the middle of a word, so ab"c
// d" is the single argument abc d.
std::optional<std::vector<std::string>> SplitArguments(std::string_view line) {
  std::vector<std::string> args;
  std::string current;
  bool inArgument = false;
  char quote = 0;  // the byte that opened the group we are in
  auto close = [&] {
    args.push_back(std::move(current));
    // A moved-from string has unspecified content, so it is cleared before the next argument uses
    // it.
    current.clear();
    inArgument = false;
  };
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\n' || c == '\0') break;  // both end the command, as in LCDd
    if (!inArgument) {
      if (IsBlank(c)) continue;
      inArgument = true;
    }
    if (c == '\\') {
      // A backslash needs a byte after it within the command, and LF or NUL already ends the
      // command.
      if (i + 1 >= line.size() || line[i + 1] == '\n' || line[i + 1] == '\0') return std::nullopt;
      const char next = line[++i];
      current.push_back(next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next);
    } else if (quote == 0 && (c == '"' || c == '{')) {
      // Inside one kind of group the other kind's marks are plain text, and braces do not nest:
      // the first unescaped } closes.
      quote = c;
    } else if ((quote == '"' && c == '"') || (quote == '{' && c == '}')) {
      quote = 0;
      // The closing mark ends the argument even with no blank after it, so "a"b gives a and b.
      close();
    } else if (quote == 0 && IsBlank(c)) {
      close();
    } else {
      current.push_back(c);
    }
    if (args.size() > kMaxArguments) return std::nullopt;
  }
  if (quote != 0) return std::nullopt;
  if (inArgument) close();
  // The last argument may be closed only after the loop, so the count is checked once more.
  if (args.size() > kMaxArguments) return std::nullopt;
  return args;
}

// Sizes go out as key and value pairs, the form ParseConnect looks for.
std::string ConnectAnswer(const Geometry& g) {
  return "connect LCDproc " + std::string(kServerVersion) + " protocol " +
         std::string(kProtocolVersion) + " lcd wid " + std::to_string(g.width) + " hgt " +
         std::to_string(g.height) + " cellwid " + std::to_string(g.cellWidth) + " cellhgt " +
         std::to_string(g.cellHeight);
}

std::optional<Geometry> ParseConnect(std::string_view line) {
  const auto args = SplitArguments(line);
  if (!args || args->empty() || (*args)[0] != "connect") return std::nullopt;
  // Width and height start invalid, so an answer that leaves one out is refused; a missing cell
  // size falls back to 5 by 8.
  Geometry g{-1, -1, 5, 8};
  // Words that are not a known key are stepped over one at a time, and a key at the very end has
  // no value to read.
  for (std::size_t i = 1; i + 1 < args->size(); ++i) {
    const std::string& key = (*args)[i];
    int* field = key == "wid"       ? &g.width
                 : key == "hgt"     ? &g.height
                 : key == "cellwid" ? &g.cellWidth
                 : key == "cellhgt" ? &g.cellHeight
                                    : nullptr;
    if (field) *field = Number((*args)[++i]);
  }
  if (g.width <= 0 || g.height <= 0 || g.cellWidth <= 0 || g.cellHeight <= 0) return std::nullopt;
  return g;
}

std::string Huh(std::string_view why) {
  return "huh? " + std::string(why);
}

void LineSplitter::Feed(std::string_view bytes) {
  if (overflowed_) return;
  // Everything held has been handed out, so the buffer can restart without moving any bytes.
  if (start_ > 0 && start_ == pending_.size()) {
    pending_.clear();
    start_ = 0;
  }
  pending_.append(bytes);
  // Only the unfinished tail is bounded; whole lines wait for Next().
  const std::size_t lastLf = pending_.rfind('\n');
  const std::size_t tailStart = lastLf == std::string::npos ? start_ : lastLf + 1;
  // A tail of exactly maxLine_ bytes still passes. Past that, Next() also withholds whole lines
  // already waiting.
  if (pending_.size() - tailStart > maxLine_) overflowed_ = true;
}

// Call it until it returns nullopt after each Feed. A blank line comes back as an empty string,
// which is not the same as nullopt.
std::optional<std::string> LineSplitter::Next() {
  if (overflowed_) return std::nullopt;
  const std::size_t lf = pending_.find('\n', start_);
  if (lf == std::string::npos) {
    if (start_ > 0) {
      // Used bytes are dropped once no whole line is left, so taking many lines costs one move,
      // not one per line.
      pending_.erase(0, start_);
      start_ = 0;
    }
    return std::nullopt;
  }
  // Feed measures only the tail after the last LF, so a long line arriving together with its LF is
  // caught here.
  if (lf - start_ > maxLine_) {
    overflowed_ = true;
    return std::nullopt;
  }
  std::string line = pending_.substr(start_, lf - start_);
  start_ = lf + 1;
  return line;
}

void LineSplitter::Clear() {
  pending_.clear();
  start_ = 0;
  // Input is accepted again after an overflow.
  overflowed_ = false;
}

std::string Hello() {
  return "hello\n";
}

std::string ClientSetName(std::string_view name) {
  return "client_set -name " + Quote(name) + "\n";
}

std::string ScreenAdd(std::string_view screen) {
  return "screen_add " + std::string(screen) + "\n";
}

std::string ScreenSetForeground(std::string_view screen, std::string_view name) {
  return "screen_set " + std::string(screen) + " -name " + Quote(name) +
         " -priority foreground -heartbeat off\n";
}

std::string WidgetAddString(std::string_view screen, std::string_view widget) {
  return "widget_add " + std::string(screen) + " " + std::string(widget) + " string\n";
}

// Quoting keeps an empty text as an argument of its own, so the count stays the same.
std::string WidgetSetString(std::string_view screen, std::string_view widget, int x, int y,
                            std::string_view text) {
  return "widget_set " + std::string(screen) + " " + std::string(widget) + " " + std::to_string(x) +
         " " + std::to_string(y) + " " + Quote(text) + "\n";
}

std::string WidgetAddHbar(std::string_view screen, std::string_view widget) {
  return "widget_add " + std::string(screen) + " " + std::string(widget) + " hbar\n";
}

std::string WidgetSetHbar(std::string_view screen, std::string_view widget, int x, int y,
                          int length) {
  return "widget_set " + std::string(screen) + " " + std::string(widget) + " " + std::to_string(x) +
         " " + std::to_string(y) + " " + std::to_string(length) + "\n";
}

std::string WidgetAddNum(std::string_view screen, std::string_view widget) {
  return "widget_add " + std::string(screen) + " " + std::string(widget) + " num\n";
}

// Takes no y: the column is followed directly by the digit.
std::string WidgetSetNum(std::string_view screen, std::string_view widget, int x, int digit) {
  return "widget_set " + std::string(screen) + " " + std::string(widget) + " " + std::to_string(x) +
         " " + std::to_string(digit) + "\n";
}

std::string WidgetAddVbar(std::string_view screen, std::string_view widget) {
  return "widget_add " + std::string(screen) + " " + std::string(widget) + " vbar\n";
}

// widget_set does not name the widget's type, which was given in widget_add, so both bars share
// one form.
std::string WidgetSetVbar(std::string_view screen, std::string_view widget, int x, int y,
                          int length) {
  return WidgetSetHbar(screen, widget, x, y, length);
}

std::string WidgetAddIcon(std::string_view screen, std::string_view widget) {
  return "widget_add " + std::string(screen) + " " + std::string(widget) + " icon\n";
}

std::string WidgetSetIcon(std::string_view screen, std::string_view widget, int x, int y,
                          std::string_view name) {
  return "widget_set " + std::string(screen) + " " + std::string(widget) + " " + std::to_string(x) +
         " " + std::to_string(y) + " " + std::string(name) + "\n";
}

std::string WidgetDel(std::string_view screen, std::string_view widget) {
  return "widget_del " + std::string(screen) + " " + std::string(widget) + "\n";
}

std::string Backlight(bool on) {
  return on ? "backlight on\n" : "backlight off\n";
}

}  // namespace pixelune::lcdproc_wire
