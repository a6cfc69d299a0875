// The HD44780 on the parallel port: Pixelune's register writes come through a Unix socket that
// its port I/O layer finds as "parport-<base>" beside the executable (--link makes that name).
#include <cstdio>
#include <string>

#include "output/hd44780_emulator.h"
#include "output/virtual_screen.h"
#include "parport_socket.h"
#include "socket_input.h"
#include "vlcd.h"

namespace pixelune::vlcd {
namespace {

class Hd44780Screen : public VirtualScreen {
 public:
  Hd44780Screen(int columns, int lines, CharacterRom rom)
      : columns_(columns), lines_(lines), rom_(rom) {}
  void Feed(std::span<const std::uint8_t> bytes) override {
    // The decoder turns the log into writes on module_, whose state carries over from call to
    // call; the const methods below only read that state.
    decoder_.Feed(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  std::vector<std::string> Lines() const override { return module_.Screen(columns_, lines_, rom_); }
  std::vector<std::string> TerminalLines() const override {
    return ModuleTerminalLines(module_, columns_, lines_, rom_);
  }
  // A display that is off reports just that, without cursor, address or CGRAM. The text is
  // Windows-1252 and is converted by the caller.
  std::string Status() const override {
    if (!module_.DisplayOn()) return "affichage \xE9teint";
    char buf[64];
    std::snprintf(buf, sizeof buf, "curseur %s  clignotement %s  adresse 0x%02X",
                  module_.CursorOn() ? "oui" : "non", module_.BlinkOn() ? "oui" : "non",
                  module_.AddressCounter());
    const std::string cgram = module_.CgramStatus();
    // The user cells are listed only when there is a CGRAM status for them to follow.
    return cgram.empty()
               ? std::string(buf)
               : buf + std::string("  ") + cgram + ModuleCellsStatus(module_, columns_, lines_);
  }
  std::string Traffic() const override {
    return "instructions " + std::to_string(module_.InstructionsTaken()) + "  characters " +
           std::to_string(module_.CharactersTaken()) + "  glyph rows " +
           std::to_string(module_.GlyphRowsTaken());
  }

 private:
  int columns_, lines_;
  CharacterRom rom_;
  Hd44780Emulator module_;
  // Has to come after module_, since it is constructed from it.
  RegisterLogDecoder decoder_{module_};
};

std::unique_ptr<VirtualScreen> MakeHd44780Screen(const Options& o) {
  return std::make_unique<Hd44780Screen>(o.columns, o.lines, o.rom);
}

// No option is needed to listen here, so Listen is passed as it is, without the lambda the I2C
// kind uses to add an address.
std::unique_ptr<LiveInput> OpenSocket(const Options&, std::string& error) {
  return OpenSocketInput("parport", &ParportSocketServer::Listen, error);
}

// Runs during start-up; the name given here is what --type is matched against.
const bool registered = RegisterScreenKind({"hd44780", &MakeHd44780Screen, &OpenSocket});

}  // namespace
}  // namespace pixelune::vlcd
