/*
 * Carries the main window's logic without its widgets: preview geometry and colours, the sliders,
 * the status bar and the apply actions. A slider handler stores its position, passes contrast or
 * backlight on to the display driver, refreshes the indicators and copies the value into the
 * settings. ApplyDisplayTab validates the port first, then updates the settings, reopens the
 * display and restarts its lines. It changes the settings in memory, while ApplySetiPath also
 * saves them to the file.
 */
#include "shell/shell.h"

#include <cmath>

#include "common/controllers.h"
#include "common/numbers.h"
#include "common/tcp_port.h"
#include "sources/seti.h"

namespace pixelune {

int TwipsToPixels(int twips) {
  return static_cast<int>(std::lround(static_cast<double>(twips) / kTwipsPerPixel));
}

std::optional<PreviewLayout> PreviewLayoutFor(int columns, int lines) {
  // Left, top, width, height of Shape1, Shape2 and LCDText inside the text column.
  if (lines == 4 && columns == 20)
    return PreviewLayout{{360, 1125, 2865, 1485}, {465, 1230, 2655, 1275}, {570, 1335, 2445, 1020}};
  // Sixteen columns get a narrower text box on the same centre: 815 + 1955 / 2 and 570 + 2445 / 2
  // both give 1792.5.
  if (lines == 4 && columns == 16)
    return PreviewLayout{{605, 1125, 2375, 1485}, {710, 1230, 2165, 1275}, {815, 1335, 1955, 1020}};
  if (lines == 2 && columns == 20)
    return PreviewLayout{{370, 1380, 2865, 930}, {475, 1485, 2655, 720}, {570, 1590, 2445, 510}};
  if (lines == 2 && columns == 16)
    return PreviewLayout{{605, 1380, 2375, 930}, {710, 1485, 2165, 720}, {815, 1590, 1955, 510}};
  return std::nullopt;
}

std::optional<TemplateBoxState> UpperTemplateBoxState(int lines) {
  if (lines == 4) return TemplateBoxState{true, {255, 255, 255}, {0, 0, 0}};
  if (lines == 2) return TemplateBoxState{false, {192, 192, 192}, {64, 64, 64}};
  return std::nullopt;
}

// The text darkens as contrast rises, in three steps: 4 gives green 192, 5 gives 128 and 10 gives
// 64. BacklightColour runs the other way, from 128 up to 255.
Rgb ContrastColour(int v) {
  if (v < 5) return {0, 192, 0};
  if (v < 10) return {0, 128, 0};
  return {0, 64, 0};
}

Rgb BacklightColour(int v) {
  if (v < 5) return {0, 128, 0};
  if (v < 10) return {0, 192, 0};
  return {0, 255, 0};
}

// The status bar mixes two sources: type, port and geometry come from settings_, the levels from
// the slider fields. A handler must therefore set its field before calling this, but may write
// settings_ afterwards.
void MainShell::UpdateIndicators(Indicator which) {
  if (which == Indicator::Contrast) {
    text_ = ContrastColour(contrast_);
  } else if (which == Indicator::Backlight) {
    back_ = BacklightColour(backlight_);
  } else {
    // An unknown type leaves panels 1 and 2 as they are.
    if (const ControllerRow* row = ControllerFor(settings_.TypeLCD)) {
      status_[0] = std::string("Type : ") + row->status;
      status_[1] = PortRulesOf(row->port).StatusText(settings_);
    }
    status_[2] = "Colonnes : " + IntText(settings_.C);
    status_[3] = "Lignes : " + IntText(settings_.L);
    status_[4] = "Refresh : " + IntText(timerMs_) + " ms";
    status_[5] = "Contrast : " + IntText(contrast_);
    status_[6] = "Backlight : " + IntText(backlight_);
    status_[7] = "Scrolling : " + IntText(scrolling_);
  }
}

// Only the positions change here; the timer period, the colours, the status texts and the driver
// are left as they were.
void MainShell::SetSliderPositions(int scrolling, int contrast, int backlight, int refresh) {
  scrolling_ = scrolling;
  contrast_ = contrast;
  backlight_ = backlight;
  refresh_ = refresh;
}

void MainShell::ScrollingChanged(int v) {
  scrolling_ = v;
  // The timer period has two writers: this value is taken as it is, while RefreshPointerMove
  // stores ten times its own, so 30 there gives 300 ms. The last one moved wins.
  timerMs_ = v;
  UpdateIndicators(Indicator::StatusBar);
  settings_.scrolling = static_cast<std::int16_t>(v);
}

void MainShell::ContrastPointerMove(int v) {
  contrast_ = v;
  // There may be no driver; the preview and the stored setting still follow the slider.
  if (DisplayDriver* d = display_()) d->SetContrast(v);
  UpdateIndicators(Indicator::Contrast);
  UpdateIndicators(Indicator::StatusBar);
  settings_.contrast = static_cast<std::int16_t>(v);
}

void MainShell::BacklightPointerMove(int v) {
  backlight_ = v;
  if (DisplayDriver* d = display_()) d->SetBacklight(v);
  UpdateIndicators(Indicator::Backlight);
  UpdateIndicators(Indicator::StatusBar);
  settings_.backlight = static_cast<std::int16_t>(v);
}

void MainShell::RefreshPointerMove(int v) {
  refresh_ = v;
  timerMs_ = v * 10;
  UpdateIndicators(Indicator::StatusBar);
  settings_.refresh = static_cast<std::int16_t>(v);
}

DisplayTabOutcome ApplyDisplayTab(const DisplayTabChoice& choice, const LineTexts& templates,
                                  DisplayTabParts parts, const std::function<void()>& layoutPreview,
                                  const std::function<void()>& redrawn) {
  // The choice counts from 0 and controller types from 1. A null row is still passed to Take, and
  // later leaves the stored type and charset unchanged.
  const ControllerRow* row = ControllerFor(choice.type + 1);  // none checked: -1
  LcdSettings& s = parts.settings;
  // Checked on a copy, so that a refusal changes nothing.
  LcdSettings taken = s;
  if (const auto refused = PortRulesOf(PortKindOf(choice.type + 1))
                               .Take(row, choice.port, PortPlace::kDisplayTab, taken)) {
    parts.prompts.Message("Erreur de sauvegarde", refused->text, PromptIcon::Critical,
                          PromptButtons::Ok);
    return refused->outcome;
  }
  s = taken;
  s.L = choice.lines == 0 ? 2 : 4;
  s.C = choice.columns == 0 ? 16 : 20;
  // The sign is tested before the cast, since -1 would turn into a huge index. An index outside
  // this controller's list keeps the stored charset.
  if (row && choice.charset >= 0 && static_cast<std::size_t>(choice.charset) < row->charsets.size())
    s.jeu_caracteres = static_cast<std::int16_t>(choice.charset);
  if (layoutPreview) layoutPreview();
  if (row) s.TypeLCD = row->type;
  if (choice.lcdprocServer) s.lcdproc_serveur = *choice.lcdprocServer ? 1 : 0;
  // A port number that TcpPort refuses is dropped without a message, and the stored one stays.
  if (choice.lcdprocPort && TcpPort::Of(*choice.lcdprocPort)) s.lcdproc_port = *choice.lcdprocPort;
  // Reopened once the settings are complete and before the lines restart, so the restarts and the
  // tick below act on the reopened display.
  if (DisplayDriver* d = parts.writer.Driver()) d->Open(DisplayDriver::OpenKind::kSettings);
  parts.shell.UpdateIndicators(Indicator::StatusBar);
  for (int i = 0; i < s.L && i < 4; ++i)
    if (!templates[i].empty()) parts.engine.RestartLine(i, templates[i]);
  parts.engine.RefreshTick();
  if (redrawn) redrawn();
  parts.prompts.Message(kAppliedTitle, kAppliedText, PromptIcon::Information, PromptButtons::Ok);
  return DisplayTabOutcome::Applied;
}

bool ApplySetiPath(std::string_view pathBoxText, LcdSettings& settings, SettingsStore& store) {
  // Set before the save, so a failed save still leaves the new folder in memory. With quietRepeat,
  // a run of failures is told once until a save succeeds.
  settings.rep_seti = SetiFolderFromPath(pathBoxText);
  return store.SaveSettings(settings, /*quietRepeat=*/true);
}

}  // namespace pixelune
