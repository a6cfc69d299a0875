// pixelune-headless [--profile FILE]: the display kept up to date without a window.
#include <pwd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "headless.h"
#include "linux_platform.h"

namespace {

constexpr const char* kUsage =
    "usage: pixelune-headless [--profile FICHIER]\n"
    "Tient l'afficheur à jour sans fenêtre, d'après param.ini et un profil.\n"
    "  --profile FICHIER  les quatre lignes et leurs modes (profil de huit lignes) ;\n"
    "                     par défaut lines.txt dans le dossier des paramètres\n"
    "  --bridge-uid UID   croire aussi les segments des capteurs publiés par ce compte\n"
    "                     (nom ou uid), celui qui fait tourner pixelune-sensors ; sinon\n"
    "                     seuls les vôtres et ceux de root sont lus\n"
    "  --help             cette aide\n"
    "  --version          la version\n"
    "SIGHUP relit param.ini et le profil ; SIGINT ou SIGTERM efface l'afficheur et termine.\n"
    "Codes de sortie : 0 arrêt normal, 1 mauvais usage, 2 échec.\n";

int BadUse(const std::string& problem) {
  std::fprintf(stderr, "pixelune-headless: %s\n%s", problem.c_str(), kUsage);
  return pixelune::kExitBadUse;
}

// A user name or a uid number.
std::optional<std::uint32_t> ParseUid(const std::string& text) {
  if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos &&
      text.size() < 10)
    return static_cast<std::uint32_t>(std::stoul(text));
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (::getpwnam_r(text.c_str(), &pw, buf.data(), buf.size(), &found) == 0 && found)
    return found->pw_uid;
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  std::string profile;
  bool seenProfile = false;
  std::vector<std::uint32_t> bridgeUids;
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
    if (arg == "--bridge-uid" || arg.rfind("--bridge-uid=", 0) == 0) {
      std::string value;
      if (arg == "--bridge-uid") {
        if (i + 1 >= argc) return BadUse("--bridge-uid needs a user");
        value = argv[++i];
      } else {
        value = arg.substr(std::strlen("--bridge-uid="));
      }
      const auto uid = ParseUid(value);
      if (!uid) return BadUse("--bridge-uid: unknown user " + value);
      bridgeUids.push_back(*uid);
      continue;
    }
    return BadUse("unknown argument " + arg);
  }

  pixelune::StderrPrompts prompts;
  pixelune::LinuxPlatform platform(prompts);
  platform.SharedMemory().TrustOwners(bridgeUids);
  pixelune::AppContext ctx(platform.Get());
  pixelune::HeadlessRun run(ctx, platform.Serial(), platform.Adapters(), prompts, profile);
  return run.Run();
}
