/*
 * Turns up to four line templates into what the display shows, one tick at a time. Applying or
 * restarting lines stores their text and marks the state undrawn; RefreshTick then runs the hook,
 * lets the expander rebuild the texts and hands each line to the writer as a bar, big digits, a
 * scrolled window or a cut text. Scroll positions live in the lines between ticks. Each tick also
 * records the settings it drew with, and NextChangeNs compares against that record to tell whether
 * another tick is due at once or can wait.
 */
#include "engine/display_lines.h"

#include <algorithm>

#include "common/numbers.h"
#include "engine/bargraph.h"
#include "output/big_digits.h"

namespace pixelune {
namespace {

// Caps the size at 32767, since the position and length fields are 16-bit and a plain cast could
// turn a huge text's length negative.
std::int16_t Len(const std::string& text) {
  return static_cast<std::int16_t>(std::min<std::size_t>(text.size(), INT16_MAX));
}

// The window of at most `count` characters from `start`; never padded.
std::string_view Window(std::string_view s, std::size_t start, std::size_t count) {
  // substr throws when start lies past the end, so such a window is returned empty here.
  if (start >= s.size()) return {};
  return s.substr(start, count);
}

}  // namespace

int BigDigitLines(int index, int lineCount) {
  // On four lines, index 0 takes 4, index 1 or 2 takes 2 and index 3 takes 0. On three lines,
  // index 0 takes 2 and leaves the third line free.
  if (index == 0 && lineCount >= 4) return 4;
  return index + 1 < lineCount ? 2 : 0;
}

std::int16_t ParseScrollMode(const std::string& text) {
  return ParseInt16(text).value_or(0);
}

void DisplayEngine::ResetLines() {
  drawn_ = false;
  // active is left at 0, so a tick before new lines are taken shows only the overlay. Lines beyond
  // the configured count stay that way.
  for (auto& line : lines_) line = DisplayLine{.text = {}, .pos = 0, .mode = 1, .live = 1};
  if (DisplayDriver* driver = writer_.Driver()) driver->Reset();
}

void DisplayEngine::ApplyLines(const LineTexts& templates, const LineTexts& modes) {
  ResetLines();
  TakeLines(templates, modes);
}

// The old lines are cleared first because TakeLines fills only the configured count; without it a
// line past that count would stay active.
void DisplayEngine::ShowLines(const LineTexts& templates, const LineTexts& modes) {
  drawn_ = false;
  for (auto& line : lines_) line = DisplayLine{.text = {}, .pos = 0, .mode = 1, .live = 1};
  TakeLines(templates, modes);
}

void DisplayEngine::TakeLines(const LineTexts& templates, const LineTexts& modes) {
  const int count = std::clamp<int>(settings_.L, 0, 4);
  for (int i = 0; i < count; ++i) {
    DisplayLine& line = lines_[i];
    line.bounceDir = 0;
    line.pos = 0;
    line.live = 1;
    line.active = 1;
    line.text = templates[i];
    line.mode = ParseScrollMode(modes[i]);
    // Measured on the raw template: tokens are still unexpanded here.
    line.length = Len(line.text);
    lineTemplates_[i] = templates[i];
  }
}

// The mode and the stored template stay as they were; only text, length and scroll state start
// over.
void DisplayEngine::RestartLine(int index, const std::string& text) {
  if (index < 0 || index > 3) return;
  drawn_ = false;
  DisplayLine& line = lines_[index];
  line.bounceDir = 0;
  line.pos = 0;
  line.live = 1;
  line.active = 1;
  line.text = text;
  line.length = Len(text);
}

void DisplayEngine::RefreshTick() {
  // The hook may apply other lines, which clears drawn_. It must run before Drawn(), or the new
  // lines would count as shown, and before the drawing, so that they appear in this same tick.
  if (beforeTick_) beforeTick_();
  if (std::none_of(lines_.begin(), lines_.end(), [](const auto& l) { return l.active != 0; })) {
    // Nothing of ours yet; another program's screen may still show.
    writer_.OverlayOnly(std::clamp<int>(settings_.L, 0, 4));
    Drawn();
    return;
  }
  Drawn();
  writer_.ClearPreview();
  const int count = std::clamp<int>(settings_.L, 0, 4);
  // Expansion comes before any drawing because the cut, scroll and bargraph choices rest on the
  // text and length of this tick.
  if (expander_) expander_->ExpandVariables(lines_, lineTemplates_, count);

  writer_.BeginFrame(count);
  for (int i = 0; i < count;) {
    DisplayLine& line = lines_[static_cast<std::size_t>(i)];
    // The height test also keeps the loop moving: DrawBigLine returns that height, and a 0 would
    // never advance i. A big-digit line on the last row falls through to DrawLine.
    if (line.mode == kBigDigits && BigDigitLines(i, count) > 0) {
      // The lines below a big number are its own: theirs are neither drawn nor moved.
      i += DrawBigLine(line, i, count);
      continue;
    }
    writer_.BeginLine(i);
    if (i > 0) writer_.AppendPreview("\r\n");
    DrawLine(line);
    ++i;
  }
  writer_.EndFrame();
}

void DisplayEngine::Drawn() {
  drawn_ = true;
  drawnC_ = settings_.C;
  drawnL_ = settings_.L;
  drawnFill_ = settings_.barFill;
  drawnEmpty_ = settings_.barEmpty;
}

std::int64_t DisplayEngine::NextChangeNs(std::int64_t nowNs) const {
  // settings_ is a reference to live settings, so a changed width, line count or bar string shows
  // up here as a difference and asks for a tick at once.
  if (!drawn_ || drawnC_ != settings_.C || drawnL_ != settings_.L ||
      drawnFill_ != settings_.barFill || drawnEmpty_ != settings_.barEmpty)
    return nowNs;
  std::int64_t next = kNeverNs;
  if (DisplayDriver* driver = writer_.Driver()) next = driver->NextFrameDueNs(nowNs);
  const int count = std::clamp<int>(settings_.L, 0, 4);
  const int c = settings_.C;
  // Stops as soon as the answer is no later than now, since no further line could bring it
  // forward.
  for (int i = 0; i < count && next > nowNs; ++i) {
    const DisplayLine& line = lines_[static_cast<std::size_t>(i)];
    const int covers = line.mode == kBigDigits ? BigDigitLines(i, count) : 0;
    // A bounce or a marquee moves on every tick; a line that fits, a cut one or a bargraph
    // changes with its values only.
    const bool moves = line.length > c && (line.mode == kBounce || line.mode == kMarqueeLeft ||
                                           line.mode == kMarqueeRight);
    if (moves) return nowNs;
    const std::string& lineTemplate = lineTemplates_[static_cast<std::size_t>(i)];
    if (expander_ && line.live == 1 && lineTemplate.find("%%") != std::string::npos)
      next = std::min(next, expander_->NextChangeNs(lineTemplate, nowNs));
    // The loop's own ++i adds the last step: a height of 2 skips one line, a height of 4 skips
    // three.
    if (covers > 0) i += covers - 1;  // the lines under a big number show nothing of theirs
  }
  return next;
}

std::int64_t NextGridTickNs(std::int64_t gridNs, std::int64_t periodNs, std::int64_t fromNs,
                            std::int64_t dueNs) {
  constexpr std::int64_t kLongestWaitNs = 3'600'000'000'000;
  if (periodNs <= 0) return std::max(fromNs, gridNs);
  // Capping dueNs first keeps kNeverNs out of the grid arithmetic below.
  const std::int64_t target = std::max(fromNs, std::min(dueNs, fromNs + kLongestWaitNs));
  // The grid point at or after target, whichever side of it gridNs lies.
  std::int64_t k = (target - gridNs) / periodNs;
  std::int64_t at = gridNs + k * periodNs;
  // Division truncates toward zero. With period 100 and target 250, a grid at 0 gives k = 2 and
  // 200, which is moved up to 300; a grid at 1000 gives k = -7 and 300, already past the target.
  if (at < target) at += periodNs;
  return at;
}

int DisplayEngine::DrawBigLine(DisplayLine& line, int index, int count) {
  const int height = BigDigitLines(index, count);
  DrawBigText(std::string_view(line.text).substr(0, static_cast<std::size_t>(line.length)), height,
              settings_.C, bigText_, bigPieces_);
  for (int r = 0; r < height; ++r) {
    writer_.BeginLine(index + r);
    if (index + r > 0) writer_.AppendPreview("\r\n");
    writer_.WriteLine(bigText_[static_cast<std::size_t>(r)],
                      bigPieces_[static_cast<std::size_t>(r)]);
  }
  // A line that is not live needs drawing once only. When no line is active any more, RefreshTick
  // turns to the overlay alone.
  if (line.live != 1) line.active = 0;
  return height;
}

void DisplayEngine::DrawLine(DisplayLine& line) {
  const int c = settings_.C;
  const int len = line.length;
  const int m = line.mode;
  const auto columns = static_cast<std::size_t>(std::max(c, 0));

  // A big-digit line without room below is cut as any line that does not scroll.
  if ((len > c || m == kBargraph) && m > 0 && m != kBigDigits) {
    switch (m) {
      case kBounce: {
        // A text that shrank since the last tick may leave pos past its last window.
        if (line.pos > len - c) {
          line.pos = 0;
          line.bounceDir = 0;
        }
        writer_.WriteLine(Window(line.text, static_cast<std::size_t>(line.pos), columns));
        // With 20 characters on 16 columns pos runs from 0 to 4. Turning round takes a tick of its
        // own without moving, so the window at 4, and the one at 0 on the way back, show for two
        // ticks.
        if (line.pos < len - c && line.bounceDir == 0)
          ++line.pos;
        else if (line.bounceDir == 0)
          line.bounceDir = 1;
        else if (line.pos > 0 && line.bounceDir == 1)
          --line.pos;
        else if (line.bounceDir == 1)
          line.bounceDir = 0;
        return;
      }
      case kMarqueeLeft:
      case kMarqueeRight: {
        // Text, five spaces, text again: a window running off the first copy continues into the
        // second. The length is used rather than the whole text, to match the offsets below.
        doubled_.assign(line.text, 0, static_cast<std::size_t>(len));
        doubled_.append(5, ' ');
        doubled_.append(line.text, 0, static_cast<std::size_t>(len));
        std::size_t start = static_cast<std::size_t>(std::max<int>(line.pos, 0));
        // Moving right walks the window backwards: pos 0 starts at the second copy, which shows
        // the beginning of the text, and each tick starts one character earlier.
        if (m == kMarqueeRight)
          start = line.pos >= len + 5 ? 0 : static_cast<std::size_t>(len + 5 - line.pos);
        writer_.WriteLine(Window(doubled_, start, columns));
        line.pos = static_cast<std::int16_t>((line.pos + 1) % (c + 12));
        return;
      }
      case kBargraph:
        if (len >= 1) {
          const std::string bar = RenderBargraph(line, settings_, regional_, barPieces_);
          writer_.WriteLine(Window(bar, 0, columns), barPieces_);
        }
        return;
      default:
        return;  // 5 and above: a line longer than the display is not written
    }
  }

  if (len > 0) {
    // The padding overwrites what a longer text left in the cells to the right; the window then
    // cuts it to the display's width.
    padded_.assign(line.text);
    padded_.append(21, ' ');
    writer_.WriteLine(Window(padded_, 0, columns));
  } else {
    writer_.WriteLine("                    ");
  }
  if (line.live != 1) line.active = 0;
}

}  // namespace pixelune
