#pragma once
// The end of a run: the goodbye page begun, this waits, within the farewell's own bound, for
// the display to take it (the serial queue drained, LCDd's socket written), pumping the
// serial channel and the chosen driver as their descriptors turn ready. It blocks: it is
// called only once the front end's loop is over.
#include "shell/app_context.h"

namespace pixelune {

void SeeFarewellOut(AppContext& ctx);

}  // namespace pixelune
