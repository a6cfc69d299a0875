#include "shell/settings.h"

#include <algorithm>
#include <array>

#include "common/controllers.h"
#include "common/cp1252.h"
#include "common/numbers.h"
#include "common/text_lines.h"
#include "shell/settings_folder.h"

namespace pixelune {
namespace {

// Folders are stored with each blank as "%", and read back the other way.
std::string Swap(std::string text, char from, char to) {
  std::replace(text.begin(), text.end(), from, to);
  return text;
}

std::int16_t Clamp(std::int16_t v, LevelRange r) {
  return std::clamp(v, r.min, r.max);
}

// The bargraph lines are not read back, but a line break inside one would push the keyed
// lines out of place.
std::string OneLine(std::string text) {
  std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
  return text;
}

// The positional lines; keyed settings start after them.
constexpr std::size_t kPositionalLines = 14;

const KeyedSetting* FindKey(std::string_view key) {
  for (const KeyedSetting& k : kKeyedSettings)
    if (key == k.key) return &k;
  return nullptr;
}

// Reads one keyed value into s; a value that cannot be read leaves the default, and false is
// returned.
bool ReadKeyed(const KeyedSetting& k, std::string_view value, LcdSettings& s) {
  if (k.text) {
    s.*k.text = std::string(value);
    return true;
  }
  if (k.wide) {
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    const auto n = ParseWholeInt(value);
    if (!n || *n < k.min || *n > k.max) return false;
    s.*k.wide = *n;
    return true;
  }
  const auto n = ParseInt16(value);
  if (!n || *n < k.min || *n > k.max) return false;
  s.*k.number = *n;
  return true;
}

std::string RefusedText(const KeyedSetting& k, std::string_view value) {
  const LcdSettings defaults;
  const std::int32_t fallback = k.wide ? defaults.*k.wide : defaults.*k.number;
  return std::string(kSettingsFileName) + " : " + k.key + "=\xAB" + Excerpt(value) +
         "\xBB n'est pas une valeur possible (de " + std::to_string(k.min) + " \xE0 " +
         std::to_string(k.max) + ") ; " + std::to_string(fallback) + " est pris \xE0 la place.";
}

}  // namespace

std::string SettingsFileText(const LcdSettings& s) {
  std::vector<std::string> lines = {
      "[parametres]",
      "TypeLCD=" + IntText(s.TypeLCD),
      "COM=" + IntText(s.COM),
      "C=" + IntText(s.C),
      "L=" + IntText(s.L),
      "contrast=" + IntText(s.contrast),
      "backlight=" + IntText(s.backlight),
      "refresh=" + IntText(s.refresh),
      "scrolling=" + IntText(s.scrolling),
      "rep_winamp=" + Swap(s.rep_winamp, ' ', '%'),
      "rep_seti=" + Swap(s.rep_seti, ' ', '%'),
      " ",
      OneLine(s.barFill),
      OneLine(s.barEmpty),
  };
  for (const KeyedSetting& k : kKeyedSettings)
    lines.push_back(std::string(k.key) + "=" +
                    (k.text   ? OneLine(s.*k.text)
                     : k.wide ? std::to_string(s.*k.wide)
                              : IntText(s.*k.number)));
  for (const std::string& other : s.otherLines) lines.push_back(other);
  return JoinCrLf(lines);
}

std::optional<LcdSettings> ParseSettings(const std::string& bytes,
                                         std::vector<std::string>* refused) {
  const auto lines = SplitLines(bytes);
  if (lines.size() < 11) return std::nullopt;

  // Lines are read by position; only the key's length is dropped, its text is not compared.
  constexpr std::array<std::size_t, 8> kNumberKeyLengths = {8, 4, 2, 2, 9, 10, 8, 10};
  std::array<std::int16_t, 8> numbers{};
  for (std::size_t i = 0; i < kNumberKeyLengths.size(); ++i) {
    const std::string& line = lines[i + 1];
    if (line.size() < kNumberKeyLengths[i]) return std::nullopt;
    const auto value = ParseInt16(std::string_view(line).substr(kNumberKeyLengths[i]));
    if (!value) return std::nullopt;
    numbers[i] = *value;
  }
  if (lines[9].size() < 11 || lines[10].size() < 9) return std::nullopt;

  LcdSettings s;
  s.TypeLCD = numbers[0];
  s.COM = numbers[1];
  s.C = numbers[2];
  s.L = numbers[3];
  // A hand-edited type or geometry the program cannot drive is refused like a damaged file;
  // the message tells the user to delete it so the wizard writes a good one.
  if (!ControllerFor(s.TypeLCD)) return std::nullopt;
  if (s.C != 16 && s.C != 20) return std::nullopt;
  if (s.L != 2 && s.L != 4) return std::nullopt;
  s.contrast = Clamp(numbers[4], kContrastRange);
  s.backlight = Clamp(numbers[5], kBacklightRange);
  s.refresh = Clamp(numbers[6], kRefreshRange);
  s.scrolling = Clamp(numbers[7], kScrollingRange);
  s.rep_winamp = Swap(lines[9].substr(11), '%', ' ');
  s.rep_seti = Swap(lines[10].substr(9), '%', ' ');

  // Keyed lines: a missing key keeps its default; a line this version does not know is kept
  // as it is for the next save.
  // A key given twice counts the first time, as a reader stopping at the first match would.
  std::vector<const KeyedSetting*> seen;
  for (std::size_t i = kPositionalLines; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty()) continue;
    const std::size_t eq = line.find('=');
    const KeyedSetting* known = eq == std::string::npos ? nullptr : FindKey(line.substr(0, eq));
    if (!known) {
      s.otherLines.push_back(line);
      continue;
    }
    if (std::find(seen.begin(), seen.end(), known) != seen.end()) continue;
    seen.push_back(known);
    const std::string_view value = std::string_view(line).substr(eq + 1);
    if (!ReadKeyed(*known, value, s) && refused) refused->push_back(RefusedText(*known, value));
  }
  return s;
}

