// pixelune-headless [--profile FILE]: the display kept up to date without a window.
#include <cstdio>
#include <cstring>
#include <string>

#include "headless.h"
#include "linux_platform.h"

namespace {

constexpr const char* kUsage =
    "usage: pixelune-headless [--profile FICHIER]\n"
    "Tient l'afficheur à jour sans fenêtre, d'après param.ini et un profil.\n"
    "  --profile FICHIER  les quatre lignes et leurs modes (profil de huit lignes) ;\n"
    "                     par défaut lines.txt dans le dossier des paramètres\n"
    "  --help             cette aide\n"
    "  --version          la version\n"
    "SIGHUP relit param.ini et le profil ; SIGINT ou SIGTERM efface l'afficheur et termine.\n"
    "Codes de sortie : 0 arrêt normal, 1 mauvais usage, 2 échec.\n";

int BadUse(const std::string& problem) {
  std::fprintf(stderr, "pixelune-headless: %s\n%s", problem.c_str(), kUsage);
  return pixelune::kExitBadUse;
}

}  // namespace

int main(int argc, char** argv) {
  std::string profile;
  bool seenProfile = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return pixelune::kExitOk;
    }
    if (arg == "--version") {
      std::printf("pixelune-headless %s\n", PIXELUNE_VERSION);
      return pixelune::kExitOk;
    }
    if (arg == "--profile" || arg.rfind("--profile=", 0) == 0) {
      if (seenProfile) return BadUse("--profile given twice");
      seenProfile = true;
      if (arg == "--profile") {
        if (i + 1 >= argc) return BadUse("--profile needs a file");
        profile = argv[++i];
      } else {
        profile = arg.substr(std::strlen("--profile="));
      }
      if (profile.empty()) return BadUse("--profile needs a file");
      continue;
    }
    return BadUse("unknown argument " + arg);
  }

  pixelune::StderrPrompts prompts;
  pixelune::LinuxPlatform platform(prompts);
  pixelune::AppContext ctx(platform.Get());
  pixelune::HeadlessRun run(ctx, platform.Adapters(), prompts, profile);
  return run.Run();
}
