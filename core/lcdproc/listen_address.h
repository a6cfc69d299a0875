#pragma once
// Where the LCDproc server listens. Its clients are not authenticated, so it answers only the
// machine itself unless the settings name every interface in so many words.
#include <string>
#include <string_view>

#include "common/lcd_settings.h"

namespace pixelune::lcdproc {

// The address to listen on for lcdproc_adresse: blank means loopback.
std::string ListenAddress(const LcdSettings& s);
// Whether `address` takes connections from every interface ("0.0.0.0", "::").
bool ListensEverywhere(std::string_view address);
// Said by the window and the headless runner while the server listens everywhere.
inline constexpr char kListensEverywhere[] =
    "Les clients LCDproc sont accept\xE9s sur toutes les interfaces : toute machine qui "
    "joint celle-ci peut \xE9"
    "crire sur l'afficheur.";

}  // namespace pixelune::lcdproc
