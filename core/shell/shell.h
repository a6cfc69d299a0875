#pragma once
// Rules of the main window that need no widget: the status bar texts, the preview colours
// and geometry, the adjustment sliders and the display tab's "Appliquer".
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/display_lines.h"
#include "output/display_driver.h"
#include "output/line_writer.h"
#include "platform/prompts.h"
#include "shell/port_rules.h"
#include "shell/settings.h"

namespace pixelune {

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// A rectangle in twips (1/1440 inch).
struct TwipsRect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const TwipsRect&) const = default;
};

// 15 twips make one pixel at 96 dpi.
inline constexpr int kTwipsPerPixel = 15;
int TwipsToPixels(int twips);

struct PreviewLayout {
  TwipsRect shape1, shape2, lcdText;
};

// Where the preview goes for a geometry; nullopt for a column count it has no place for
// (the preview then keeps its place).
std::optional<PreviewLayout> PreviewLayoutFor(int columns, int lines);

// State of the template boxes of lines 3 and 4; nullopt leaves them as they are. The text
// colour goes with the background, so a dark colour scheme's light text cannot end up on it.
struct TemplateBoxState {
  bool enabled;
  Rgb background;
  Rgb text;
};
std::optional<TemplateBoxState> UpperTemplateBoxState(int lines);

Rgb ContrastColour(int position);
Rgb BacklightColour(int position);

inline constexpr Rgb kPreviewTextDesign{0, 64, 0};
inline constexpr Rgb kPreviewBackDesign{0, 255, 0};

struct SliderDesign {
  int min, max, smallStep, largeStep, design;
};
inline constexpr SliderDesign kScrollingSlider{1, 1000, 10, 200, 150};  // Slider1
inline constexpr SliderDesign kContrastSlider{0, 15, 1, 5, 10};         // Slider2
inline constexpr SliderDesign kBacklightSlider{0, 15, 1, 5, 10};        // Slider3
inline constexpr SliderDesign kRefreshSlider{1, 30, 1, 5, 10};          // Slider4

inline constexpr int kDesignTimerMs = 100;

// What UpdateIndicators rewrites: the status bar's eight panels, the preview's text colour
// (from the contrast slider) or its background colour (from the backlight slider).
enum class Indicator { StatusBar, Contrast, Backlight };

// The status bar, the preview colours, the slider positions and the refresh interval as the
// window should show them. The window calls in on every event and mirrors the state.
class MainShell {
 public:
  MainShell(LcdSettings& settings, DriverChoice display)
      : settings_(settings), display_(std::move(display)) {}

  void UpdateIndicators(Indicator which);

  // Slider1: every change of its position, also the one made at load.
  void ScrollingChanged(int position);
  // Slider2, Slider3, Slider4: every pointer movement over them, whether or not they moved.
  void ContrastPointerMove(int position);
  void BacklightPointerMove(int position);
  void RefreshPointerMove(int position);

  // The positions the sliders hold, kept in step by the window before it calls in.
  void SetSliderPositions(int scrolling, int contrast, int backlight, int refresh);

  int TimerIntervalMs() const { return timerMs_; }
  const std::array<std::string, 8>& StatusTexts() const { return status_; }
  Rgb PreviewText() const { return text_; }
  Rgb PreviewBack() const { return back_; }

 private:
  LcdSettings& settings_;
  DriverChoice display_;
  int timerMs_ = kDesignTimerMs;
  int scrolling_ = kScrollingSlider.design;
  int contrast_ = kContrastSlider.design;
  int backlight_ = kBacklightSlider.design;
  int refresh_ = kRefreshSlider.design;
  std::array<std::string, 8> status_ = {"Type :",     "Port : ",     "Colonnes :",  "Lignes :",
                                        "Refresh : ", "Contrast : ", "Backlight :", "Scrolling :"};
  Rgb text_ = kPreviewTextDesign;
  Rgb back_ = kPreviewBackDesign;
};

// The choices of the display tab; -1 where no option of a frame is checked.
// "Jeu de caractères du module", on the LCD tab and on the wizard's last page for the types
// whose row has character-set choices.
inline constexpr const char* kCharsetTitle = "Jeu de caract\xE8res du module";

struct DisplayTabChoice {
  int type = -1;     // Type_A index
  PortEntry port;    // the chosen type's port controls
  int lines = -1;    // Ligne index
  int columns = -1;  // Colonne index
  int charset = -1;  // "Jeu de caractères du module" index (jeu_caracteres); -1: not offered
  // "Accepter les clients LCDproc" and its port; unset: left as they are.
  std::optional<bool> lcdprocServer;
  std::optional<int> lcdprocPort;
};

struct DisplayTabParts {
  LcdSettings& settings;
  MainShell& shell;
  LineWriter& writer;
  DisplayEngine& engine;
  Prompts& prompts;
};

// The display tab's "Appliquer". Refuses, telling the user and changing nothing, when the chosen
// type's port rules refuse its port controls (PortRules::Take). Otherwise takes
// the choices in, calls layoutPreview, opens the display's driver, restarts the lines whose box
// holds text, redraws once (then calls redrawn, so the window shows it) and reminds the user
// to save.
DisplayTabOutcome ApplyDisplayTab(const DisplayTabChoice& choice, const LineTexts& templates,
                                  DisplayTabParts parts, const std::function<void()>& layoutPreview,
                                  const std::function<void()>& redrawn = {});

// Summary of the "Appliquer" message, shared with the tests.
inline constexpr const char* kAppliedTitle = "Param\xE8tres";
inline constexpr const char* kAppliedText =
    "Les changements sont appliqu\xE9s. \n\rPensez \xE0 les sauvegarder avant de quitter Pixelune.";

// Every change of the SETI Commander path box, typed or set: the folder follows the text and
// the settings are saved at once. Returns SaveSettings' answer.
bool ApplySetiPath(std::string_view pathBoxText, LcdSettings& settings, SettingsStore& store);

}  // namespace pixelune
