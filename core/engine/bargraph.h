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
// The same text, and in pieces its bar's cells as GlyphPiece codes when smooth bars are chosen
// (barres_lisses) and the fill and empty characters are one character each: whole cells
// full, then the fraction of the next one in fifths. Otherwise, and for "Erreur Bargraph",
// pieces comes back empty. The text is the same either way: the bar's plain form.
std::string RenderBargraph(const DisplayLine& line, const LcdSettings& s,
                           const RegionalSettings& regional, std::string& pieces);

// The caption of the bargraph frame's apply button while the fill box is edited.
std::string BargraphCaption(const std::string& fill, const std::string& empty);

}  // namespace pixelune
