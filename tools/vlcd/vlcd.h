#pragma once
// pixelune-vlcd: a virtual character LCD in the terminal. Each display type lives in its own
// file and registers a ScreenKind; main() only parses options, runs the live loop or the
// replay, and draws. A new type needs a new file, not a new main.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "output/hd44780_charset.h"
#include "output/hd44780_emulator.h"
#include "output/virtual_screen.h"

namespace pixelune::vlcd {

struct Options {
  std::string type;
  int columns = 0;
  int lines = 0;
  std::string link;    // --link: a symlink made to the live input's device
  std::string replay;  // --replay: a captured byte file to decode instead
  bool status = false;
  // --timestamps: the live view printed plain, each state after its time and the bytes
  // that made it, for a bench to time what the display showed.
  bool timestamps = false;
  // hd44780-i2c: the expander's wiring preset and the address it answers at.
  int wiring = 0;
  int address = 0x27;
  // ssd1306 and sh1106: the panel's height in pixels.
  int height = 64;
  // --rom, for the HD44780 types: the character ROM the module draws with.
  CharacterRom rom = CharacterRom::kAsIs;
};

// The HD44780 types, whatever their bus, take --rom.
inline bool IsHd44780Kind(const std::string& type) {
  return type.rfind("hd44780", 0) == 0;
}

// The types reached over the virtual I2C bus, which take --address.
inline bool IsI2cKind(const std::string& type) {
  return type == "hd44780-i2c" || type == "ssd1306" || type == "sh1106";
}
inline bool IsOledKind(const std::string& type) {
  return type == "ssd1306" || type == "sh1106";
}

// Where the bytes of a running Pixelune come in.
class LiveInput {
 public:
  virtual ~LiveInput() = default;
  // Readable when bytes wait.
  virtual int Fd() const = 0;
  // The path Pixelune opens; --link points at it.
  virtual std::string DevicePath() const = 0;
  // Appends what is waiting; false when the input has ended for good.
  virtual bool Read(std::vector<std::uint8_t>& out) = 0;
};

struct ScreenKind {
  std::string name;
  std::unique_ptr<VirtualScreen> (*makeScreen)(const Options&);
  // Null, with the reason in `error`, when it cannot be opened.
  std::unique_ptr<LiveInput> (*openLive)(const Options&, std::string& error);
};

// Called from a static initialiser in each type's file.
bool RegisterScreenKind(ScreenKind kind);
const std::vector<ScreenKind>& ScreenKinds();

// A pseudo-terminal that stands in for a serial port.
std::unique_ptr<LiveInput> OpenPseudoTerminal(std::string& error);

// One display line for a UTF-8 terminal: exactly one character per byte, control codes as
// their visible symbols so nothing written to the display can drive the terminal.
std::string DisplayText(const std::string& cp1252);

// An HD44780's lines for a terminal: its user-defined characters as the letter they draw or
// the block most like them, the rest as DisplayText.
std::vector<std::string> ModuleTerminalLines(const Hd44780Emulator& module, int columns, int lines,
                                             CharacterRom rom);
// Its status beside the slots: which cells show them (UserCellsStatus).
std::string ModuleCellsStatus(const Hd44780Emulator& module, int columns, int lines);

}  // namespace pixelune::vlcd
