/*
 * Resolves a password file's path, refuses a file that is missing, not private or unreadable, and
 * copies its first line out; `password` is written only on success.
 */
#include "sources/user_password.h"

#include "common/cp1252.h"
#include "sources/user_variables.h"

namespace pixelune {

namespace {
// A password is a line; anything longer is not one.
constexpr std::size_t kMaxPasswordFileBytes = 4096;
}  // namespace

std::string ReadUserPassword(FileSystem& fs, const std::string& path, std::string& password) {
  // SettingsDir() is joined with nothing added between; the path turns into UTF-8 for the file
  // system and back for messages.
  const std::string full = (path.starts_with('/') ? "" : fs.SettingsDir()) + Cp1252ToUtf8(path);
  const std::string shown = Utf8ToCp1252(full);
  if (!fs.EntryExists(full)) return "le fichier de mot de passe " + shown + " n'existe pas";
  if (std::string refusal = PrivateFileRefusal(fs, full); !refusal.empty()) return refusal;
  const auto bytes = fs.ReadFile(full, kMaxPasswordFileBytes);
  if (!bytes) {
    const std::string why = fs.ReadFailure(full, kMaxPasswordFileBytes);
    return "impossible de lire " + shown + (why.empty() ? "" : " (" + why + ")");
  }
  // Blanks are kept; an empty file and an empty first line are refused alike.
  const auto line = LineOf(*bytes, 1);
  if (!line || line->empty()) return "le fichier de mot de passe " + shown + " est vide";
  password.assign(*line);
  return {};
}

}  // namespace pixelune
