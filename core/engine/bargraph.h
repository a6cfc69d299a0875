#pragma once
// A bargraph line: "bottom top value [label]" drawn as a bar between brackets.
#include <string>

#include "common/lcd_settings.h"
#include "engine/display_lines.h"
#include "platform/regional_settings.h"

namespace pixelune {

inline constexpr const char* kBargraphError = "Erreur Bargraph";

// The line's text as a bar, or "Erreur Bargraph" when its three numbers cannot be drawn
// with (not regional numbers, outside the 16-bit range, a span of 0, or a label that leaves
// a bar width of exactly 0). A longer label is drawn by the same arithmetic: no cells.
// Cells stop once the text reaches C characters, so the shown part is all that is built.
std::string RenderBargraph(const DisplayLine& line, const LcdSettings& s,
                           const RegionalSettings& regional);

// The caption of the bargraph frame's apply button while the fill box is edited.
std::string BargraphCaption(const std::string& fill, const std::string& empty);

}  // namespace pixelune
