#include "shell/start.h"

#include "common/cp1252.h"

namespace pixelune {

void TrustSensorBridge(AppContext& ctx) {
  SharedMemory* shm = ctx.services.sharedMemory;
  if (!shm || shm->TrustAccount(Cp1252ToUtf8(ctx.settings.mbm_uid_pont))) return;
  ctx.services.prompts.Message(
      "Capteurs",
      "Le compte mbm_uid_pont=" + ctx.settings.mbm_uid_pont +
          " n'existe pas : seuls vos segments de capteurs et ceux de root sont lus.",
      PromptIcon::Information, PromptButtons::Ok);
}

bool LoadUserVariables(AppContext& ctx) {
  return ctx.userVariables.Load();
}

bool RunStartSequence(AppContext& ctx, const StartSteps& steps) {
  if (!ctx.store.LoadSettings(ctx.settings)) return false;
  ctx.expander.SetNetInterface(ctx.settings.interface_reseau);
  auto tell = [&](StartNotice n) {
    if (steps.tell) steps.tell(n);
  };
  if (ctx.settings.rep_winamp.empty()) tell(StartNotice::kNoWinampPath);
  if (ctx.settings.rep_seti.empty()) tell(StartNotice::kNoSetiPath);
  if (!ctx.sensors) tell(StartNotice::kNoSensors);
  TrustSensorBridge(ctx);
  if (steps.probeSensors)
    steps.probeSensors();
  else if (ctx.sensors)
    ctx.sensors->Probe();
  // Loaded once here rather than in a tick; absent, it says nothing.
  if (MachineGpu* gpu = ctx.services.machineGpu)
    if (const std::string problem = gpu->Open(); !problem.empty())
      ctx.services.prompts.Tell("GPU", problem, PromptIcon::Information);
  LoadUserVariables(ctx);
  if (steps.beforeDisplay && !steps.beforeDisplay()) return false;
  ctx.OpenDisplay(DisplayDriver::OpenKind::kStart);
  ctx.settings.barFill.assign(1, '#');
  ctx.settings.barEmpty.assign(1, ' ');
  return true;
}

}  // namespace pixelune
