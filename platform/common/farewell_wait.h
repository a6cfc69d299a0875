#pragma once
// The end of a run: the goodbye page begun, this waits, within the farewell's own bound, for
// the display to take it (the serial queue drained, LCDd's socket written), pumping the
// serial channel and the chosen driver as their descriptors turn ready. It blocks: it is
// called only once the front end's loop is over. The loop is shared; each layer's
// farewell_wait.cpp gives the one wait it makes a step.
#include <cstdint>
#include <vector>

#include "common/waitable.h"
#include "shell/app_context.h"

namespace pixelune {

void SeeFarewellOut(AppContext& ctx);

// Each system's wait, up to waitNs (>= 0), for any of waits: fired[i] (sized as waits) set for
// each that turned ready. True when the time ran out with nothing ready.
bool WaitFarewellStep(const std::vector<DescriptorWait>& waits, std::int64_t waitNs,
                      std::vector<char>& fired);

}  // namespace pixelune
