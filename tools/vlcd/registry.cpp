#include "vlcd.h"

namespace pixelune::vlcd {
namespace {

std::vector<ScreenKind>& Kinds() {
  static std::vector<ScreenKind> kinds;  // built before main() by the types' initialisers
  return kinds;
}

}  // namespace

bool RegisterScreenKind(ScreenKind kind) {
  Kinds().push_back(std::move(kind));
  return true;
}

const std::vector<ScreenKind>& ScreenKinds() {
  return Kinds();
}

}  // namespace pixelune::vlcd
