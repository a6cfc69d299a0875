// pixelune-headless [--profile FILE]: the display kept up to date without a window.
#include <string>

#include "command_line.h"
#include "headless.h"
#include "linux_platform.h"

namespace {

constexpr const char* kProgram = "pixelune-headless";
// The exit codes in the last line restate what Run() and cli::BadUse return, so they change
// together.
constexpr const char* kUsage =
    "Utilisation : pixelune-headless [--profile FICHIER]\n"
    "Tient l'afficheur à jour sans fenêtre, d'après param.ini et un profil, ou les pages de\n"
    "pages.ini, avec les variables de l'utilisateur de variables.ini.\n"
    "  --profile FICHIER  les quatre lignes et leurs modes (profil de huit lignes) ;\n"
    "                     par défaut lines.txt dans le dossier des paramètres\n"
    "  --help             cette aide\n"
    "  --version          la version\n"
    "SIGHUP relit param.ini, le profil, les pages et les variables ; SIGINT ou SIGTERM écrit\n"
    "la page d'au revoir (sans elle, efface l'afficheur) et termine.\n"
    "Codes de sortie : 0 arrêt normal, 1 mauvais usage, 2 échec.\n";

}  // namespace

int main(int argc, char** argv) {
  namespace cli = pixelune::cli;
  const auto parsed = cli::Parse(argc, argv, {{"--profile", true}});
  if (const auto* problem = std::get_if<std::string>(&parsed))
    return cli::BadUse(kProgram, *problem, kUsage);
  // A string in the variant has already returned above; std::get would throw on one.
  const cli::Options& options = std::get<cli::Options>(parsed);
  // Answered before the platform and the context are built, so help and version need no settings
  // file or display.
  if (auto done = cli::HelpOrVersion(options, kProgram, kUsage, PIXELUNE_VERSION)) return *done;

  // The order of these four matters: run keeps references to ctx, the adapters and prompts, and
  // locals are destroyed in reverse, so run goes first.
  pixelune::StderrPrompts prompts;
  pixelune::LinuxPlatform platform(prompts);
  pixelune::AppContext ctx(platform.Get());
  // Without --profile the path is empty, which the constructor turns into lines.txt in the
  // settings folder.
  pixelune::HeadlessRun run(ctx, platform.Adapters(), prompts,
                            options.Value("--profile").value_or(""));
  return run.Run();
}
