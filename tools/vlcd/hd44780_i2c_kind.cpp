// The HD44780 behind a PCF8574 backpack: Pixelune's I2C transfers come through a Unix socket
// that its i2c_bus setting names (--link makes that name). Only transfers to --address reach
// the module; the expander's bytes are read through the --wiring preset.
#include <cstdio>
#include <string>

#include "i2c_socket.h"
#include "i2c_socket_wire.h"
#include "output/hd44780_emulator.h"
#include "output/pcf8574.h"
#include "output/virtual_screen.h"
#include "socket_input.h"
#include "vlcd.h"

namespace pixelune::vlcd {
namespace {

class I2cScreen : public VirtualScreen {
 public:
  explicit I2cScreen(const Options& o)
      : columns_(o.columns),
        lines_(o.lines),
        address_(o.address),
        rom_(o.rom),
        expander_(module_, Pcf8574WiringAt(o.wiring), false) {}

  // The reader takes the raw bytes and the loop then drains its messages, since one call can bring
  // several.
  void Feed(std::span<const std::uint8_t> bytes) override {
    wire_.Feed({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    i2c_wire::Message m;
    while (wire_.Next(m)) {
      // Other message kinds are passed over and do not count as refused.
      if (m.kind != i2c_wire::kWrite) continue;
      if (m.address != address_) {
        // Counts bytes, not messages: a three-byte write to another address adds 3.
        refused_ += static_cast<int>(m.bytes.size());
        continue;
      }
      expander_.Feed(m.bytes);
    }
  }
  std::vector<std::string> Lines() const override { return module_.Screen(columns_, lines_, rom_); }
  std::vector<std::string> TerminalLines() const override {
    return ModuleTerminalLines(module_, columns_, lines_, rom_);
  }
  // The text is Windows-1252, like the screen lines, so \xE9 is a whole letter here; the caller
  // converts it with DisplayText. Cursor and address appear only while the display is on.
  std::string Status() const override {
    char buf[128];
    std::snprintf(
        buf, sizeof buf,
        "%s  r\xE9tro\xE9"
        "clairage %s",
        module_.DisplayOn() ? (module_.EightBit() ? "8 bits" : "4 bits") : "affichage \xE9teint",
        expander_.BacklightOn() ? "oui" : "non");
    std::string status = buf;
    if (module_.DisplayOn()) {
      std::snprintf(buf, sizeof buf, "  curseur %s  adresse 0x%02X",
                    module_.CursorOn() ? "oui" : "non", module_.AddressCounter());
      status += buf;
    }
    if (refused_ > 0) status += "  refus\xE9s " + std::to_string(refused_);
    if (const std::string cgram = module_.CgramStatus(); !cgram.empty())
      status += "  " + cgram + ModuleCellsStatus(module_, columns_, lines_);
    return status;
  }
  std::string Traffic() const override {
    return "instructions " + std::to_string(module_.InstructionsTaken()) + "  characters " +
           std::to_string(module_.CharactersTaken()) + "  refused " + std::to_string(refused_);
  }

 private:
  int columns_, lines_, address_;
  CharacterRom rom_;
  // Must stay declared before expander_, which is constructed from it: members are initialised in
  // the order of declaration, whatever the initialiser list says.
  Hd44780Emulator module_;
  Pcf8574Module expander_;
  i2c_wire::Reader wire_;
  int refused_ = 0;  // bytes sent to another address
};

std::unique_ptr<VirtualScreen> MakeI2cScreen(const Options& o) {
  return std::make_unique<I2cScreen>(o);
}

// The lambda adds the module address to the two arguments that OpenSocketInput supplies. It holds
// o by reference, so o must outlive any use of it.
std::unique_ptr<LiveInput> OpenI2cSocket(const Options& o, std::string& error) {
  return OpenSocketInput(
      "i2c",
      [&o](const std::string& path, std::string& why) {
        return I2cSocketServer::Listen(path, o.address, why);
      },
      error);
}

// Initialising this constant registers the type at program start, before main looks up --type, so
// no central list needs editing.
const bool registered = RegisterScreenKind({"hd44780-i2c", &MakeI2cScreen, &OpenI2cSocket});

}  // namespace
}  // namespace pixelune::vlcd
