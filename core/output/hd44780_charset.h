#pragma once
// What an HD44780 module draws for each byte: its character ROM (A00 Japanese, A02 European),
// the accented letters a ROM lacks drawn as user-defined glyphs, and the eight glyph slots
// shared by the letters one screen shows.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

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

// The module's eight user-defined characters, handed out frame by frame to the letters the
// ROM lacks. A letter keeps its slot while it stays on screen; a new letter takes a slot never
// used, else the one whose letter left the screen longest ago.
class GlyphSlots {
 public:
  static constexpr int kCount = 8;

  // Gives slots to the letters of this screen (in reading order, each once); the ones that
  // find none are left out.
  void Assign(std::string_view letters);
  // The slot holding this letter, -1 for none.
  int SlotOf(std::uint8_t letter) const;
  std::uint8_t LetterIn(int slot) const { return slots_[static_cast<std::size_t>(slot)].letter; }
  // True when the slot's letter is not yet in the module's memory.
  bool Stale(int slot) const { return slots_[static_cast<std::size_t>(slot)].stale; }
  void MarkWritten(int slot) { slots_[static_cast<std::size_t>(slot)].stale = false; }
  // The module lost its memory (or was initialised): every slot is free again.
  void Forget();

 private:
  struct Slot {
    std::uint8_t letter = 0;  // 0: never used
    bool stale = false;
    std::uint64_t lastSeen = 0;
  };
  std::array<Slot, kCount> slots_{};
  std::uint64_t frame_ = 0;
};

// Translates a screen to ROM codes, frame by frame, with the glyph slots it needs.
class RomTranslator {
 public:
  // Lines in Windows-1252 (what the screen will hold, all of it, so that a letter still shown
  // on an unwritten line keeps its slot). Afterwards Codes(i) and Shown(i) hold each line.
  void Translate(CharacterRom rom, std::span<const std::string> lines);
  const std::string& Codes(int line) const { return codes_[static_cast<std::size_t>(line)]; }
  // The line as the module shows it, in Windows-1252: stand-ins where a letter found no slot.
  const std::string& Shown(int line) const { return shown_[static_cast<std::size_t>(line)]; }
  GlyphSlots& Slots() { return slots_; }

 private:
  GlyphSlots slots_;
  std::array<std::string, 4> codes_;
  std::array<std::string, 4> shown_;
  std::string missing_;
};

}  // namespace pixelune
