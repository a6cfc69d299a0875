#pragma once
// A frame of whole lines, each written, as a tick hands it to a display driver.
#include <string>
#include <vector>

#include "output/display_driver.h"

namespace pixelune::testkit {

inline DisplayFrame Frame(const std::vector<std::string>& lines) {
  DisplayFrame f;
  f.count = static_cast<int>(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    f.text[i] = lines[i];
    f.written[i] = true;
  }
  return f;
}

}  // namespace pixelune::testkit
