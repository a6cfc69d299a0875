#pragma once
// What an HD44780 module draws for each byte: its character ROM (A00 Japanese, A02 European),
// the accented letters a ROM lacks drawn as user-defined glyphs, and the eight glyph slots
// shared by the pictures one screen shows: those letters and the cells of smooth bars.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pixelune {

// The value of jeu_caracteres.
enum class CharacterRom : std::int16_t { kAsIs = 0, kA00 = 1, kA02 = 2 };

inline CharacterRom CharacterRomOf(std::int16_t setting) {
  return setting == 1   ? CharacterRom::kA00
         : setting == 2 ? CharacterRom::kA02
                        : CharacterRom::kAsIs;
}

// The ROM code drawing this Windows-1252 character, or -1 when the ROM has no such glyph.
int RomCode(CharacterRom rom, std::uint8_t c);

// What a ROM code draws, in Windows-1252; 0x81 (no character there) when Windows-1252 cannot
// name it. Codes below 0x10 are the user-defined glyphs, read from cgram (8 rows of each).
std::uint8_t RomCharacter(CharacterRom rom, std::uint8_t code,
                          std::span<const std::uint8_t, 64> cgram);

inline constexpr std::uint8_t kNoCharacter = 0x81;

// A 5x8 letter for the user-defined characters; rows from the top, bit 4 leftmost.
struct Glyph {
  std::uint8_t letter;  // Windows-1252
  std::uint8_t base;    // shown instead when no slot is free
  std::array<std::uint8_t, 8> rows;
};

std::span<const Glyph> AccentGlyphs();
const Glyph* FindGlyph(std::uint8_t letter);
// The letter these rows draw, 0 for none.
std::uint8_t LetterOfGlyph(std::span<const std::uint8_t, 8> rows);

// The nearest character the ROM has for one it lacks and no slot holds: the base letter, a
// plain quote or dash, else '?'. Controls show as blanks.
std::uint8_t StandIn(CharacterRom rom, std::uint8_t c);
// The same stand-in for a display that has printable ASCII alone (0x20 to 0x7E).
std::uint8_t AsciiStandIn(std::uint8_t c);

// Eight rows of a user-defined character, from the top, bit 4 leftmost: a glyph is known by
// its picture, so every kind of piece (letter, bar cell) shares one slot table.
using GlyphRows = std::array<std::uint8_t, 8>;

// The pieces a frame may draw from the user-defined characters, one byte per cell beside
// the text (DisplayFrame::pieces). The text holds each piece's plain form, shown when the
// piece finds no slot. Icons take the codes after these.
enum GlyphPiece : std::uint8_t {
  kNoPiece = 0,      // the cell is text
  kBarColumns1 = 1,  // a bar cell with 1 to 5 pixel columns lit from the left
  kBarColumns5 = 5,
  // The cells of big digits (big_digits.h).
  kDigitFull = 6,
  kDigitUpper = 7,       // the upper half lit
  kDigitLower = 8,       // the lower half
  kDigitTop = 9,         // a bar along the top
  kDigitBottom = 10,     // a bar along the bottom
  kDigitTopBottom = 11,  // both
  kDigitDot = 12,        // a dot in the middle (a colon's half)
  kDigitDotLow = 13,     // a dot at the bottom
  // A vertical bar cell with 1 to 7 pixel rows lit from the bottom (8 is kDigitFull).
  kBarRows1 = 14,
  kBarRows7 = 20,
  // LCDproc's icons, in the order of IconNames().
  kFirstIcon = 21,
  kLastIcon = kFirstIcon + 21,
  kLastPiece = kLastIcon,
  // The second cell of an icon whose plain form takes two: blank while the icon before it
  // shows its glyph, else the plain form's second character.
  kIconTail = kLastPiece + 1,
  // A dark cell of a big digit whose plain form there is a line: blank beside the glyphs.
  kDigitBlank = kIconTail + 1,
};
// The piece's picture; all rows blank for kNoPiece or an unknown code.
GlyphRows PieceRows(std::uint8_t piece);

