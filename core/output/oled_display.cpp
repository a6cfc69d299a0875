#include "output/oled_display.h"

#include <algorithm>

#include "common/controllers.h"
#include "output/driver_inputs.h"

namespace pixelune {
namespace {

// Bytes a new run costs beyond its data: an SSD1306 window (command transfer of 7 and the
// data's control byte), an SH1106 page and column (4 and 1). A gap of fewer unchanged columns
// is cheaper sent again.
int RunCost(OledController c) {
  return c == OledController::kSsd1306 ? 8 : 5;
}

}  // namespace

OledDisplay::OledDisplay(I2cBus& i2c, Clock& clock, Prompts& prompts, const LcdSettings& settings,
                         const OledSetup& setup)
    : clock_(clock), settings_(settings), setup_(setup), link_(i2c, clock, prompts, [] {
        return std::vector<std::uint8_t>{oled::kControlCommands, oled::kNop};
      }) {}

std::vector<std::uint8_t> OledDisplay::SetupCommands(bool withDisplayOff) const {
  using namespace oled;
  const bool ssd = setup_.controller == OledController::kSsd1306;
  const int rows = OledHeight(setup_.height);
  std::vector<std::uint8_t> c;
  if (withDisplayOff) c.push_back(kDisplayOff);
  c.insert(c.end(), {kClockDivide, 0x80, kMultiplex, static_cast<std::uint8_t>(rows - 1),
                     kDisplayOffset, 0x00, kStartLine});
  if (ssd) {
    c.insert(c.end(), {kChargePump, kChargePumpOn, kAddressingMode, kHorizontal});
  } else {
    c.insert(c.end(), {kDcDc, kDcDcOn, static_cast<std::uint8_t>(kPumpVoltage | 2)});
  }
  // Upright is how the modules are sold: column 0 and COM0 at the far side of the chips.
  c.push_back(setup_.rotated ? kSegmentsUp : kSegmentsDown);
  c.push_back(setup_.rotated ? kComUp : kComDown);
  c.insert(c.end(), {kComPins, static_cast<std::uint8_t>(rows == 64 ? 0x12 : 0x02), kSetContrast,
                     OledContrastByte(contrast_ >= 0 ? contrast_ : settings_.contrast), kPrecharge,
                     static_cast<std::uint8_t>(ssd ? 0xF1 : 0x22), kVcomDeselect,
                     static_cast<std::uint8_t>(ssd ? 0x40 : 0x35), kFollowRam, kNormalColours});
  return c;
}

void OledDisplay::Commands(std::vector<std::uint8_t> commands) {
  commands.insert(commands.begin(), oled::kControlCommands);
  link_.Send(commands);
}

void OledDisplay::Initialise() {
  link_.TakeRestart();
  Commands(SetupCommands(true));
  lit_ = false;
  whole_ = true;
  setUp_ = true;
}

void OledDisplay::Open(OpenKind kind) {
  contrast_ = backlight_ = -1;
  link_.Connect(settings_.i2c_bus, settings_.i2c_adresse);
  if (kind == OpenKind::kStart) Initialise();
  whole_ = true;
}

void OledDisplay::Reset() {
  Initialise();
}

void OledDisplay::SetContrast(int level) {
  contrast_ = level;
  Commands({oled::kSetContrast, OledContrastByte(level)});
}

void OledDisplay::SetBacklight(int level) {
  backlight_ = level;
  lit_ = level != 0;
  Commands({lit_ ? oled::kDisplayOn : oled::kDisplayOff});
}

void OledDisplay::WriteRun(int page, int first, int last, const OledPixels& target) {
  const int column = first + OledFirstShown(setup_.controller);
  if (setup_.controller == OledController::kSsd1306) {
    Commands({oled::kColumnAddress, static_cast<std::uint8_t>(column),
              static_cast<std::uint8_t>(last), oled::kPageAddress, static_cast<std::uint8_t>(page),
              static_cast<std::uint8_t>(page)});
  } else {
    Commands({static_cast<std::uint8_t>(oled::kPageStart | page),
              static_cast<std::uint8_t>(oled::kColumnLow | (column & 0x0F)),
              static_cast<std::uint8_t>(oled::kColumnHigh | (column >> 4))});
  }
  std::vector<std::uint8_t> data{oled::kControlData};
  const auto from = target.begin() + page * kOledWidth;
  data.insert(data.end(), from + first, from + last + 1);
  link_.Send(data);
  std::copy(from + first, from + last + 1, shadow_.begin() + page * kOledWidth + first);
}

void OledDisplay::WriteAll(const OledPixels& target) {
  if (setup_.controller == OledController::kSsd1306) {
    // One window over the panel, one stream of data.
    const auto pages = static_cast<std::uint8_t>(Pages());
    Commands({oled::kColumnAddress, 0, kOledWidth - 1, oled::kPageAddress, 0,
              static_cast<std::uint8_t>(pages - 1)});
    std::vector<std::uint8_t> data{oled::kControlData};
    data.insert(data.end(), target.begin(), target.begin() + pages * kOledWidth);
    link_.Send(data);
    shadow_ = target;
  } else {
    for (int page = 0; page < Pages(); ++page) WriteRun(page, 0, kOledWidth - 1, target);
  }
  const int level = backlight_ >= 0 ? backlight_ : settings_.backlight;
  if (level != 0 && !lit_) {
    // After the memory: a panel set up again shows no leftover picture.
    Commands({oled::kDisplayOn});
    lit_ = true;
  }
}

void OledDisplay::WriteChanges(const OledPixels& target) {
  const int cost = RunCost(setup_.controller);
  for (int page = 0; page < Pages(); ++page) {
    const auto at = [&](int x) { return static_cast<std::size_t>(page * kOledWidth + x); };
    int x = 0;
    while (x < kOledWidth) {
      if (target[at(x)] == shadow_[at(x)]) {
        ++x;
        continue;
      }
      int last = x;
      for (int y = x + 1; y < kOledWidth && y - last <= cost; ++y)
        if (target[at(y)] != shadow_[at(y)]) last = y;
      WriteRun(page, x, last, target);
      x = last + 1;
    }
  }
}

void OledDisplay::WriteFrame(const DisplayFrame& frame) {
  if (link_.TakeRestart()) Initialise();
  if (frame.backlight >= 0) SetBacklight(frame.backlight);
  for (int i = 0; i < frame.count && i < 4; ++i)
    if (frame.written[static_cast<std::size_t>(i)])
      lines_[static_cast<std::size_t>(i)] = frame.text[static_cast<std::size_t>(i)];
  // The display's size, not the frame's count: the cells stay put whatever a frame covers.
  const OledLayout layout = OledLayoutFor(setup_.height, settings_.L, settings_.C);
  std::array<std::string_view, 4> views;
  for (int i = 0; i < 4; ++i)
    views[static_cast<std::size_t>(i)] = lines_[static_cast<std::size_t>(i)];
  const OledPixels target =
      OledRender(layout, std::span(views).first(static_cast<std::size_t>(layout.lines)));
  const std::int64_t now = clock_.MonotonicNs();
  if (whole_) {
    if (!setUp_) {
      // Set up again, without switching off: the height or rotation may have changed.
      Commands(SetupCommands(false));
      lit_ = false;
    }
    WriteAll(target);
    whole_ = false;
    setUp_ = false;
    refreshedNs_ = now;
    nextPage_ = 0;
    return;
  }
  WriteChanges(target);
  if (now - refreshedNs_ >= kFullRefreshNs) {
    // A panel that lost its power is off and unset: its set-up again, without switching off,
    // then one page whole and the display on.
    Commands(SetupCommands(false));
    WriteRun(nextPage_ % Pages(), 0, kOledWidth - 1, target);
    nextPage_ = (nextPage_ + 1) % Pages();
    if ((backlight_ >= 0 ? backlight_ : settings_.backlight) != 0) {
      Commands({oled::kDisplayOn});
      lit_ = true;
    }
    refreshedNs_ = now;
  }
}

void OledDisplay::ToShown(int /*line*/, std::span<char> text) const {
  for (char& c : text) c = static_cast<char>(OledShown(static_cast<std::uint8_t>(c)));
}

namespace {

// The OLED of the settings: its set-up is read again at every opening, when the type, port
// or size are applied.
struct SetupFromSettings {
  OledSetup setup;
};
class SettingsOled : private SetupFromSettings, public OledDisplay {
 public:
  explicit SettingsOled(const DriverInputs& p)
      : SetupFromSettings{OledSetupOf(p.settings)},
        OledDisplay(p.i2c, p.clock, p.prompts, p.settings, setup),
        settings_(p.settings) {}
  void Open(OpenKind kind) override {
    const OledSetup chosen = OledSetupOf(settings_);
    const bool changed = chosen.controller != setup.controller || chosen.height != setup.height ||
                         chosen.rotated != setup.rotated;
    setup = chosen;
    OledDisplay::Open(kind);
    // Another controller, height or mounting needs the panel's own set-up again.
    if (changed && kind != OpenKind::kStart) Reset();
  }

 private:
  const LcdSettings& settings_;
};

}  // namespace

std::unique_ptr<DisplayDriver> MakeOledDisplay(const DriverInputs& p) {
  return std::make_unique<SettingsOled>(p);
}

}  // namespace pixelune
