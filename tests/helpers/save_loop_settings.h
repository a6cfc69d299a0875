#pragma once
// The two settings pixelune-save-loop writes in turn; the fault test checks the file holds
// exactly one of them.
#include <string>

#include "shell/settings.h"

namespace pixelune::testkit {

inline LcdSettings SaveLoopSettings(int which) {
  LcdSettings s{.TypeLCD = kZarvik,
                .COM = 1,
                .C = 20,
                .L = 4,
                .contrast = 8,
                .backlight = 15,
                .refresh = 10,
                .scrolling = 200};
  if (which == 1) {
    s.TypeLCD = kCrystalfontz;
    s.rep_seti = "/home/someone/a rather long folder name/seti commander/";
    s.rep_winamp = std::string(3000, 'w') + "/";  // several pages, so a write can be cut
  }
  return s;
}

}  // namespace pixelune::testkit
