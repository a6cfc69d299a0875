// pixelune-headless.exe [--profile FILE] | --recharger: the display kept up to date without a
// window, on Windows.
#include <string>
#include <vector>

#include "command_line.h"
#include "headless.h"
#include "win_api.h"
// clang-format off
#include <shellapi.h>
// clang-format on
#include "win_text.h"
#include "windows_platform.h"

namespace {

constexpr const char* kProgram = "pixelune-headless";
constexpr const char* kUsage =
    "Utilisation : pixelune-headless [--profile FICHIER]\n"
    "              pixelune-headless --recharger\n"
    "Tient l'afficheur à jour sans fenêtre, d'après param.ini et un profil.\n"
    "  --profile FICHIER  les quatre lignes et leurs modes (profil de huit lignes) ;\n"
    "                     par défaut lines.txt dans le dossier des paramètres\n"
    "  --recharger        fait relire param.ini et le profil au pixelune-headless\n"
    "                     en cours dans cette session, puis termine\n"
    "  --help             cette aide\n"
    "  --version          la version\n"
    "Ctrl+C, Ctrl+Pause ou la fermeture de la console efface l'afficheur et termine.\n"
    "Codes de sortie : 0 arrêt normal, 1 mauvais usage, 2 échec.\n";

// The command line as UTF-8, whatever the console's code page: a profile's path may hold
// any character.
std::vector<std::string> Arguments() {
  int count = 0;
  // The returned array and its strings form one block, so a single LocalFree releases everything.
  // A null result leaves the argument list empty, and the program then runs as if no option had
  // been given.
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> args;
  // Starts at 1 because entry 0 is the program's own name.
  for (int i = 1; wide && i < count; ++i) args.push_back(pixelune::Utf8(wide[i]));
  if (wide) ::LocalFree(wide);
  return args;
}

// Signals the running instance through a named event and returns at once. Exit code 0 means the
// signal was set, not that the files have been read again.
int AskReload() {
  // Opening, unlike creating, fails when no process holds an event of this name, which is how a
  // missing instance is noticed. EVENT_MODIFY_STATE is the one right SetEvent needs.
  HANDLE event = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, pixelune::kReloadEventName);
  if (!event)
    return pixelune::cli::Failed(kProgram,
                                 "aucun pixelune-headless n'est en cours dans cette session");
  const bool set = ::SetEvent(event) != 0;
  ::CloseHandle(event);
  if (!set) return pixelune::cli::Failed(kProgram, pixelune::WinErrorText(::GetLastError()));
  return pixelune::cli::kExitOk;
}

}  // namespace

int main() {
  namespace cli = pixelune::cli;
  // The lines are UTF-8: the console shows them so.
  ::SetConsoleOutputCP(CP_UTF8);
  const auto parsed = cli::Parse(Arguments(), {{"--profile", true}, {"--recharger", false}});
  // The result holds either a problem text or the options. Returning here on a problem is what
  // keeps the std::get below from throwing.
  if (const auto* problem = std::get_if<std::string>(&parsed))
    return cli::BadUse(kProgram, *problem, kUsage);
  const cli::Options& options = std::get<cli::Options>(parsed);
  // Handled before --recharger, so "--recharger --help" prints the help and signals nobody.
  if (auto done = cli::HelpOrVersion(options, kProgram, kUsage, PIXELUNE_VERSION)) return *done;
  if (options.Has("--recharger")) {
    // The event carries no data, so a profile path given here could not reach the other process.
    if (options.Has("--profile"))
      return cli::BadUse(kProgram, cli::NotTogether("--recharger", "--profile"), kUsage);
    return AskReload();
  }

  // Each object is built from the ones above it and locals are destroyed in reverse order, so the
  // run ends before the context, platform and prompts it was given. Keep this order.
  pixelune::StderrPrompts prompts;
  pixelune::WindowsPlatform platform(prompts);
  pixelune::AppContext ctx(platform.Get());
  pixelune::HeadlessRun run(ctx, platform.Adapters(), prompts,
                            options.Value("--profile").value_or(""));
  return run.Run();
}
