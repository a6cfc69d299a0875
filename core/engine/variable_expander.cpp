/*
 * Fills display lines from their templates: between the registry's BeginTick and EndTick, a live
 * line whose template holds "%%" takes a copy of it, expanded in place.
 */
#include "engine/variable_expander.h"

#include <algorithm>

namespace pixelune {
namespace {

std::int16_t Len(const std::string& text) {
  // Capped before the cast, which would wrap: 40000 characters give 32767.
  return static_cast<std::int16_t>(std::min<std::size_t>(text.size(), INT16_MAX));
}

}  // namespace

void VariableExpander::ExpandVariables(DisplayLines& lines, const LineTexts& templates,
                                       int lineCount) {
  // A count of -1 expands nothing, and 9 stops at 4.
  const int count = std::clamp(lineCount, 0, 4);
  registry_.BeginTick();
  for (int i = 0; i < count; ++i) {
    DisplayLine& line = lines[static_cast<std::size_t>(i)];
    const std::string& lineTemplate = templates[static_cast<std::size_t>(i)];
    if (line.live == 1 && lineTemplate.find("%%") != std::string::npos)
      ExpandInto(lineTemplate, line.text);
    // Set for a line without tokens too, whose text stays as it came.
    line.length = Len(line.text);
  }
  registry_.EndTick();
}

std::string VariableExpander::Expand(const std::string& lineTemplate) {
  std::string text;
  ExpandInto(lineTemplate, text);
  return text;
}

void VariableExpander::ExpandInto(const std::string& lineTemplate, std::string& text) {
  text = lineTemplate;
  registry_.Expand(text);
}

}  // namespace pixelune
