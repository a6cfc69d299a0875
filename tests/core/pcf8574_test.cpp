// The HD44780 on a PCF8574 backpack: the expander bytes for both wirings and polarities, the
// 4-bit initialisation and its waits, one transfer per driver call, a module that stops and
// comes back, and "Chercher".
#include "output/pcf8574.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fakes.h"
#include "helpers/display_frame.h"
#include "output/hd44780_display.h"
#include "output/hd44780_emulator.h"
#include "output/pcf8574_bus.h"

namespace pixelune {
namespace {

using testkit::FakeClock;
using testkit::FakeI2cBus;
using testkit::FakePrompts;
using testkit::Frame;

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

struct Rig {
  explicit Rig(LcdSettings s = {.TypeLCD = kHd44780I2c, .C = 20, .L = 4, .backlight = 10})
      : settings(std::move(s)) {}
  LcdSettings settings;
  FakeI2cBus i2c;
  FakeClock clock;
  FakePrompts prompts;
  Pcf8574Bus bus{i2c, settings, clock, prompts};
  Hd44780Display display{bus, clock, settings};

  // The module behind the expander, fed everything sent so far.
  std::vector<std::string> Screen(int wiring = 0, bool inverted = false, bool* lit = nullptr) {
    Hd44780Emulator module;
    Pcf8574Module expander(module, Pcf8574WiringAt(wiring), inverted);
    expander.Feed(i2c.Bytes());
    if (lit) *lit = expander.BacklightOn();
    return module.Screen(settings.C, settings.L);
  }
};

TEST(Pcf8574Bus, ExpanderBytesForEachWiringAndPolarity) {
  // Set DDRAM address 0x80, then "A" (0x41): each nibble is the lines, the same with E, the
  // lines again; the backlight bit as the wiring and the polarity want it lit.
  struct Case {
    int wiring;
    bool inverted;
    std::string expected;
  };
  const Case cases[] = {
      {0, false,
       Bytes({0x88, 0x8C, 0x88, 0x08, 0x0C, 0x08,     // 0x80: P3 high lights
              0x49, 0x4D, 0x49, 0x19, 0x1D, 0x19})},  // 'A' with RS on P0
      {0, true,
       Bytes({0x80, 0x84, 0x80, 0x00, 0x04, 0x00,  //
              0x41, 0x45, 0x41, 0x11, 0x15, 0x11})},
      {1, false,
       Bytes({0x08, 0x48, 0x08, 0x00, 0x40, 0x00,     // P7 low lights, E on P6
              0x14, 0x54, 0x14, 0x11, 0x51, 0x11})},  // RS on P4, D4-D7 on P0-P3
      {1, true,
       Bytes({0x88, 0xC8, 0x88, 0x80, 0xC0, 0x80,  //
              0x94, 0xD4, 0x94, 0x91, 0xD1, 0x91})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "wiring " << c.wiring << " inverted " << c.inverted);
    Rig rig;
    rig.settings.i2c_cablage = static_cast<std::int16_t>(c.wiring);
    rig.settings.i2c_retro_inverse = c.inverted ? 1 : 0;
    rig.bus.Connect();
    rig.i2c.transfers.clear();
    rig.bus.Instruction(0x80);
    rig.bus.Characters("A");
    rig.bus.Flush();
    ASSERT_EQ(rig.i2c.transfers.size(), 1u);
    EXPECT_EQ(rig.i2c.Bytes(), c.expected);

    // What the module side makes of the bytes: the backlight lit, whatever the wiring.
    Hd44780Emulator module;
    Pcf8574Module expander(module, Pcf8574WiringAt(c.wiring), c.inverted);
    expander.Feed(c.expected);
    EXPECT_TRUE(expander.BacklightOn());
  }
}

TEST(Pcf8574Bus, InitialisesIn4BitModeWithTheDatasheetWaits) {
  Rig rig;
  rig.display.Open(DisplayDriver::OpenKind::kStart);
  // The first transfer is the expander at rest (the answer check), then the wake-up.
  ASSERT_GE(rig.i2c.transfers.size(), 4u);
  EXPECT_EQ(rig.i2c.transfers[0].size(), 1u);
  const std::vector<std::int64_t>& p = rig.clock.pauses;
  ASSERT_EQ(p.size(), 4u);
  EXPECT_GE(p[0], 15'000'000);  // power-on
  EXPECT_GE(p[1], 4'100'000);   // after the first 0x3
  EXPECT_GE(p[2], 100'000);     // after the second
  EXPECT_GE(p[3], 1'520'000);   // after Clear
  // The first two 0x3 go alone, each before its wait.
  EXPECT_EQ(rig.i2c.transfers[1].size(), 3u);
  EXPECT_EQ(rig.i2c.transfers[2].size(), 3u);

  Hd44780Emulator module;
  Pcf8574Module expander(module, Pcf8574WiringAt(0), false);
  expander.Feed(rig.i2c.Bytes());
  EXPECT_FALSE(module.EightBit());
  EXPECT_TRUE(module.TwoLines());
  EXPECT_TRUE(module.DisplayOn());
  EXPECT_TRUE(module.Increment());
  EXPECT_EQ(module.AddressCounter(), 0);
}

TEST(Pcf8574Bus, FramesShowOnBothWiringsAndGoOutInOneTransfer) {
  struct Case {
    int columns, lines, wiring;
  };
  for (const Case c : {Case{16, 2, 0}, Case{20, 4, 0}, Case{16, 2, 1}, Case{20, 4, 1}}) {
    SCOPED_TRACE(::testing::Message() << c.columns << "x" << c.lines << " wiring " << c.wiring);
    Rig rig({.TypeLCD = kHd44780I2c,
             .C = static_cast<std::int16_t>(c.columns),
             .L = static_cast<std::int16_t>(c.lines),
             .backlight = 3,
             .i2c_cablage = static_cast<std::int16_t>(c.wiring)});
    rig.display.Open(DisplayDriver::OpenKind::kStart);
    const std::size_t before = rig.i2c.transfers.size();
    const std::size_t pausesBefore = rig.clock.pauses.size();
    std::vector<std::string> text = {"Ligne un", "Deux \xE9t\xE9", "Trois", "12345678901234567890"};
    text.resize(static_cast<std::size_t>(c.lines));
    rig.display.WriteFrame(Frame(text));
    EXPECT_EQ(rig.i2c.transfers.size(), before + 1);
    EXPECT_EQ(rig.clock.pauses.size(), pausesBefore);  // no sleep for characters

    bool lit = false;
    const auto screen = rig.Screen(c.wiring, false, &lit);
    EXPECT_TRUE(lit);
    for (int i = 0; i < c.lines; ++i) {
      std::string want = text[static_cast<std::size_t>(i)].substr(0, c.columns);
      want.resize(static_cast<std::size_t>(c.columns), ' ');
      EXPECT_EQ(screen[static_cast<std::size_t>(i)], want);
    }
  }
}

TEST(Pcf8574Bus, BacklightSliderZeroIsOffAnythingElseOn) {
  for (const bool inverted : {false, true}) {
    Rig rig;
    rig.settings.i2c_cablage = 1;
    rig.settings.i2c_retro_inverse = inverted ? 1 : 0;
    rig.display.Open(DisplayDriver::OpenKind::kStart);
    bool lit = true;
    rig.display.SetBacklight(0);
    rig.Screen(1, inverted, &lit);
    EXPECT_FALSE(lit);
    rig.display.SetBacklight(1);
    rig.Screen(1, inverted, &lit);
    EXPECT_TRUE(lit);
    // Later writes keep it as set.
    rig.display.SetBacklight(0);
    rig.display.WriteFrame(Frame({"x", "y"}));
    rig.Screen(1, inverted, &lit);
    EXPECT_FALSE(lit);
  }
}

TEST(Pcf8574Bus, LostModuleIsToldOnceAndComesBackInitialised) {
  Rig rig;
  rig.display.Open(DisplayDriver::OpenKind::kStart);
  rig.display.WriteFrame(Frame({"Avant", "", "", ""}));
  ASSERT_TRUE(rig.prompts.messages.empty());

  rig.i2c.writeError = "p\xE9riph\xE9rique absent";
  rig.display.WriteFrame(Frame({"Pendant", "", "", ""}));
  ASSERT_EQ(rig.prompts.messages.size(), 1u);
  EXPECT_EQ(rig.prompts.messages[0].title, "Bus I2C");
  EXPECT_EQ(rig.prompts.messages[0].text,
            "Le module I2C 0x27 ne r\xE9pond pas sur /dev/i2c-1 : p\xE9riph\xE9rique absent.\n\r"
            "L'afficheur reprendra de lui-m\xEAme d\xE8s qu'il r\xE9pondra.");
  EXPECT_EQ(rig.bus.State(), Pcf8574Bus::Link::kLost);
  // Frames while it is away: no message more, and at most one try a second.
  const std::size_t opens = rig.i2c.opens.size();
  for (int i = 0; i < 20; ++i) {
    rig.clock.now += 100'000'000;
    rig.display.WriteFrame(Frame({"Pendant", "", "", ""}));
  }
  EXPECT_EQ(rig.prompts.messages.size(), 1u);
  EXPECT_LE(rig.i2c.opens.size() - opens, 2u);

  // Back: initialised again before the frame, without a word.
  rig.i2c.writeError.clear();
  rig.i2c.transfers.clear();
  rig.clock.now += Pcf8574Bus::kRetryNs;
  rig.display.WriteFrame(Frame({"Apr\xE8s", "", "", ""}));
  EXPECT_EQ(rig.bus.State(), Pcf8574Bus::Link::kOpen);
  EXPECT_EQ(rig.prompts.messages.size(), 1u);
  EXPECT_EQ(rig.Screen()[0], std::string("Apr\xE8s") + std::string(15, ' '));

  // A second loss is a second message.
  rig.i2c.writeError = "p\xE9riph\xE9rique absent";
  rig.display.WriteFrame(Frame({"Encore", "", "", ""}));
  EXPECT_EQ(rig.prompts.messages.size(), 2u);
}

TEST(Pcf8574Bus, BusThatCannotBeOpenedIsToldAndNotRetriedUntilApplied) {
  Rig rig;
  rig.i2c.openError =
      "permission refus\xE9"
      "e ; le port est ouvert aux membres du groupe i2c";
  rig.display.Open(DisplayDriver::OpenKind::kStart);
  ASSERT_EQ(rig.prompts.messages.size(), 1u);
  EXPECT_EQ(rig.prompts.messages[0].text.rfind("Impossible d'ouvrir le bus I2C /dev/i2c-1 : "
                                               "permission refus\xE9"
                                               "e ; le port est ouvert "
                                               "aux membres du groupe i2c.\n\r",
                                               0),
            0u);
  rig.clock.now += 5 * Pcf8574Bus::kRetryNs;
  rig.display.WriteFrame(Frame({"x", "", "", ""}));
  EXPECT_EQ(rig.i2c.opens.size(), 1u);
  // Applying the settings tries again, and says so again.
  rig.display.Open(DisplayDriver::OpenKind::kSettings);
  EXPECT_EQ(rig.i2c.opens.size(), 2u);
  EXPECT_EQ(rig.prompts.messages.size(), 2u);
}

TEST(Pcf8574Bus, AnotherBusOrAddressIsOpenedWhenApplied) {
  Rig rig;
  rig.display.Open(DisplayDriver::OpenKind::kStart);
  rig.display.Open(DisplayDriver::OpenKind::kSettings);
  EXPECT_EQ(rig.i2c.opens.size(), 1u);  // the same: kept
  rig.settings.i2c_adresse = 0x3F;
  rig.display.Open(DisplayDriver::OpenKind::kSettings);
  ASSERT_EQ(rig.i2c.opens.size(), 2u);
  EXPECT_EQ(rig.i2c.opens[1], (std::pair<std::string, int>{"/dev/i2c-1", 0x3F}));
  // A module first reached there is set up before the next frame.
  rig.i2c.transfers.clear();
  rig.display.WriteFrame(Frame({"Ici", "", "", ""}));
  EXPECT_EQ(rig.Screen()[0], "Ici" + std::string(17, ' '));
}

TEST(Pcf8574Bus, SearchSaysWhatAnswers) {
  struct Case {
    std::vector<int> present;
    std::string probeError;
    std::vector<int> found;
    PromptIcon icon;
    std::string text;
  };
  const Case cases[] = {
      {{0x27},
       "",
       {0x27},
       PromptIcon::Information,
       "Sur /dev/i2c-1, un module r\xE9pond \xE0 l'adresse 0x27."},
      {{0x3F, 0x20, 0x50},
       "",
       {0x20, 0x3F},
       PromptIcon::Information,
       "Sur /dev/i2c-1, des modules r\xE9pondent aux adresses 0x20, 0x3F."},
      {{0x50},
       "",
       {},
       PromptIcon::Information,
       "Aucun module ne r\xE9pond sur /dev/i2c-1 (adresses 0x20 \xE0 0x27 et 0x38 \xE0 0x3F)."},
      {{},
       "fichier ou dossier absent",
       {},
       PromptIcon::Critical,
       "Impossible d'ouvrir le bus I2C /dev/i2c-1 : fichier ou dossier absent."},
  };
  for (const Case& c : cases) {
    FakeI2cBus i2c;
    FakePrompts prompts;
    i2c.present = c.present;
    i2c.probeError = c.probeError;
    EXPECT_EQ(SearchI2cModulesAndTell(i2c, prompts, "/dev/i2c-1"), c.found);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].icon, c.icon);
    EXPECT_EQ(prompts.messages[0].text, c.text);
  }
}

}  // namespace
}  // namespace pixelune
