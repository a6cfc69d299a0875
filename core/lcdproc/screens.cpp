#include "lcdproc/screens.h"

#include <algorithm>
#include <cctype>

#include "common/numbers.h"
#include "output/big_digits.h"
#include "output/hd44780_charset.h"

namespace pixelune::lcdproc {
namespace {

// A box whose right is below its left, or bottom below its top, contains no cell, and a Painter
// clipped to it draws nothing.
struct Box {
  int left, top, right, bottom;  // 0-based cells, inclusive
};

int WholeNumber(std::string_view text, int fallback) {
  return ParseWholeInt(text).value_or(fallback);
}

char Shown(char c) {
  // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed, and
  // accented characters would turn into blanks.
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F ? ' ' : c;
}

class Painter {
 public:
  Painter(std::vector<std::string>& lines, std::vector<std::string>& pieces, Box clip)
      : lines_(lines), pieces_(pieces), clip_(clip) {}

  // A piece (GlyphPiece) over its plain form c; kNoPiece for text alone.
  void Put(int column, int line, char c, std::uint8_t piece = kNoPiece) {
    if (column < clip_.left || column > clip_.right || line < clip_.top || line > clip_.bottom)
      return;
    const auto l = static_cast<std::size_t>(line), at = static_cast<std::size_t>(column);
    lines_[l][at] = Shown(c);
    pieces_[l][at] = static_cast<char>(piece);
  }
  void Text(int column, int line, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const int at = column + static_cast<int>(i);
      if (at > clip_.right) break;
      Put(at, line, text[i]);
    }
  }

