#pragma once
// The start of a run, in the one order both front ends follow: the window tells the user with
// boxes and fills its controls, the headless program writes lines on stderr and reads its
// profile.
#include <functional>

#include "shell/app_context.h"

namespace pixelune {

enum class StartNotice {
  kNoWinampPath,  // the Winamp variables stay off
  kNoSetiPath,    // the SETI variables stay off
  kNoSensors,     // the platform has no shared memory: the sensor variables stay as typed
};

struct StartSteps {
  std::function<void(StartNotice)> tell;
  // Probes the sensor bridge (the window also fills its lists); true when it answers.
  // Unset: the reader's own probe.
  std::function<bool()> probeSensors;
  // After the probe, before the display opens: false stops the start.
  std::function<bool()> beforeDisplay;
};

// Loads the settings, tells what is off, probes the sensors, reads the user's variables, runs
// beforeDisplay, opens the
// display (initialising a module that needs it) and sets the bargraph characters. False when
// the settings could not be loaded or beforeDisplay stopped the start.
bool RunStartSequence(AppContext& ctx, const StartSteps& steps);

// Reads the user's variables from their file in the settings folder (at start, and again on
// reload); what is wrong is told, and a refused file keeps the variables in use.
bool LoadUserVariables(AppContext& ctx);

// Which machine sensor fills which numbered slot, as the Mbm tab chose it: a map file as
// pixelune-sensors' --map takes, in the settings folder (Windows-1252, CR LF).
inline constexpr const char* kSensorMapFileName = "capteurs.txt";
// Reads it for the machine's sensors (at start, before the probe); absent: libsensors order.
// A file that cannot be used is told, and libsensors order is kept.
void LoadSensorMap(AppContext& ctx);
// Writes the map and puts it in use; empty, or what went wrong.
std::string SaveSensorMap(AppContext& ctx, const sensors::SensorMap& map);

// Tells the shared memory whose sensor segments to believe besides the user's own and root's
// (mbm_uid_pont); an account that does not exist is said once per call. The start runs it
// before the probe, a reload after rereading the settings.
void TrustSensorBridge(AppContext& ctx);

}  // namespace pixelune
