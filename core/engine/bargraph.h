#pragma once
// A bargraph line: "bottom top value [label]" drawn as a bar between brackets.
#include <string>

#include "app/settings.h"
#include "engine/display_lines.h"
#include "platform/regional_settings.h"

namespace pixelune {

std::string RenderBargraph(const DisplayLine& line, const LcdSettings& s,
                           const RegionalSettings& regional);

}  // namespace pixelune
