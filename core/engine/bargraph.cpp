#include "engine/bargraph.h"

namespace pixelune {

// Placeholder until bargraphs are drawn: the expression is shown as the error text.
std::string RenderBargraph(const DisplayLine&, const LcdSettings&, const RegionalSettings&) {
  return "Erreur Bargraph";
}

}  // namespace pixelune
