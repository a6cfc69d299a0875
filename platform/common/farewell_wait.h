#pragma once
// The end of a run: the goodbye page begun, this waits, within the farewell's own bound, for
// the display to take it (the serial queue drained, LCDd's socket written), pumping the
// serial channel and the chosen driver as their descriptors turn ready. It blocks: it is
// called only once the front end's loop is over. The loop is shared; each layer's
// farewell_wait.cpp gives the one wait it makes a step.
#include <cstdint>

#include "shell/app_context.h"

namespace pixelune {

void SeeFarewellOut(AppContext& ctx);

// What one step's wait saw: which descriptor turned ready, or that the time ran out.
struct FarewellReady {
  bool serial = false;
  bool driver = false;
  bool timedOut = false;
};

// Each system's wait, up to waitNs (>= 0), for the serial channel's descriptor to turn
// writable or the driver's for what it waits for.
FarewellReady WaitFarewellStep(const SerialChannel::Wait& serial, const DisplayDriver::Wait& driver,
                               std::int64_t waitNs);

}  // namespace pixelune
