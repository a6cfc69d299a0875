#pragma once
// The one configuration record and its file "param.ini" in the settings folder.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/lcd_settings.h"
#include "platform/file_system.h"
#include "platform/prompts.h"

namespace pixelune {

inline constexpr const char* kSettingsFileName = "param.ini";
inline constexpr const char* kPortListFileName = "_port.ini";

// What a failed save means for the user, as the second sentence of its message.
inline constexpr std::string_view kSaveFailedKeptForSession =
    "Les r\xE9glages restent en m\xE9moire pour cette session.";
inline constexpr std::string_view kSaveFailedWindowStaysOpen =
    "Pixelune ne se ferme pas, pour que rien ne soit perdu : corrigez le probl\xE8me puis "
    "quittez de nouveau, ou fermez la fen\xEAtre pour quitter sans enregistrer.";
inline constexpr std::string_view kSaveFailedWizardStaysOpen =
    "L'assistant de configuration reste ouvert : corrigez le probl\xE8me puis cliquez de "
    "nouveau sur 'Terminer'.";

// The settings file cannot be read at all, for this reason (UTF-8, from the file system).
std::string SettingsUnreadableText(const std::string& path, const std::string& why);

// The file's bytes for the given settings (Windows-1252, CR LF).
std::string SettingsFileText(const LcdSettings& s);

// Reads the settings from the file's bytes. Fails (nullopt) on fewer than eleven lines,
// a line shorter than its key, a value that is not a 16-bit number, or a type or geometry
// the program cannot drive. Slider levels are clamped into their ranges. After the fourteen
// positional lines come keyed settings (kKeyedSettings), read by key: a missing or unreadable
// one keeps its default, and a line of an unknown key is kept in otherLines. For each value
// out of its range, `refused` gets the text that says so, naming the key.
std::optional<LcdSettings> ParseSettings(const std::string& bytes,
                                         std::vector<std::string>* refused = nullptr);

class SettingsStore {
 public:
  SettingsStore(FileSystem& fs, Prompts& prompts) : fs_(fs), prompts_(prompts) {}

  std::string SettingsPath() const;

  // Startup's choice: true when a file named exactly "param.ini" lies in the settings folder.
  bool SettingsFilePresent();

  // On failure shows the loading message and returns false; the caller ends the run.
  bool LoadSettings(LcdSettings& s);

  // Replaces the file atomically. On failure tells the user and returns false; the settings
  // in memory stay as they are. quietRepeat is for a box that saves on every keystroke:
  // its failures are told once, until a save works again. afterFailure is the message's
  // second sentence, what happens next (Windows-1252); kSaveFailedKeptForSession by default.
  bool SaveSettings(const LcdSettings& s, bool quietRepeat = false,
                    std::string_view afterFailure = kSaveFailedKeptForSession);

  // Every line of "_port.ini", in order, empty lines included; empty when missing.
  std::vector<std::string> LoadPortList();

 private:
  FileSystem& fs_;
  Prompts& prompts_;
  bool saveFailureShown_ = false;
};

}  // namespace pixelune
