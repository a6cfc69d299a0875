#pragma once
// Replaces the "%%name" tokens of live line templates by fresh values on every tick, asking
// the registered sources.
#include <cstdint>
#include <string>

#include "engine/display_lines.h"
#include "engine/source_registry.h"

namespace pixelune {

class VariableExpander : public LineExpander {
 public:
  explicit VariableExpander(SourceRegistry& registry) : registry_(registry) {}

  void ExpandVariables(DisplayLines& lines, const LineTexts& templates, int lineCount) override;
  std::int64_t NextChangeNs(const std::string& lineTemplate, std::int64_t nowNs) const override {
    return registry_.NextChangeNs(lineTemplate, nowNs);
  }

  // One template expanded, as ExpandVariables does for a live line holding "%%".
  std::string Expand(const std::string& lineTemplate);
  // The same into `text`, whose storage is reused: a line's text keeps its room from one
  // tick to the next, so a steady display expands without allocating.
  void ExpandInto(const std::string& lineTemplate, std::string& text);

  SourceRegistry& Registry() { return registry_; }

 private:
  SourceRegistry& registry_;
};

}  // namespace pixelune
