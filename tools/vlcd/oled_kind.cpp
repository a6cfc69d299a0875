// A 128-pixel-wide OLED (SSD1306 or SH1106) on I2C: Pixelune's transfers come through a Unix
// socket as for the backpack; only those to --address (0x3C unless told) reach the controller.
// The text read back is the panel's picture through the font, as the panel is mounted: turned
// when the set-up turns it.
#include <cstdio>
#include <string>

#include "i2c_socket.h"
#include "i2c_socket_wire.h"
#include "output/oled.h"
#include "output/virtual_screen.h"
#include "socket_input.h"
#include "vlcd.h"

namespace pixelune::vlcd {
namespace {

class OledScreen : public VirtualScreen {
 public:
  OledScreen(const Options& o, OledController controller)
      : layout_(OledLayoutFor(o.height, o.lines, o.columns)),
        address_(o.address),
        module_(controller, o.height) {}

  void Feed(std::span<const std::uint8_t> bytes) override {
    wire_.Feed({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    i2c_wire::Message m;
    while (wire_.Next(m)) {
      if (m.kind != i2c_wire::kWrite) continue;
      if (m.address != address_) {
        refused_ += static_cast<int>(m.bytes.size());
        continue;
      }
      taken_ += static_cast<int>(m.bytes.size());
      module_.Feed({reinterpret_cast<const std::uint8_t*>(m.bytes.data()), m.bytes.size()});
    }
  }
  std::vector<std::string> Lines() const override {
    return module_.Text(layout_, module_.Rotated());
  }
  // Two pixel rows per character cell: upper half, lower half, both or none.
  std::vector<std::string> Picture() const override {
    const OledPixels px = module_.Shown(module_.Rotated());
    auto lit = [&](int x, int y) {
      return (px[static_cast<std::size_t>((y / 8) * kOledWidth + x)] >> (y % 8)) & 1;
    };
    std::vector<std::string> rows;
    for (int y = 0; y < module_.Height(); y += 2) {
      std::string row;
      for (int x = 0; x < kOledWidth; ++x) {
        const int top = lit(x, y), bottom = lit(x, y + 1);
        row += top && bottom ? "\xE2\x96\x88"
               : top         ? "\xE2\x96\x80"
               : bottom      ? "\xE2\x96\x84"
                             : " ";
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }
  std::string Status() const override {
    std::string status = module_.On() ? "allum\xE9" : "\xE9teint";
    status += "  contraste " + std::to_string(module_.Contrast());
    if (module_.Rotated()) status += "  tourn\xE9";
    if (refused_ > 0) status += "  refus\xE9s " + std::to_string(refused_);
    return status;
  }
  std::string Traffic() const override {
    return "bytes " + std::to_string(taken_) + "  refused " + std::to_string(refused_);
  }

 private:
  OledLayout layout_;
  int address_;
  OledModule module_;
  i2c_wire::Reader wire_;
  int taken_ = 0;
  int refused_ = 0;  // bytes sent to another address
};

std::unique_ptr<LiveInput> OpenOledSocket(const Options& o, std::string& error) {
  return OpenSocketInput(
      "i2c",
      [&o](const std::string& path, std::string& why) {
        return I2cSocketServer::Listen(path, o.address, why);
      },
      error);
}

const bool registered =
    RegisterScreenKind({"ssd1306",
                        [](const Options& o) -> std::unique_ptr<VirtualScreen> {
                          return std::make_unique<OledScreen>(o, OledController::kSsd1306);
                        },
                        &OpenOledSocket}) &&
    RegisterScreenKind({"sh1106",
                        [](const Options& o) -> std::unique_ptr<VirtualScreen> {
                          return std::make_unique<OledScreen>(o, OledController::kSh1106);
                        },
                        &OpenOledSocket});

}  // namespace
}  // namespace pixelune::vlcd
