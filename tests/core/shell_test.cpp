/*
 * Exercises the main window's logic against fakes: status bar texts, preview colours and geometry,
 * sliders, and applying the display tab. The shell and the rest of the rig share one settings
 * object, so a test may write a setting and ask for an update, or move a slider and read the
 * setting back. Sent bytes, prompts and layout callbacks are recorded for comparison. Panels and
 * colours change when an update or a slider asks for it, so the order of setting, updating and
 * reading matters.
 */
#include "shell/shell.h"

#include <gtest/gtest.h>

#include "fakes/engine_rig.h"

namespace pixelune {
namespace {

using namespace testkit;

// EngineRig is a base, so settings and drivers exist before shell is built from them. The rig
// starts as a 16x4 Zarvik on port 1.
struct ShellRig : EngineRig {
  MainShell shell{settings, drivers.Choice()};
  int layouts = 0;

  // Opening here gives each test a held port, which sending and replacing need. It writes no
  // bytes: the slider test compares everything written since construction.
  ShellRig() : EngineRig({.TypeLCD = kZarvik, .COM = 1, .C = 16, .L = 4}) { serial.Open(settings); }
  // Hands the rig's own objects to the apply step, so its effects can be read from them
  // afterwards. With the default templates no line is restarted.
  DisplayTabOutcome Apply(const DisplayTabChoice& c, const LineTexts& templates = {}) {
    return ApplyDisplayTab(c, templates, {settings, shell, writer, engine, prompts},
                           [this] { ++layouts; });
  }
};

TEST(ShellStatusBar, TypeAndPortPanels) {
  struct Case {
    std::int16_t type, com;
    const char *panel1, *panel2;
  } cases[] = {
      {kZarvik, 2, "Type : Zarvik", "Port : 2"},
      {kCrystalfontz, 1, "Type : Crystalfontz", "Port : 1"},
      {kHd44780, 888, "Type : HD44780", "@ : 888"},
      {0, 5, "Type :", "Port : "},  // an unknown type leaves both panels as they were
      {7, -3, "Type :", "Port : "},
  };
  // A new rig per case is needed because an unknown type leaves the panels alone: in a shared rig,
  // type 0 would still show the HD44780 texts of the case before.
  for (const auto& c : cases) {
    ShellRig r;
    r.settings.TypeLCD = c.type;
    r.settings.COM = c.com;
    r.shell.UpdateIndicators(Indicator::StatusBar);
    EXPECT_EQ(r.shell.StatusTexts()[0], c.panel1) << c.type;
    EXPECT_EQ(r.shell.StatusTexts()[1], c.panel2) << c.type;
  }
}

// The first four panels come from settings, the last four from the timer and the slider positions.
// With 700 stored and the slider at 150, the panel reads 150.
TEST(ShellStatusBar, ReadsSlidersAndTimerNotStoredLevels) {
  ShellRig r;
  r.settings.contrast = 3;  // stored levels do not show until a slider acts
  r.settings.scrolling = 700;
  r.shell.UpdateIndicators(Indicator::StatusBar);
  const std::array<std::string, 8> design_positions = {
      "Type : Zarvik",    "Port : 1",      "Colonnes : 16",  "Lignes : 4",
      "Refresh : 100 ms", "Contrast : 10", "Backlight : 10", "Scrolling : 150"};
  EXPECT_EQ(r.shell.StatusTexts(), design_positions);
  r.shell.UpdateIndicators(Indicator::Backlight);  // the colours only
  EXPECT_EQ(r.shell.StatusTexts(), design_positions);
}

// The steps lie at 5 and 10, tested from both sides with 4 and 5, 9 and 10. The scales run
// opposite ways: more contrast darkens the green from 192 to 64, more backlight raises it from 128
// to 255.
TEST(ShellColours, ThresholdsOfContrastAndBacklight) {
  struct Case {
    int v;
    Rgb contrast, backlight;
  } cases[] = {
      {0, {0, 192, 0}, {0, 128, 0}}, {4, {0, 192, 0}, {0, 128, 0}}, {5, {0, 128, 0}, {0, 192, 0}},
      {9, {0, 128, 0}, {0, 192, 0}}, {10, {0, 64, 0}, {0, 255, 0}}, {15, {0, 64, 0}, {0, 255, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ContrastColour(c.v), c.contrast) << c.v;
    EXPECT_EQ(BacklightColour(c.v), c.backlight) << c.v;
  }
}

TEST(ShellColours, ContrastColourWaitsForTheSlider) {
  ShellRig r;
  // Moving the sliders this way repaints nothing. Both levels are 2, and each colour follows once
  // its own indicator is updated.
  r.shell.SetSliderPositions(150, 2, 2, 10);
  r.shell.UpdateIndicators(Indicator::Backlight);
  EXPECT_EQ(r.shell.PreviewBack(), (Rgb{0, 128, 0}));
  EXPECT_EQ(r.shell.PreviewText(), kPreviewTextDesign);
  r.shell.UpdateIndicators(Indicator::Contrast);
  EXPECT_EQ(r.shell.PreviewText(), (Rgb{0, 192, 0}));
}

TEST(ShellPreview, FourGeometriesAndPixels) {
  struct Case {
    int c, l;
    TwipsRect shape1, shape2, text;
  } cases[] = {
      {20, 4, {360, 1125, 2865, 1485}, {465, 1230, 2655, 1275}, {570, 1335, 2445, 1020}},
      {16, 4, {605, 1125, 2375, 1485}, {710, 1230, 2165, 1275}, {815, 1335, 1955, 1020}},
      {20, 2, {370, 1380, 2865, 930}, {475, 1485, 2655, 720}, {570, 1590, 2445, 510}},
      {16, 2, {605, 1380, 2375, 930}, {710, 1485, 2165, 720}, {815, 1590, 1955, 510}},
  };
  for (const auto& c : cases) {
    const auto layout = PreviewLayoutFor(c.c, c.l);
    // ASSERT and not EXPECT, as the lines below dereference the layout.
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->shape1, c.shape1);
    EXPECT_EQ(layout->shape2, c.shape2);
    EXPECT_EQ(layout->lcdText, c.text);
  }
  // A size without a layout gives an empty result: 40x4 fails on its columns, 16x3 on its lines.
  EXPECT_FALSE(PreviewLayoutFor(40, 4));
  EXPECT_FALSE(PreviewLayoutFor(16, 3));
  // A pixel is 15 twips, rounded to the nearest and not cut: 2865 / 15 is exactly 191, while 605
  // goes down and 370 goes up. A negative offset keeps its sign.
  EXPECT_EQ(TwipsToPixels(2865), 191);
  EXPECT_EQ(TwipsToPixels(605), 40);  // 40.33
  EXPECT_EQ(TwipsToPixels(370), 25);  // 24.67
  EXPECT_EQ(TwipsToPixels(-600), -40);
}

TEST(ShellPreview, UpperTemplateBoxes) {
  EXPECT_EQ(UpperTemplateBoxState(4)->enabled, true);
  EXPECT_EQ(UpperTemplateBoxState(4)->background, (Rgb{255, 255, 255}));
  EXPECT_EQ(UpperTemplateBoxState(2)->enabled, false);
  EXPECT_EQ(UpperTemplateBoxState(2)->background, (Rgb{192, 192, 192}));
  EXPECT_EQ(UpperTemplateBoxState(4)->text, (Rgb{0, 0, 0}));  // dark on both backgrounds
  EXPECT_EQ(UpperTemplateBoxState(2)->text, (Rgb{64, 64, 64}));
  EXPECT_FALSE(UpperTemplateBoxState(3));
}

// Both sliders drive one timer. Refresh counts in steps of 10 ms, so 5 gives 50 ms; scrolling is
// in milliseconds already. The Refresh panel shows the timer, so it follows scrolling to 400 ms
// while settings.refresh stays 5.
TEST(ShellSliders, RefreshThenScrollingLastOneWins) {
  ShellRig r;
  r.shell.RefreshPointerMove(5);
  EXPECT_EQ(r.shell.TimerIntervalMs(), 50);
  EXPECT_EQ(r.shell.StatusTexts()[4], "Refresh : 50 ms");
  r.shell.ScrollingChanged(400);
  EXPECT_EQ(r.shell.TimerIntervalMs(), 400);
  EXPECT_EQ(r.shell.StatusTexts()[4], "Refresh : 400 ms");
  EXPECT_EQ(r.shell.StatusTexts()[7], "Scrolling : 400");
  EXPECT_EQ(r.settings.refresh, 5);
  EXPECT_EQ(r.settings.scrolling, 400);
}

TEST(ShellSliders, RefreshEnds) {
  ShellRig r;
  r.shell.RefreshPointerMove(1);
  EXPECT_EQ(r.shell.TimerIntervalMs(), 10);
  r.shell.RefreshPointerMove(30);
  EXPECT_EQ(r.shell.TimerIntervalMs(), 300);
  r.shell.ScrollingChanged(1000);
  EXPECT_EQ(r.shell.TimerIntervalMs(), 1000);
}

// The port is open for all three types, so an empty result shows that the type decides what is
// sent. Settings, colours and panels change for each type all the same.
TEST(ShellSliders, ContrastAndBacklightReachOnlyZarvik) {
  for (std::int16_t type : {kZarvik, kCrystalfontz, kHd44780}) {
    ShellRig r;
    r.settings.TypeLCD = type;
    r.shell.ContrastPointerMove(3);
    r.shell.ContrastPointerMove(3);  // every movement sends again, moved or not
    r.shell.BacklightPointerMove(12);
    // A level goes out as a pair, command byte then value: 0x0F for contrast, 0x0E for backlight.
    const std::vector<std::uint8_t> expected =
        type == kZarvik ? std::vector<std::uint8_t>{0x0F, 3, 0x0F, 3, 0x0E, 12}
                        : std::vector<std::uint8_t>{};
    EXPECT_EQ(r.port.written, expected) << type;
    EXPECT_EQ(r.settings.contrast, 3);
    EXPECT_EQ(r.settings.backlight, 12);
    EXPECT_EQ(r.shell.PreviewText(), (Rgb{0, 192, 0}));
    EXPECT_EQ(r.shell.PreviewBack(), (Rgb{0, 255, 0}));
    EXPECT_EQ(r.shell.StatusTexts()[5], "Contrast : 3");
    EXPECT_EQ(r.shell.StatusTexts()[6], "Backlight : 12");
  }
}

TEST(DisplayTab, RefusalsChangeNothing) {
  struct Case {
    // The type here is a choice in the tab, not a TypeLCD value: 2 gives kHd44780. Choices 0 and 1
    // take the port from option, where -1 is none, and ignore the text, even "888". Choice 2 reads
    // the text as a decimal address; 40000 is above 32767, the largest int16_t.
    DisplayTabChoice choice;
    DisplayTabOutcome outcome;
    // Null where the wording is not compared. The French literals are split after \xE9 because the
    // c that follows is a hex digit and would join the escape.
    const char* text;
  } cases[] = {
      {{.type = 0, .port = {.option = -1}},
       DisplayTabOutcome::NoPort,
       "Vous devez sp\xE9"
       "cifier un type de port pour ce type de controleur."},
      {{.type = 1, .port = {.option = -1, .text = "888"}},
       DisplayTabOutcome::NoPort,
       "Vous devez sp\xE9"
       "cifier un type de port pour ce type de controleur."},
      {{.type = 2, .port = {.text = ""}}, DisplayTabOutcome::BadAddress, nullptr},
      {{.type = 2, .port = {.text = "0x378"}}, DisplayTabOutcome::BadAddress, nullptr},
      {{.type = 2, .port = {.text = "40000"}}, DisplayTabOutcome::BadAddress, nullptr},
  };
  for (const auto& c : cases) {
    ShellRig r;
    const LcdSettings before = r.settings;
    EXPECT_EQ(r.Apply(c.choice, {"abc", "", "", ""}), c.outcome);
    EXPECT_EQ(r.settings, before);
    EXPECT_EQ(r.layouts, 0);
    // A template was given for this line, so finding it inactive shows that the choice is checked
    // before lines restart.
    EXPECT_FALSE(r.engine.Lines()[0].active);
    ASSERT_EQ(r.prompts.messages.size(), 1u);
    EXPECT_EQ(r.prompts.messages[0].title, "Erreur de sauvegarde");
    EXPECT_EQ(r.prompts.messages[0].icon, PromptIcon::Critical);
    if (c.text) {
      EXPECT_EQ(r.prompts.messages[0].text, c.text);
    }
  }
}

TEST(DisplayTab, ParallelTakesTheAddressAndRedraws) {
  ShellRig r;
  r.port.written.clear();
  EXPECT_EQ(r.Apply({.type = 2, .port = {.option = -1, .text = " 888 "}, .lines = 1, .columns = 1},
                    {"Hello", "", "", ""}),
            DisplayTabOutcome::Applied);
  EXPECT_EQ(r.settings.TypeLCD, kHd44780);
  EXPECT_EQ(r.settings.COM, 888);
  EXPECT_EQ(r.settings.C, 20);
  EXPECT_EQ(r.settings.L, 4);
  EXPECT_EQ(r.layouts, 1);
  EXPECT_EQ(r.shell.StatusTexts()[1], "@ : 888");
  // Redrawn at once: line 1 from its box, the never-applied others as blanks.
  EXPECT_EQ(r.writer.Preview().substr(0, 22), "Hello               \r\n");
  // The redraw fills the preview and sends nothing to the serial port; written was cleared first
  // so that this covers Apply alone.
  EXPECT_TRUE(r.port.written.empty());
  ASSERT_EQ(r.prompts.messages.size(), 1u);
  EXPECT_EQ(r.prompts.messages[0].title, kAppliedTitle);
  EXPECT_EQ(r.prompts.messages[0].text,
            "Les changements sont appliqu\xE9s. \n\rPensez \xE0 les sauvegarder avant de quitter "
            "Pixelune.");
  EXPECT_EQ(r.prompts.messages[0].icon, PromptIcon::Information);
}

TEST(DisplayTab, OnlyNonEmptyBoxesUpToLRestart) {
  ShellRig r;
  r.engine.ApplyLines({"one", "two", "three", "four"}, {"1", "2", "3", "1"});
  // Positions 5 and 7 are marks that a restart would lose.
  r.engine.Lines()[1].pos = 5;
  r.engine.Lines()[2].pos = 7;
  ASSERT_EQ(
      r.Apply({.type = 0, .port = {.option = 1}, .lines = 0, .columns = 0}, {"new", "", "x", "y"}),
      DisplayTabOutcome::Applied);
  // The new L of 2, not the old 4, bounds the boxes used: "x" is not empty but belongs to the
  // third line.
  EXPECT_EQ(r.settings.L, 2);
  EXPECT_EQ(r.settings.COM, 2);
  EXPECT_EQ(r.engine.Lines()[0].text, "new");
  EXPECT_EQ(r.engine.Lines()[0].mode, 1);      // the mode is not taken from the box
  EXPECT_EQ(r.engine.Lines()[1].text, "two");  // empty box: the line keeps running
  EXPECT_EQ(r.engine.Lines()[1].pos, 5);
  EXPECT_EQ(r.engine.Lines()[2].text, "three");  // beyond L: untouched
  EXPECT_EQ(r.engine.Lines()[2].pos, 7);
  // The running text is now "new", yet the stored template is still the one given to ApplyLines.
  EXPECT_EQ(r.engine.LineTemplates()[0], "one");
}

// "Appliquer" lets go of the port held since the start and opens the one chosen now, even the
// same number: its device may be another by now.
TEST(DisplayTab, AppliedPortReplacesTheOneHeld) {
  const struct Case {
    const char* what;
    DisplayTabChoice choice;
    std::vector<std::string> opened;
    bool open;
  } cases[] = {
      {"another number", {.type = 0, .port = {.option = 1}}, {SystemSerialDevice(2)}, true},
      {"the same number", {.type = 1, .port = {.option = 0}}, {SystemSerialDevice(1)}, true},
      {"a type of no serial port", {.type = 2, .port = {.option = -1, .text = "888"}}, {}, false},
  };
  for (const Case& c : cases) {
    ShellRig r;  // COM 1 open
    // Forgets the opening made by the rig. The count of closes needs no reset, as the constructor
    // closes nothing.
    r.port.opened.clear();
    ASSERT_EQ(r.Apply(c.choice), DisplayTabOutcome::Applied) << c.what;
    EXPECT_EQ(r.port.opened, c.opened) << c.what;
    EXPECT_EQ(r.port.closes, 1) << c.what;
    EXPECT_EQ(r.port.open, c.open) << c.what;
  }
}

}  // namespace
}  // namespace pixelune
