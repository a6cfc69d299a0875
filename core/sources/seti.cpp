#include "sources/seti.h"

#include <algorithm>

#include "common/cp1252.h"

namespace pixelune {
namespace {

char Fold(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

bool Match(std::string_view name, std::string_view pattern) {
  // Greedy star matching with one backtrack point: linear in practice, no recursion.
  std::size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || Fold(pattern[p]) == Fold(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

bool WildcardMatch(std::string_view name, std::string_view pattern) {
  if (Match(name, pattern)) return true;
  return pattern.ends_with(".*") && name.find('.') == std::string_view::npos &&
         Match(name, pattern.substr(0, pattern.size() - 2));
}

std::int16_t SetiPercentFromState(std::string_view stateText) {
  // The first line ends at a carriage return only; its pieces are split at line feeds.
  const std::string_view firstLine = stateText.substr(0, stateText.find('\r'));
  std::string_view piece = firstLine;
  for (int i = 0; i < 4; ++i) {
    const std::size_t lf = piece.find('\n');
    if (lf == std::string_view::npos) return 0;
    piece.remove_prefix(lf + 1);
  }
  piece = piece.substr(0, piece.find('\n'));
  if (piece.size() <= 5) return 0;
  std::string_view number = piece.substr(5);

  while (!number.empty() && (number.front() == ' ' || number.front() == '\t'))
    number.remove_prefix(1);
  bool negative = false;
  if (!number.empty() && (number.front() == '-' || number.front() == '+')) {
    negative = number.front() == '-';
    number.remove_prefix(1);
  }
  // percent = whole part * 100 + the first two decimals; later digits only round down.
  long long percent = 0;
  std::size_t i = 0;
  for (; i < number.size() && IsDigit(number[i]); ++i)
    percent = std::min(percent * 10 + (number[i] - '0'), 1'000'000LL);
  percent *= 100;
  bool restNonZero = false;
  if (i < number.size() && number[i] == '.') {
    ++i;
    for (int d = 0; d < 2; ++d) {
      const int digit = (i < number.size() && IsDigit(number[i])) ? number[i++] - '0' : 0;
      percent += digit * (d == 0 ? 10 : 1);
    }
    for (; i < number.size() && IsDigit(number[i]); ++i) restNonZero |= number[i] != '0';
  }
  if (negative) percent = -percent - (restNonZero ? 1 : 0);
  return static_cast<std::int16_t>(std::clamp<long long>(percent, INT16_MIN, INT16_MAX));
}

std::string SetiFolderFromPath(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

bool ApplySetiPath(std::string_view pathBoxText, LcdSettings& settings, SettingsStore& store) {
  settings.rep_seti = SetiFolderFromPath(pathBoxText);
  return store.SaveSettings(settings, /*quietRepeat=*/true);
}

// The folder is kept in Windows-1252 like every setting; the file system speaks UTF-8.
std::string SetiSource::Folder() const { return Cp1252ToUtf8(settings_.rep_seti); }

std::int16_t SetiSource::SetiProgress() {
  const std::string path = Folder() + kSetiStateFile;
  if (!fs_.IsFile(path)) return 0;
  const auto text = fs_.ReadFile(path);
  return text ? SetiPercentFromState(*text) : 0;
}

std::int16_t SetiSource::CountWorkUnits(std::string_view pattern) {
  const std::string full = Folder() + std::string(pattern);
  const std::size_t slash = full.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
  const std::string_view namePattern = std::string_view(full).substr(dir.size());
  long long count = 0;
  for (const DirEntry& e : fs_.List(dir))
    if (!e.isDirectory && WildcardMatch(e.name, namePattern)) ++count;
  return static_cast<std::int16_t>(std::min<long long>(count, INT16_MAX));
}

}  // namespace pixelune
