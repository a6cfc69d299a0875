#include "shell/start.h"

namespace pixelune {

bool RunStartSequence(AppContext& ctx, const StartSteps& steps) {
  if (!ctx.store.LoadSettings(ctx.settings)) return false;
  auto tell = [&](StartNotice n) {
    if (steps.tell) steps.tell(n);
  };
  if (ctx.settings.rep_winamp.empty()) tell(StartNotice::kNoWinampPath);
  if (ctx.settings.rep_seti.empty()) tell(StartNotice::kNoSetiPath);
  if (!ctx.mbm) tell(StartNotice::kNoSensors);
  if (steps.probeSensors)
    steps.probeSensors();
  else if (ctx.mbm)
    ctx.mbm->ProbeMbm();
  if (steps.beforeDisplay && !steps.beforeDisplay()) return false;
  ctx.OpenDisplay(DisplayDriver::OpenKind::kStart);
  ctx.settings.barFill.assign(1, '#');
  ctx.settings.barEmpty.assign(1, ' ');
  return true;
}

}  // namespace pixelune
