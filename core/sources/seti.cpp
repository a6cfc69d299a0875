/*
 * Shows a work unit's progress and two file counts as whole numbers. Read picks one by token
 * position: progress goes from the state file's text through SetiPercentFromState, while the
 * counts list a folder and test file names with WildcardMatch. Both start from Folder, which
 * rereads the settings, and end clamped to 16 bits. A state file that cannot be read gives 0
 * rather than an error.
 */
#include "sources/seti.h"

#include <algorithm>

#include "common/cp1252.h"
#include "common/numbers.h"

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
      // The star first stands for nothing; its place and the name's position are kept for a later
      // retry.
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || Fold(pattern[p]) == Fold(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      // The last star takes one more character and matching resumes behind it: for "aab" against
      // "*ab", the star goes from empty to "a", then "ab" fits.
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
  // Lets "unit.*" match "unit": the last two pattern characters are dropped, but only for a name
  // without a dot.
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
  // The first five characters of the fifth line are skipped without being checked, so a line no
  // longer than that has no number.
  if (piece.size() <= 5) return 0;
  std::string_view number = piece.substr(5);

  while (!number.empty() && (number.front() == ' ' || number.front() == '\t'))
    number.remove_prefix(1);
  bool negative = false;
  if (!number.empty() && (number.front() == '-' || number.front() == '+')) {
    negative = number.front() == '-';
    number.remove_prefix(1);
  }
  // x * 100 rounded down, worked on the decimal digits (binary floating point would turn
  // 0.29 into 28): collect the digits, move the point by the exponent and by two places.
  std::string digits;
  // "0.29" gives digits "029" and point 1, then 3 after the two places, so all three digits are
  // whole: 29.
  long long point = 0;  // digits before the decimal point
  std::size_t i = 0;
  for (; i < number.size() && IsDigit(number[i]); ++i, ++point) digits += number[i];
  if (i < number.size() && number[i] == '.')
    for (++i; i < number.size() && IsDigit(number[i]); ++i) digits += number[i];
  // An "e" with nothing behind it is ignored; the test also makes number[j] readable.
  if (i + 1 < number.size() && (number[i] == 'e' || number[i] == 'E')) {
    std::size_t j = i + 1;
    const bool minus = number[j] == '-';
    if (number[j] == '-' || number[j] == '+') ++j;
    long long exponent = 0;
    for (; j < number.size() && IsDigit(number[j]); ++j)
      exponent = std::min(exponent * 10 + (number[j] - '0'), 1000LL);
    point += minus ? -exponent : exponent;
  }
  point += 2;
  long long percent = 0;
  bool restNonZero = false;
  for (std::size_t k = 0; k < digits.size(); ++k) {
    // The cap prevents overflow on long input and still lies far above INT16_MAX, so the final
    // clamp gives the same result.
    if (static_cast<long long>(k) < point)
      percent = std::min(percent * 10 + (digits[k] - '0'), 10'000'000LL);
    else
      restNonZero |= digits[k] != '0';
  }
  // Places past the last digit count as zeros: "1" has one digit and point 3, so 1 becomes 100.
  for (long long k = static_cast<long long>(digits.size()); k < point && percent != 0; ++k)
    percent = std::min(percent * 10, 10'000'000LL);
  // Rounding down goes away from zero here: "-0.295" leaves 29 and a rest, giving -30.
  if (negative) percent = -percent - (restNonZero ? 1 : 0);
  return static_cast<std::int16_t>(std::clamp<long long>(percent, INT16_MIN, INT16_MAX));
}

std::string SetiFolderFromPath(std::string_view path, HostSystem system) {
  const std::size_t slash = LastSeparator(path, system);
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

// The folder is kept in Windows-1252 like every setting; the file system speaks UTF-8.
std::string SetiSource::Folder() const {
  return Cp1252ToUtf8(settings_.rep_seti);
}

std::int16_t SetiSource::Progress() {
  const std::string path = Folder() + kSetiStateFile;
  if (!fs_.IsFile(path)) return 0;
  const auto text = fs_.ReadFile(path, kMaxTextFileBytes);
  return text ? SetiPercentFromState(*text) : 0;
}

std::int16_t SetiSource::CountWorkUnits(std::string_view pattern) {
  const std::string full = Folder() + std::string(pattern);
  const std::size_t slash = full.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
  // A view into full, which therefore has to outlive the listing.
  const std::string_view namePattern = std::string_view(full).substr(dir.size());
  long long count = 0;
  fs_.ForEachEntry(dir, [&count, namePattern](std::string_view name, bool isDirectory) {
    if (!isDirectory && WildcardMatch(name, namePattern)) ++count;
  });
  return static_cast<std::int16_t>(std::min<long long>(count, INT16_MAX));
}

std::span<const TokenRule> SetiSource::Tokens() const {
  static constexpr TokenRule kTokens[] = {{"%%seti_progress"}, {"%%seti_cache"}, {"%%seti_fini"}};
  return kTokens;
}

std::string_view SetiSource::Read(std::size_t token, int) {
  const std::int16_t n = token == 0 ? Progress() : token == 1 ? CachedUnits() : DoneUnits();
  value_ = IntText(n);
  return value_;
}

}  // namespace pixelune
