#pragma once
// Locale-independent number reading and writing for files and device text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pixelune {

// A whole number in the 16-bit signed range, with optional sign, blanks around it allowed.
std::optional<std::int16_t> ParseInt16(std::string_view text);

// The whole text as a whole number, optional "-", nothing else around it.
std::optional<long long> ParseWhole(std::string_view text);
// ParseWhole, and within int's range.
std::optional<int> ParseWholeInt(std::string_view text);

// Plain decimal text, "-" for a negative value.
std::string IntText(long long value);

}  // namespace pixelune
