#pragma once
// An HD44780 module over any register bus. It keeps a shadow of the module's display memory
// and writes only the cells that differ, one Set DDRAM Address per run of changed cells.
//
// Whole frames (each line: its address, cursor off, its characters) go out at start, after a
// re-initialisation, after the templates or the settings are applied. Every kFullRefreshNs the
// mode instructions, the loaded glyphs and every known cell are sent again, with no Clear: a
// module power-cycled behind the PC's back is right again, and a healthy one shows no change.
//
// With a character ROM chosen (jeu_caracteres), the text goes out as that ROM's codes and the
// letters it lacks as glyphs defined in the module's eight user-defined characters. The
// frame's pieces (smooth bar cells) take slots too, with any ROM; a glyph is written only
// when its slot's picture changes.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/lcd_settings.h"
#include "output/display_driver.h"
#include "output/hd44780.h"
#include "output/hd44780_charset.h"
#include "platform/clock.h"

namespace pixelune {

// Set DDRAM Address for a cell (0-based line and column). Lines 3 and 4 continue lines 1
// and 2 in memory, so their addresses are the same for 16 and 20 columns.
std::uint8_t Hd44780CellAddress(int line, int column);

class Hd44780Display : public DisplayDriver {
 public:
  // The character ROM is read from settings on every frame.
  Hd44780Display(Hd44780Bus& bus, Clock& clock, const LcdSettings& settings)
      : bus_(bus), clock_(clock), settings_(settings) {}

  void Open(OpenKind kind) override;
  void Close() override { bus_.Disconnect(); }
  void Reset() override;
  void WriteFrame(const DisplayFrame& frame) override;
  void SetContrast(int) override {}
  void SetBacklight(int level) override { bus_.SetBacklight(level); }
  // Below 0x20 lie the module's user-defined characters: they go out as they are.
  bool ControlsAsBlanks() const override { return false; }
  std::int64_t NextFrameDueNs(std::int64_t nowNs) const override {
    // A lost module is found, and a found one restored, only by writing to it.
    if (whole_ || bus_.WantsWrites()) return nowNs;
    return refreshedNs_ + kFullRefreshNs;
  }
  void ToShown(int line, std::span<char> text) const override;
  const GlyphRows* ShownPicture(int line, int column) const override;

 private:
  void Initialise();
  // The frame in ROM codes, with the glyphs it needs defined first.
  const DisplayFrame& Translate(const DisplayFrame& frame);
  void DefineGlyphs(bool all);
  void WriteWhole(const DisplayFrame& frame);
  void RewriteKnownCells(const DisplayFrame& frame);
  void WriteChanges(int line, std::string_view text);
  // The shadow learns what was written at the start of a line.
  void Remember(int line, std::string_view text);

  Hd44780Bus& bus_;
  Clock& clock_;
  bool whole_ = true;
  std::int64_t refreshedNs_ = 0;
  // What each line's DDRAM holds from its first cell on, as far as known.
  std::array<std::string, 4> shadow_;
  const LcdSettings& settings_;
  CharacterRom rom_ = CharacterRom::kAsIs;  // of the last frame
  RomTranslator translator_;
  // What each line shows as far as known, in Windows-1252, and the frame in ROM codes.
  std::array<std::string, 4> screen_;
  std::array<std::string, 4> pieces_;
  bool translated_ = false;  // the last frame went through translator_
  DisplayFrame codes_;
};

}  // namespace pixelune
