/*
 * Takes an AppContext from unloaded settings to an open display, and keeps the sensor map file.
 * RunStartSequence calls the loading steps in a fixed order: the settings come first because the
 * network interface, the bridge account and the notices are read from them, and the account and
 * the map are in place before the probe. SaveSensorMap stands outside that sequence and writes the
 * file that LoadSensorMap reads.
 */
#include "shell/start.h"

#include "common/cp1252.h"
#include "common/text_lines.h"

namespace pixelune {

void TrustSensorBridge(AppContext& ctx) {
  SharedMemory* shm = ctx.services.sharedMemory;
  // Having no shared memory ends this silently; the message is kept for an account that
  // TrustAccount turns down.
  if (!shm || shm->TrustAccount(Cp1252ToUtf8(ctx.settings.mbm_uid_pont))) return;
  ctx.services.prompts.Message(
      "Capteurs",
      "Le compte mbm_uid_pont=" + ctx.settings.mbm_uid_pont +
          " n'existe pas : seuls vos segments de capteurs et ceux de root sont lus.",
      PromptIcon::Information, PromptButtons::Ok);
}

namespace {
constexpr const char* kSensorsTitle = "Capteurs";
}  // namespace

void LoadSensorMap(AppContext& ctx) {
  if (!ctx.native) return;
  FileSystem& fs = ctx.services.fs;
  const std::string path = fs.SettingsDir() + kSensorMapFileName;
  // A missing map is a normal case, so nothing is told and SetMap is not called.
  if (!fs.EntryExists(path)) return;
  const std::string shown = Utf8ToCp1252(path);
  const auto bytes = fs.ReadFile(path, kMaxTextFileBytes);
  if (!bytes) {
    const std::string why = fs.ReadFailure(path, kMaxTextFileBytes);
    ctx.services.prompts.Tell(
        kSensorsTitle, "Impossible de lire " + shown + (why.empty() ? "." : " : " + why + "."),
        PromptIcon::Information);
    return;
  }
  // The sensors' names are libsensors' own, in UTF-8.
  auto parsed = sensors::ParseMap(Cp1252ToUtf8(*bytes));
  // ParseMap yields either a problem text or a map. Returning on the problem skips SetMap, so a
  // bad file never replaces the order in use.
  if (auto* problem = std::get_if<std::string>(&parsed)) {
    ctx.services.prompts.Tell(kSensorsTitle,
                              shown + ", " + Utf8ToCp1252(*problem) +
                                  " : les capteurs restent dans l'ordre de la machine.",
                              PromptIcon::Information);
    return;
  }
  ctx.native->SetMap(std::get<sensors::SensorMap>(std::move(parsed)));
}

std::string SaveSensorMap(AppContext& ctx, const sensors::SensorMap& map) {
  if (!ctx.native) return "aucun capteur";
  FileSystem& fs = ctx.services.fs;
  std::vector<std::string> lines;
  // Entries are written in Windows-1252 because LoadSensorMap converts the bytes back to UTF-8
  // before parsing.
  for (const sensors::MapEntry& e : map)
    lines.push_back(Utf8ToCp1252(sensors::SlotKey(e.slot) + " = " + e.sensor));
  const std::string path = fs.SettingsDir() + kSensorMapFileName;
  // The file is written before SetMap, so a failed save leaves the map in use unchanged and
  // returns the reason.
  if (const IoResult saved = fs.WriteFileAtomic(path, JoinCrLf(lines)); !saved.Ok())
    return "Impossible d'enregistrer " + Utf8ToCp1252(path) + " : " + saved.reason + ".";
  ctx.native->SetMap(map);
  return {};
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
  LoadSensorMap(ctx);
  // A front end's probe replaces the reader's own, and its answer does not stop the start.
  if (steps.probeSensors)
    steps.probeSensors();
  else if (ctx.sensors)
    ctx.sensors->Probe();
  // Loaded once here rather than in a tick; absent, it says nothing.
  if (MachineGpu* gpu = ctx.services.machineGpu)
    if (const std::string problem = gpu->Open(); !problem.empty())
      ctx.services.prompts.Tell("GPU", problem, PromptIcon::Information);
  // The result is ignored: a refused variables file does not end the start.
  LoadUserVariables(ctx);
  // This is the last point where the caller can stop the start, before the display is opened.
  if (steps.beforeDisplay && !steps.beforeDisplay()) return false;
  ctx.OpenDisplay(DisplayDriver::OpenKind::kStart);
  ctx.settings.barFill.assign(1, '#');
  ctx.settings.barEmpty.assign(1, ' ');
  return true;
}

}  // namespace pixelune
