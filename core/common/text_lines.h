#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace pixelune {

// Splits text into lines the way a text reader does: CR LF, a lone CR or a lone LF
// ends a line; a final line end does not start another line.
std::vector<std::string> SplitLines(std::string_view text);

// The text without the blanks, tabs and line ends around it.
std::string_view TrimBlanks(std::string_view text);

// Joins lines, each followed by CR LF, as the files the system writes.
std::string JoinCrLf(const std::vector<std::string>& lines);

// A value quoted in a message, short enough to read: control bytes as blanks, and past
// `max` bytes cut with an ellipsis (Windows-1252), so that a huge setting or answer cannot
// make a huge message.
inline constexpr std::size_t kExcerptBytes = 64;
std::string Excerpt(std::string_view text, std::size_t max = kExcerptBytes);

}  // namespace pixelune
