/*
 * Brings the module's display in line with each frame, using a shadow of its memory to decide what
 * to send. WriteFrame passes the frame through Translate, which settles the codes and loads new
 * glyphs, then takes one of three paths: whole lines, a timed rewrite of known cells, or changed
 * runs. Initialise empties the shadow and frees the glyph slots together, since a shadow that
 * outlived the module's memory would hide cells that need writing.
 */
#include "output/hd44780_display.h"

#include <algorithm>

#include "common/controllers.h"
#include "output/driver_inputs.h"

namespace pixelune {
namespace {

constexpr std::uint8_t kSetCgramAddress = 0x40;
constexpr std::uint8_t kSetDdramAddress = 0x80;
constexpr std::uint8_t kCursorOn = 0x0F;
constexpr std::uint8_t kCursorOff = 0x0C;
constexpr std::array<std::uint8_t, 4> kLineAddress = {0x00, 0x40, 0x14, 0x54};
// A line's memory before the next line's begins; nothing written reaches that far.
constexpr std::size_t kLineCells = 20;

}  // namespace

std::uint8_t Hd44780CellAddress(int line, int column) {
  const int base = kLineAddress[static_cast<std::size_t>(std::clamp(line, 0, 3))];
  return static_cast<std::uint8_t>(kSetDdramAddress | ((base + std::max(column, 0)) & 0x7F));
}

void Hd44780Display::Initialise() {
  bus_.Initialise();
  for (auto& line : shadow_) line.clear();
  for (auto& line : screen_) line.clear();
  for (auto& line : pieces_) line.clear();
  translator_.Slots().Forget();
  whole_ = true;
}

void Hd44780Display::Open(OpenKind kind) {
  bus_.Connect();
  if (kind == OpenKind::kStart) Initialise();
  whole_ = true;
  bus_.Flush();
}

void Hd44780Display::Reset() {
  Initialise();
  bus_.Instruction(kCursorOn);
  bus_.Flush();
}

// Cells beyond the text keep their known content: 16 characters over a 20-cell shadow replace the
// first 16 and leave the last four.
void Hd44780Display::Remember(int line, std::string_view text) {
  std::string& cells = shadow_[static_cast<std::size_t>(line)];
  const std::size_t n = std::min(text.size(), kLineCells);
  if (cells.size() < n) cells.resize(n);
  cells.replace(0, n, text.substr(0, n));
}

void Hd44780Display::WriteFrame(const DisplayFrame& in) {
  // Comes before Translate, because Initialise frees the slots: translating first would leave
  // codes that point at glyphs the module has lost.
  if (bus_.TakeRestart()) Initialise();
  const DisplayFrame& frame = Translate(in);
  const std::int64_t now = clock_.MonotonicNs();
  if (whole_) {
    WriteWhole(frame);
    whole_ = false;
    refreshedNs_ = now;
  } else if (now - refreshedNs_ >= kFullRefreshNs) {
    RewriteKnownCells(frame);
    refreshedNs_ = now;
  } else {
    for (int i = 0; i < frame.count; ++i)
      if (frame.written[i]) WriteChanges(i, frame.text[i]);
  }
  bus_.Flush();
}

const DisplayFrame& Hd44780Display::Translate(const DisplayFrame& frame) {
  rom_ = CharacterRomOf(settings_.jeu_caracteres);
  // A line the frame leaves alone still shows its pictures: they keep their slots.
  bool anyPiece = false;
  for (int i = 0; i < frame.count; ++i) {
    const auto n = static_cast<std::size_t>(i);
    if (frame.written[n]) {
      screen_[n] = frame.text[n];
      pieces_[n] = frame.pieces[n];
    }
    anyPiece = anyPiece || !pieces_[n].empty();
  }
  // Bytes as they are, with no pieces: the frame goes out untouched.
  translated_ = rom_ != CharacterRom::kAsIs || anyPiece;
  if (!translated_) return frame;
  const auto count = static_cast<std::size_t>(frame.count);
  translator_.Translate(rom_, std::span<const std::string>(screen_.data(), count),
                        std::span<const std::string>(pieces_.data(), count));
  // Glyphs precede the text that uses them. Loading them leaves the module addressing CGRAM, so a
  // writer must set a DDRAM address before it sends characters.
  DefineGlyphs(false);
  codes_.count = frame.count;
  codes_.written = frame.written;
  for (int i = 0; i < frame.count; ++i)
    if (frame.written[i]) codes_.text[static_cast<std::size_t>(i)] = translator_.Codes(i);
  return codes_;
}

void Hd44780Display::DefineGlyphs(bool all) {
  GlyphSlots& slots = translator_.Slots();
  int next = -1;  // the slot the module's address counter points at
  for (int s = 0; s < GlyphSlots::kCount; ++s) {
    const GlyphRows* rows = slots.RowsIn(s);
    if (!rows || !(all || slots.Stale(s))) continue;
    // Slot 3 gives 0x40 | 24 = 0x58. After eight rows the counter stands at the following slot, so
    // neighbouring slots share one address instruction.
    if (s != next) bus_.Instruction(static_cast<std::uint8_t>(kSetCgramAddress | (s << 3)));
    bus_.Characters(std::string_view(reinterpret_cast<const char*>(rows->data()), rows->size()));
    slots.MarkWritten(s);
    next = s + 1;
  }
}

void Hd44780Display::ToShown(int line, std::span<char> text) const {
  if (!translated_ || line < 0 || line >= 4) return;
  const std::string& shown = translator_.Shown(line);
  std::copy_n(shown.begin(), std::min(shown.size(), text.size()), text.begin());
}

const GlyphRows* Hd44780Display::ShownPicture(int line, int column) const {
  if (!translated_ || line < 0 || line >= 4 || column < 0) return nullptr;
  const std::string& codes = translator_.Codes(line);
  if (static_cast<std::size_t>(column) >= codes.size()) return nullptr;
  // Where char is signed, a code from 0x80 up would be negative without this cast and pass for a
  // slot number below.
  const auto code = static_cast<std::uint8_t>(codes[static_cast<std::size_t>(column)]);
  return code < GlyphSlots::kCount ? translator_.Slots().RowsIn(code) : nullptr;
}

void Hd44780Display::WriteWhole(const DisplayFrame& frame) {
  for (int i = 0; i < frame.count; ++i) {
    bus_.Instruction(Hd44780CellAddress(i, 0));
    if (!frame.written[i]) continue;
    bus_.Instruction(kCursorOff);
    bus_.Characters(frame.text[i]);
    Remember(i, frame.text[i]);
  }
}

void Hd44780Display::RewriteKnownCells(const DisplayFrame& frame) {
  // Modes come first, since a module that lost power could misread what follows.
  bus_.RestoreModes();
  DefineGlyphs(true);
  for (int i = 0; i < frame.count; ++i) {
    if (frame.written[i]) Remember(i, frame.text[i]);
    const std::string& cells = shadow_[static_cast<std::size_t>(i)];
    if (cells.empty()) continue;
    bus_.Instruction(Hd44780CellAddress(i, 0));
    bus_.Characters(cells);
  }
}

// Sends runs of changed cells; a cell beyond the shadow is unknown and counts as changed. With
// "ABCDE" known and "AXCYE" wanted, the run starts at column 1, takes in the unchanged C because Y
// follows, and goes out as "XCY" after one address.
void Hd44780Display::WriteChanges(int line, std::string_view text) {
  const std::string& cells = shadow_[static_cast<std::size_t>(line)];
  const std::size_t n = std::min(text.size(), kLineCells);
  auto differs = [&](std::size_t j) { return j >= cells.size() || cells[j] != text[j]; };
  std::size_t j = 0;
  while (j < n) {
    if (!differs(j)) {
      ++j;
      continue;
    }
    std::size_t end = j + 1;
    // One unchanged cell between two changes costs a character instead of an address: the
    // same count of writes, and one run is simpler on the module.
    while (end < n && (differs(end) || (end + 1 < n && differs(end + 1)))) ++end;
    bus_.Instruction(Hd44780CellAddress(line, static_cast<int>(j)));
    bus_.Characters(text.substr(j, end - j));
    j = end;
  }
  // The shadow is updated last: the loop compares against it, and an earlier update would hide the
  // changes.
  Remember(line, text);
}

// The display keeps references to the bus, clock and settings, so these must outlive it.
std::unique_ptr<DisplayDriver> MakeParallelHd44780Display(const DriverInputs& p) {
  return std::make_unique<Hd44780Display>(p.parallel, p.clock, p.settings);
}

std::unique_ptr<DisplayDriver> MakeI2cHd44780Display(const DriverInputs& p) {
  return std::make_unique<Hd44780Display>(p.i2cModule, p.clock, p.settings);
}

}  // namespace pixelune
