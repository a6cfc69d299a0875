#include "shell/port_rules.h"

#include <gtest/gtest.h>

#include "fakes/fakes.h"
#include "shell/shell.h"
#include "shell/wizard.h"

namespace pixelune {
namespace {

using namespace testkit;

// Every row reaches rules that say what the wizard and the status bar show of its port.
TEST(PortRules, EveryRowHasItsTransportsRules) {
  for (const ControllerRow& row : kControllerRows) {
    SCOPED_TRACE(row.type);
    const PortRules& rules = PortRulesOf(row.port);
    EXPECT_NE(std::string(rules.WizardCaption()), "");
    EXPECT_NE(std::string(rules.SummaryLabel()), "");
    LcdSettings s;
    s.TypeLCD = row.type;
    EXPECT_NE(rules.StatusText(s), "");
    // A row on I2C says where its modules come set.
    EXPECT_EQ(row.i2cAddress != 0, row.port == PortKind::kI2c);
  }
}

const ControllerRow& Row(LcdType type) {
  return *ControllerFor(type);
}

// The two I2C rows share i2c_adresse: each shows the address stored for it, or one set by hand
// while no I2C type was chosen; otherwise the address its modules come set to.
TEST(PortRules, I2cAddressShownForEachRow) {
  struct Case {
    const char* what;
    LcdType row;
    std::int16_t savedType, savedAddress;
    int shown;
  } const cases[] = {
      {"first run, OLED", kOled, 0, 39, 0x3C},
      {"first run, backpack", kHd44780I2c, 0, 39, 0x27},
      {"stored for the OLED", kOled, kOled, 0x3D, 0x3D},
      {"stored for the backpack, OLED chosen", kOled, kHd44780I2c, 0x3F, 0x3C},
      {"stored for the OLED, backpack chosen", kHd44780I2c, kOled, 0x3C, 0x27},
      {"stored for the backpack", kHd44780I2c, kHd44780I2c, 0x3F, 0x3F},
      {"set by hand under a serial type", kOled, kZarvik, 0x3D, 0x3D},
      {"the default under a serial type", kOled, kZarvik, 39, 0x3C},
  };
  for (const Case& c : cases) {
    LcdSettings saved;
    saved.TypeLCD = c.savedType;
    saved.i2c_adresse = c.savedAddress;
    for (const PortPlace place : {PortPlace::kDisplayTab, PortPlace::kWizard})
      EXPECT_EQ(I2cPortRules().Shown(&Row(c.row), saved, place).values.i2c_adresse, c.shown)
          << c.what;
  }
}

// What each I2C row takes: the bus and address always, the backpack's wiring or the OLED's
// panel only for the row that shows them; the rest stays as stored.
TEST(PortRules, I2cRowsTakeOnlyTheControlsTheyShow) {
  LcdSettings stored;
  stored.i2c_cablage = 1;
  stored.oled_controleur = 1;
  stored.oled_hauteur = 32;
  PortEntry entry;
  entry.values.i2c_bus = "/dev/i2c-3";
  entry.values.i2c_adresse = 0x3D;
  entry.values.i2c_cablage = 0;
  entry.values.i2c_retro_inverse = 1;
  entry.values.oled_controleur = 0;
  entry.values.oled_hauteur = 64;
  entry.values.oled_rotation = 1;
  struct Case {
    LcdType row;
    std::int16_t wiring, inverted, controller, height, rotation;
  } const cases[] = {
      {kHd44780I2c, 0, 1, 1, 32, 0},
      {kOled, 1, 0, 0, 64, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    LcdSettings s = stored;
    ASSERT_FALSE(I2cPortRules().Take(&Row(c.row), entry, PortPlace::kDisplayTab, s));
    EXPECT_EQ(s.i2c_bus, "/dev/i2c-3");
    EXPECT_EQ(s.i2c_adresse, 0x3D);
    EXPECT_EQ(s.i2c_cablage, c.wiring);
    EXPECT_EQ(s.i2c_retro_inverse, c.inverted);
    EXPECT_EQ(s.oled_controleur, c.controller);
    EXPECT_EQ(s.oled_hauteur, c.height);
    EXPECT_EQ(s.oled_rotation, c.rotation);
  }
}

// Refused the same way in both places, the settings untouched: no bus, or an address no
// 7-bit module has.
TEST(PortRules, I2cRefusesNoBusAndAddressesOutOfRange) {
  struct Case {
    const char* bus;
    std::int16_t address;
  } const cases[] = {{"", 0x3C}, {"/dev/i2c-1", 0x02}, {"/dev/i2c-1", 0x78}};
  for (const Case& c : cases) {
    PortEntry entry;
    entry.values.i2c_bus = c.bus;
    entry.values.i2c_adresse = c.address;
    for (const PortPlace place : {PortPlace::kDisplayTab, PortPlace::kWizard}) {
      LcdSettings s;
      const auto refused = I2cPortRules().Take(&Row(kOled), entry, place, s);
      ASSERT_TRUE(refused) << c.bus << " " << c.address;
      EXPECT_EQ(refused->outcome, DisplayTabOutcome::NoPort);
      EXPECT_EQ(refused->text,
                "Vous devez sp\xE9"
                "cifier le bus I2C et l'adresse du module.");
      EXPECT_EQ(s, LcdSettings{});
    }
  }
}

TEST(PortRules, OledInTheStatusBarAndTheWizardSummary) {
  LcdSettings s{.TypeLCD = kOled, .C = 16, .L = 4};
  s.i2c_bus = "/dev/i2c-1";
  s.i2c_adresse = 0x3C;
  MainShell shell(s, [] { return nullptr; });
  shell.UpdateIndicators(Indicator::StatusBar);
  EXPECT_EQ(shell.StatusTexts()[0], "Type : OLED (I2C)");
  EXPECT_EQ(shell.StatusTexts()[1], "@ : 0x3C");
  EXPECT_EQ(I2cPortRules().SummaryText(s), "/dev/i2c-1 0x3C");
}

// The wizard on the OLED: its address where such panels come set, its panel's choices written
// with the rest.
TEST(PortRules, WizardWritesTheOledsKeys) {
  FakeFileSystem fs;
  FakePrompts prompts;
  LcdSettings settings;
  SettingsStore store{fs, prompts};
  SetupWizard wizard{settings, store, prompts};
  wizard.NextFromWelcome(kOled - 1);
  EXPECT_EQ(wizard.Port().port, PortKind::kI2c);
  EXPECT_EQ(settings.i2c_adresse, 0x3C);
  PortEntry entry = I2cPortRules().Shown(&Row(kOled), wizard.Settings(), PortPlace::kWizard);
  entry.values.oled_controleur = 1;
  entry.values.oled_hauteur = 32;
  entry.values.oled_rotation = 1;
  entry.values.i2c_cablage = 1;  // not the OLED's: not taken
  wizard.NextFromPort(entry);
  ASSERT_EQ(wizard.Page(), WizardPage::Geometry);
  EXPECT_EQ(wizard.Geometry().port, "/dev/i2c-1 0x3C");
  wizard.Finish(1, 0);
  const std::string saved = fs.files[fs.exeDir + "param.ini"];
  EXPECT_NE(saved.find("TypeLCD=6\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("i2c_adresse=60\r\ni2c_cablage=0\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("oled_controleur=1\r\noled_hauteur=32\r\noled_rotation=1\r\n"),
            std::string::npos)
      << saved;
}

}  // namespace
}  // namespace pixelune
