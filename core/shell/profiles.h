#pragma once
// Profiles: the four line templates and scroll modes saved to a file of the user's choosing.
#include <optional>
#include <string>

#include "engine/display_lines.h"
#include "platform/file_system.h"
#include "platform/prompts.h"

namespace pixelune {

struct Profile {
  LineTexts templates;
  LineTexts modes;
  bool operator==(const Profile&) const = default;
};

// The dialog opens on the ini files, the third entry.
inline constexpr const char* kProfileFilter =
    "Tous les fichiers (*.*)|*.*|Fichiers texte(*.txt)|*.txt|Fichiers ini (*.ini)|*.ini";
inline constexpr int kProfileFilterIndex = 3;

// Eight lines, template then mode for each display line, CR LF, written as the boxes hold them.
std::string ProfileFileText(const Profile& p);

// The first eight lines of the file; nullopt when it has fewer.
std::optional<Profile> ParseProfile(const std::string& bytes);

class ProfileStore {
 public:
  ProfileStore(FileSystem& fs, Prompts& prompts) : fs_(fs), prompts_(prompts) {}

  // Asks for a file and writes the profile there. False when cancelled or not written
  // (the user has been told why).
  bool Save(const Profile& p);

  // Asks for a file and reads it whole. nullopt when cancelled, unreadable or too short
  // (the user has been told); the caller then changes nothing. path, when given, receives the
  // file chosen.
  std::optional<Profile> Open(std::string* path = nullptr);

 private:
  FileSystem& fs_;
  Prompts& prompts_;
};

// After a profile was put into the boxes: restarts each of the first `lines` lines whose new
// box is not empty, from its first position, with the template it last had applied.
void RestartOpenedLines(DisplayEngine& engine, const LineTexts& newTemplates, int lines);

}  // namespace pixelune
