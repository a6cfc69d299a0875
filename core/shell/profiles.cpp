/*
 * Saves the templates and modes of four display lines to a file the user picks, and reads them
 * back. Save goes from the dialog through ProfileFileText to the file system, while Open goes from
 * dialog to bytes to ParseProfile. Neither one touches the engine: the caller places an opened
 * profile, and RestartOpenedLines then works on the running lines.
 */
#include "shell/profiles.h"

#include <algorithm>

#include "common/cp1252.h"
#include "common/text_lines.h"

namespace pixelune {

std::string ProfileFileText(const Profile& p) {
  std::vector<std::string> lines;
  for (int i = 0; i < 4; ++i) {
    lines.push_back(p.templates[i]);
    lines.push_back(p.modes[i]);
  }
  return JoinCrLf(lines);
}

std::optional<Profile> ParseProfile(const std::string& bytes) {
  const auto lines = SplitLines(bytes);
  if (lines.size() < 8) return std::nullopt;
  Profile p;
  for (int i = 0; i < 4; ++i) {
    // Line i has its pair at 2i and 2i + 1: for i = 3, lines[6] is the template and lines[7] the
    // mode. Anything after the eighth line is ignored.
    p.templates[i] = lines[2 * i];
    p.modes[i] = lines[2 * i + 1];
  }
  return p;
}

bool ProfileStore::Save(const Profile& p) {
  const auto path = prompts_.SaveFile(kProfileFilter, kProfileFilterIndex);
  if (!path || path->empty()) return false;
  const IoResult saved = fs_.WriteFile(*path, ProfileFileText(p));
  if (saved.Ok()) return true;
  prompts_.Message("Profil",
                   "Impossible d'enregistrer le profil " + Utf8ToCp1252(*path) + " : " +
                       saved.reason +
                       ".\n\rLes lignes restent telles qu'elles sont dans la fen\xEAtre.",
                   PromptIcon::Critical, PromptButtons::Ok);
  return false;
}

std::optional<Profile> ProfileStore::Open(std::string* chosen) {
  const auto path = prompts_.OpenFile(kProfileFilter, kProfileFilterIndex);
  if (!path || path->empty()) return std::nullopt;
  // Set before the read, so the caller has the path even when the file is then refused; a cancel
  // leaves it untouched.
  if (chosen) *chosen = *path;
  // Read and check the whole file before anything is touched.
  const auto bytes = fs_.ReadFile(*path, kMaxTextFileBytes);
  if (!bytes) {
    prompts_.Message("Profil", "Impossible d'ouvrir le profil " + Utf8ToCp1252(*path) + ".",
                     PromptIcon::Critical, PromptButtons::Ok);
    return std::nullopt;
  }
  auto profile = ParseProfile(*bytes);
  if (!profile) {
    prompts_.Message("Profil",
                     "Le profil " + Utf8ToCp1252(*path) +
                         " est incomplet : il doit compter huit lignes.\n\rLes lignes n'ont pas "
                         "\xE9t\xE9 modifi\xE9"
                         "es.",
                     PromptIcon::Critical, PromptButtons::Ok);
    return std::nullopt;
  }
  return profile;
}

void RestartOpenedLines(DisplayEngine& engine, const LineTexts& newTemplates, int lines) {
  const int count = std::clamp(lines, 0, 4);
  // newTemplates only decides which lines restart; the text they restart with is what the engine
  // held before the loop.
  const LineTexts applied = engine.LineTemplates();
  for (int i = 0; i < count; ++i)
    if (!newTemplates[i].empty()) engine.RestartLine(i, applied[i]);
}

}  // namespace pixelune
