/*
 * Parses decimal text with std::from_chars, which ignores the locale, and accepts a number only if
 * the whole text was used.
 */
#include "common/numbers.h"

#include <charconv>
#include <limits>

namespace pixelune {

std::optional<std::int16_t> ParseInt16(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // from_chars does not take a leading plus, so it is removed first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::int16_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A value out of range, such as 40000, sets ec; leftover text, as in 12a, leaves end short.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<long long> ParseWhole(std::string_view text) {
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<int> ParseWholeInt(std::string_view text) {
  const auto value = ParseWhole(text);
  // The range is tested while the value is still a long long, because the cast could change it.
  if (!value || *value < std::numeric_limits<int>::min() ||
      *value > std::numeric_limits<int>::max())
    return std::nullopt;
  return static_cast<int>(*value);
}

std::string IntText(long long value) {
  return std::to_string(value);
}

}  // namespace pixelune