 private:
  std::vector<std::string>& lines_;
  std::vector<std::string>& pieces_;
  Box clip_;
};

// The offset of a window sliding over `extra` positions, going and coming back and resting one
// step at each end, one step every `speed` frames (or `-speed` steps a frame).
int Swing(int extra, int speed, std::int64_t frame) {
  if (extra <= 0 || speed == 0) return 0;
  const std::int64_t steps = speed > 0 ? frame / speed : frame * -speed;
  const std::int64_t phase = steps % (2 * (static_cast<std::int64_t>(extra) + 1));
  return static_cast<int>(phase <= extra ? phase : 2 * extra + 1 - phase);
}

// The offset of a text running round, one step every `speed` frames.
int Round(int period, int speed, std::int64_t frame) {
  if (period <= 0 || speed == 0) return 0;
  const std::int64_t steps = speed > 0 ? frame / speed : frame * -speed;
  return static_cast<int>(steps % period);
}

void DrawBar(Painter& p, int column, int line, int pixels, int cellPixels, int dx, int dy,
             const Canvas& c) {
  if (pixels <= 0 || cellPixels <= 0) return;
  // A cell at least half lit reads as filled; a thinner rest as empty.
  const int whole = pixels / cellPixels;
  const int rest = pixels % cellPixels;
  const int cells = std::min(whole + (rest > 0 ? 1 : 0), 1024);
  for (int i = 0; i < cells; ++i) {
    const bool filled = i < whole || 2 * rest >= cellPixels;
    // The module's user characters show the bar to the pixel, five to a cell across and
    // eight up.
    std::uint8_t piece = kNoPiece;
    if (dx == 1 && cellPixels == 5)
      piece = static_cast<std::uint8_t>(i < whole ? kBarColumns5 : rest);
    else if (dy == -1 && cellPixels == 8)
      piece = static_cast<std::uint8_t>(i < whole ? kDigitFull : kBarRows1 + rest - 1);
    p.Put(column + i * dx, line + i * dy, filled ? c.fill : c.empty, piece);
  }
}

// An icon's glyph over its plain form; a second plain character is blank beside the glyph.
void DrawIcon(Painter& p, int x, int y, std::uint8_t piece) {
  if (piece == kNoPiece) return;
  const std::string_view plain = IconNames()[piece - kFirstIcon].plain;
  p.Put(x, y, plain[0], piece);
  if (plain.size() > 1) p.Put(x + 1, y, plain[1], kIconTail);
}

void DrawScroller(Painter& p, const Widget& w, std::int64_t frame) {
  const int left = w.left - 1, top = w.top - 1;
  const int width = w.right - w.left + 1;
  const int height = std::max(1, w.bottom - w.top + 1);
  if (width <= 0) return;
  const int length = static_cast<int>(std::min<std::size_t>(w.text.size(), 1 << 16));
  const std::string_view text(w.text.data(), static_cast<std::size_t>(length));
  switch (w.direction) {
    case 'h': {
      const int at = Swing(length - width, w.speed, frame);
      p.Text(left, top,
             text.substr(static_cast<std::size_t>(at),
                         static_cast<std::size_t>(std::min(width, length - at))));
      break;
    }
    case 'm': {
      if (length <= width) {
        p.Text(left, top, text);
        break;
      }
      // The text runs round with half the box blank between its end and its start.
      const int period = length + width / 2;
      const int at = Round(period, w.speed, frame);
      for (int i = 0; i < width; ++i) {
        const int k = (at + i) % period;
        p.Put(left + i, top, k < length ? text[static_cast<std::size_t>(k)] : ' ');
      }
      break;
    }
    case 'v': {
      const int rows = (length + width - 1) / width;
      const int first = Swing(rows - height, w.speed, frame);
      for (int r = 0; r < height && first + r < rows; ++r) {
        const auto from = static_cast<std::size_t>((first + r) * width);
        p.Text(left, top + r, text.substr(from, static_cast<std::size_t>(width)));
      }
      break;
    }
    default:
      break;
  }
}

void DrawTitle(Painter& p, const Widget& w, const Canvas& c, std::int64_t frame) {
  if (c.columns < 8) return;
  // "## Text ####...": the text between blocks. Wider than its room, it goes one way and back,
  // one step a frame, resting at each end for as many frames as the room is wide, plus one.
  const int room = c.columns - 6;
  const int length = static_cast<int>(std::min<std::size_t>(w.text.size(), 1 << 16));
  int at = 0;
  if (length > room) {
    // Three frames ahead of the scrollers, as LCDd draws it.
    const std::int64_t phase = (frame + 3) % (2 * static_cast<std::int64_t>(length));
    const auto there = static_cast<int>(phase < length ? phase : 2 * length - phase);
    at = std::clamp(there - room / 2, 0, length - room);
  }
  const std::string_view shown = std::string_view(w.text).substr(
      static_cast<std::size_t>(at), static_cast<std::size_t>(std::min(room, length - at)));
  p.Put(0, 0, '#');
  p.Put(1, 0, '#');
  p.Put(2, 0, ' ');
  p.Text(3, 0, shown);
  p.Put(3 + static_cast<int>(shown.size()), 0, ' ');
  for (int x = 4 + static_cast<int>(shown.size()); x < c.columns; ++x) p.Put(x, 0, '#');
}

void DrawWidget(Painter& p, const Widget& w, const Canvas& c, std::int64_t frame, int dx, int dy) {
  const int x = w.left - 1 + dx, y = w.top - 1 + dy;
  switch (w.type) {
    case WidgetType::kString:
      p.Text(x, y, w.text);
      break;
    case WidgetType::kTitle:
      DrawTitle(p, w, c, frame);
      break;
    case WidgetType::kHbar:
      DrawBar(p, x, y, w.length, c.cellWidth, 1, 0, c);
      break;
    case WidgetType::kVbar:
      DrawBar(p, x, y, w.length, c.cellHeight, 0, -1, c);
      break;
    case WidgetType::kIcon:
      DrawIcon(p, x, y, IconPiece(w.text));
      break;
    case WidgetType::kNum: {
      // As LCDd: from the top line, cut at the edges; a display of one line has none.
      if (w.length < 0 || w.length > 10) break;
      const BigDigit d =
          BigDigitOf(w.length == 10 ? ':' : static_cast<char>('0' + w.length), c.lines);
      for (std::size_t r = 0; r < d.text.size(); ++r)
        for (std::size_t i = 0; i < d.text[r].size(); ++i)
          p.Put(x + static_cast<int>(i), dy + static_cast<int>(r), d.text[r][i],
                static_cast<std::uint8_t>(d.pieces[r][i]));
      break;
    }
    case WidgetType::kScroller: {
      Widget moved = w;
      moved.left += dx;
      moved.right += dx;
      moved.top += dy;
      moved.bottom += dy;
      DrawScroller(p, moved, frame);
      break;
    }
    case WidgetType::kFrame:
      break;  // drawn with its content by DrawFrame
  }
}

void DrawFrame(std::vector<std::string>& lines, std::vector<std::string>& pieces, const Screen& s,
               const Widget& f, const Canvas& c, std::int64_t frame, Box clip, int depth) {
  Box inner{std::max(clip.left, f.left - 1), std::max(clip.top, f.top - 1),
            std::min(clip.right, f.right - 1), std::min(clip.bottom, f.bottom - 1)};
  if (inner.left > inner.right || inner.top > inner.bottom || depth > 8) return;
  // A frame taller than its box scrolls its content up through it a line at a time and starts
  // again from the top; a wider one is cut at the box's edge.
  const int shownHeight = f.bottom - f.top + 1;
  int shift = 0;
  if (f.direction == 'v' && f.height > shownHeight && f.speed != 0) {
    // Four frames ahead of the scrollers, as LCDd draws it.
    const std::int64_t steps = f.speed > 0 ? (frame + 4) / f.speed : (frame + 4) * -f.speed;
    shift = static_cast<int>(steps % (f.height - shownHeight + 1));
  }
  const int dx = f.left - 1;
  const int dy = f.top - 1 - shift;
  Painter p(lines, pieces, inner);
  for (const Widget& w : s.widgets) {
    if (w.frame != f.id) continue;
    if (w.type == WidgetType::kFrame) {
      Widget moved = w;
      moved.left += dx;
      moved.right += dx;
      moved.top += dy;
      moved.bottom += dy;
      DrawFrame(lines, pieces, s, moved, c, frame, inner, depth + 1);
    } else if (w.type != WidgetType::kTitle) {
      DrawWidget(p, w, c, frame, dx, dy);
    }
  }
}

}  // namespace