// An icon LCDd knows: its name and its plain form (one or two ASCII characters, as LCDd's
// text drivers draw it).
struct IconName {
  std::string_view name;
  std::string_view plain;
};
std::span<const IconName> IconNames();
// The icon's piece (kFirstIcon onwards) for its name in any case, kNoPiece for none.
std::uint8_t IconPiece(std::string_view name);

// What a user-defined character looks like in Windows-1252, for a text view of the module:
// the letter a glyph draws, '#' for a full bar cell or block, '|' for a part-filled bar,
// a line or dot for a big digit's other cells, an icon's first plain character; 0 for rows
// that are none of these.
std::uint8_t GlyphStandIn(std::span<const std::uint8_t, 8> rows);

// One picture a frame wants, and how many of its cells show it.
struct GlyphNeed {
  GlyphRows rows;
  int cells = 0;
};

// The module's eight user-defined characters, handed out frame by frame to the pictures the
// frame needs. When it needs more than eight, the ones shown in the most cells win, ties
// going to the first in reading order: a rule of the frame alone, so a steady screen never
// swaps between two choices. A winner keeps its slot while it stays on screen; a new one
// takes a slot never used, else the one whose picture left the screen longest ago.
class GlyphSlots {
 public:
  static constexpr int kCount = 8;

  // Gives slots to the needs of this screen (each picture once, in reading order of its first
  // cell); the ones that find none are left out.
  void Assign(std::span<const GlyphNeed> needs);
  // The slot holding this picture, -1 for none.
  int SlotOf(const GlyphRows& rows) const;
  // The slot's picture, null while it was never used.
  const GlyphRows* RowsIn(int slot) const {
    const Slot& s = slots_[static_cast<std::size_t>(slot)];
    return s.used ? &s.rows : nullptr;
  }
  // True when the slot's picture is not yet in the module's memory.
  bool Stale(int slot) const { return slots_[static_cast<std::size_t>(slot)].stale; }
  void MarkWritten(int slot) { slots_[static_cast<std::size_t>(slot)].stale = false; }
  // The module lost its memory (or was initialised): every slot is free again.
  void Forget();

 private:
  struct Slot {
    GlyphRows rows{};
    bool used = false;
    bool stale = false;
    std::uint64_t lastSeen = 0;
  };
  std::array<Slot, kCount> slots_{};
  std::uint64_t frame_ = 0;
  std::vector<std::size_t> order_;  // reused from frame to frame
};

// Translates a screen to ROM codes, frame by frame, with the glyph slots it needs.
class RomTranslator {
 public:
  // Lines in Windows-1252 (what the screen will hold, all of it, so that a picture still
  // shown on an unwritten line keeps its slot), and beside each its pieces (GlyphPiece per
  // cell; shorter or empty where the rest is text). Afterwards Codes(i) and Shown(i) hold
  // each line.
  void Translate(CharacterRom rom, std::span<const std::string> lines,
                 std::span<const std::string> pieces);
  const std::string& Codes(int line) const { return codes_[static_cast<std::size_t>(line)]; }
  // The line as the module shows it, in Windows-1252: stand-ins where a letter found no slot,
  // GlyphStandIn where a piece found one.
  const std::string& Shown(int line) const { return shown_[static_cast<std::size_t>(line)]; }
  GlyphSlots& Slots() { return slots_; }
  const GlyphSlots& Slots() const { return slots_; }

 private:
  // The picture a cell needs from a slot, null for one the ROM draws.
  const GlyphRows* CellNeed(CharacterRom rom, std::uint8_t c, std::uint8_t piece);

  GlyphSlots slots_;
  std::array<std::string, 4> codes_;
  std::array<std::string, 4> shown_;
  std::vector<GlyphNeed> needs_;
  std::array<GlyphRows, kLastPiece + 1> pieceRows_{};
};

}  // namespace pixelune