std::string SettingsStore::SettingsPath() const {
  return fs_.SettingsDir() + kSettingsFileName;
}

bool SettingsStore::SettingsFilePresent() {
  for (const auto& entry : fs_.List(fs_.SettingsDir()))
    if (!entry.isDirectory && entry.name == kSettingsFileName) return true;
  return false;
}

std::string SettingsUnreadableText(const std::string& path, const std::string& why) {
  return "Impossible de lire le fichier de param\xE8tres " + Utf8ToCp1252(path) + " : " + why + ".";
}

bool SettingsStore::LoadSettings(LcdSettings& s) {
  const std::string path = SettingsPath();
  const auto bytes = fs_.ReadFile(path, kMaxTextFileBytes);
  // A file that cannot be read may well be valid: it is not to be deleted.
  if (const std::string why = bytes ? "" : fs_.ReadFailure(path, kMaxTextFileBytes); !why.empty()) {
    prompts_.Message("Erreur lecture param\xE8tres.",
                     SettingsUnreadableText(path, why) +
                         "\n\rCorrigez ses droits ou son emplacement, puis relancez Pixelune.",
                     PromptIcon::Information, PromptButtons::Ok);
    return false;
  }
  std::vector<std::string> refused;
  const auto parsed = bytes ? ParseSettings(*bytes, &refused) : std::nullopt;
  if (!parsed) {
    prompts_.Message("Erreur lecture param\xE8tres.",
                     "Le fichier de param\xE8tres comporte une erreur.\n\r"
                     "Supprimer le afin que le logiciel le recr\xE9\xE9.",
                     PromptIcon::Information, PromptButtons::Ok);
    return false;
  }
  // The bargraph strings are not read back; the main window sets them at load.
  const std::string fill = s.barFill, empty = s.barEmpty;
  s = *parsed;
  s.barFill = fill;
  s.barEmpty = empty;
  for (const std::string& text : refused) prompts_.Notice(text);
  return true;
}

bool SettingsStore::SaveSettings(const LcdSettings& s, bool quietRepeat,
                                 std::string_view afterFailure) {
  const std::string path = SettingsPath();
  const IoResult saved = fs_.WriteFileAtomic(path, SettingsFileText(s));
  if (saved.Ok()) {
    saveFailureShown_ = false;
    return true;
  }
  if (!quietRepeat || !saveFailureShown_) {
    saveFailureShown_ = true;
    prompts_.Message("Erreur de sauvegarde",
                     "Impossible d'enregistrer les param\xE8tres dans " + Utf8ToCp1252(path) +
                         " : " + saved.reason + ".\n\r" + std::string(afterFailure),
                     PromptIcon::Critical, PromptButtons::Ok);
  }
  return false;
}

std::vector<std::string> SettingsStore::LoadPortList() {
  const SettingsFolder folder{fs_.SettingsDir(), fs_.PortableSettings()};
  const bool own = fs_.EntryExists(folder.dir + kPortListFileName);
  const auto bytes = fs_.ReadFile(PortListPath(folder, own, fs_.ProgramDir()), kMaxTextFileBytes);
  return bytes ? SplitLines(*bytes) : std::vector<std::string>{};
}

}  // namespace pixelune