std::optional<Priority> ParsePriority(std::string_view text) {
  // Old clients give numbers: the smaller, the more urgent.
  const int number = WholeNumber(text, 0);
  if (number > 0) {
    return number <= 64   ? Priority::kForeground
           : number < 192 ? Priority::kInfo
                          : Priority::kBackground;
  }
  static constexpr std::pair<std::string_view, Priority> kNames[] = {
      {"hidden", Priority::kHidden}, {"background", Priority::kBackground},
      {"info", Priority::kInfo},     {"foreground", Priority::kForeground},
      {"alert", Priority::kAlert},   {"input", Priority::kInput},
  };
  for (const auto& [name, priority] : kNames)
    if (text == name) return priority;
  return std::nullopt;
}

std::optional<WidgetType> ParseWidgetType(std::string_view text) {
  static constexpr std::pair<std::string_view, WidgetType> kTypes[] = {
      {"string", WidgetType::kString}, {"title", WidgetType::kTitle},
      {"hbar", WidgetType::kHbar},     {"vbar", WidgetType::kVbar},
      {"icon", WidgetType::kIcon},     {"scroller", WidgetType::kScroller},
      {"frame", WidgetType::kFrame},   {"num", WidgetType::kNum},
  };
  for (const auto& [name, type] : kTypes)
    if (text == name) return type;
  return std::nullopt;
}

std::optional<std::string_view> IconText(std::string_view name) {
  const std::uint8_t piece = IconPiece(name);
  if (piece == kNoPiece) return std::nullopt;
  return IconNames()[piece - kFirstIcon].plain;
}

bool Backlight::Take(std::string_view word) {
  if (word == "on") {
    *this = {Base::kOn};
  } else if (word == "off") {
    *this = {Base::kOff};
  } else if (word == "toggle") {
    if (base != Base::kOpen) base = base == Base::kOn ? Base::kOff : Base::kOn;
  } else if (word == "blink") {
    blink = true;
  } else if (word == "flash") {
    flash = true;
  } else if (word == "open") {
    *this = {};
  } else {
    return false;
  }
  return true;
}

std::optional<bool> BacklightLit(const Backlight& screen, const Backlight& client,
                                 std::int64_t frame) {
  const Backlight& wish = !screen.Open() ? screen : client;
  if (wish.Open()) return std::nullopt;
  // A blink or flash without on or off goes round the lit state, so an alarm shows.
  const bool on = wish.base != Backlight::Base::kOff;
  // As LCDd: a flash darkens (or lights) one frame in eight, a blink two in sixteen.
  if (wish.flash) return on != ((frame & 7) == 7);
  if (wish.blink) return on != ((frame & 14) == 14);
  return on;
}

// Returns the first widget with this id. The pointer leads into the widgets vector and becomes
// invalid when that vector reallocates or the widget is erased.
Widget* Screen::Find(std::string_view widgetId) {
  for (Widget& w : widgets)
    if (w.id == widgetId) return &w;
  return nullptr;
}

const Widget* Screen::Find(std::string_view widgetId) const {
  // Dropping const is sound because the other overload only reads, and the result is handed out as
  // const again.
  return const_cast<Screen*>(this)->Find(widgetId);
}

std::vector<std::string> Draw(const Screen& screen, const Canvas& canvas, std::int64_t frame) {
  std::vector<std::string> pieces;
  return Draw(screen, canvas, frame, pieces);
}

std::vector<std::string> Draw(const Screen& screen, const Canvas& canvas, std::int64_t frame,
                              std::vector<std::string>& pieces) {
  const auto height = static_cast<std::size_t>(std::max(canvas.lines, 0));
  const auto width = static_cast<std::size_t>(std::max(canvas.columns, 0));
  std::vector<std::string> lines(height, std::string(width, ' '));
  pieces.assign(height, std::string(width, static_cast<char>(kNoPiece)));
  const Box all{0, 0, canvas.columns - 1, canvas.lines - 1};
  Painter p(lines, pieces, all);
  for (const Widget& w : screen.widgets) {
    if (!w.frame.empty()) continue;
    if (w.type == WidgetType::kFrame)
      DrawFrame(lines, pieces, screen, w, canvas, frame, all, 0);
    else
      DrawWidget(p, w, canvas, frame, 0, 0);
  }
  // The cursor blinks, two frames shown and two not.
  if (screen.cursor != Cursor::kOff && (frame & 2) != 0)
    p.Put(screen.cursorX - 1, screen.cursorY - 1, screen.cursor == Cursor::kBlock ? '#' : '_');
  // The heartbeat in the top right cell, a sign of life: the open heart two frames in eight.
  if (screen.heartbeat)
    DrawIcon(p, canvas.columns - 1, 0,
             IconPiece(((frame + 1) & 5) == 5 ? "HEART_OPEN" : "HEART_FILLED"));
  return lines;
}

}  // namespace pixelune::lcdproc
