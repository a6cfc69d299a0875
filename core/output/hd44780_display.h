#pragma once
// An HD44780 module over any register bus. It keeps a shadow of the module's display memory
// and writes only the cells that differ, one Set DDRAM Address per run of changed cells.
//
// Whole frames (each line: its address, cursor off, its characters) go out at start, after a
// re-initialisation, after the templates or the settings are applied. Every kFullRefreshNs the
// mode instructions and every known cell are sent again, with no Clear: a module power-cycled
// behind the PC's back is right again, and a healthy one shows no change.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "output/display_driver.h"
#include "output/hd44780.h"
#include "platform/clock.h"

namespace pixelune {

// Set DDRAM Address for a cell (0-based line and column). Lines 3 and 4 continue lines 1
// and 2 in memory, so their addresses are the same for 16 and 20 columns.
std::uint8_t Hd44780CellAddress(int line, int column);

class Hd44780Display : public DisplayDriver {
 public:
  Hd44780Display(Hd44780Bus& bus, Clock& clock) : bus_(bus), clock_(clock) {}

  void Open(OpenKind kind) override;
  void Close() override { bus_.Disconnect(); }
  void Reset() override;
  void WriteFrame(const DisplayFrame& frame) override;
  void SetContrast(int) override {}
  void SetBacklight(int level) override { bus_.SetBacklight(level); }
  // Below 0x20 lie the module's user-defined characters: they go out as they are.
  bool ControlsAsBlanks() const override { return false; }

 private:
  void Initialise();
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
};

}  // namespace pixelune
