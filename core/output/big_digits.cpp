#include "output/big_digits.h"

#include <algorithm>
#include <string_view>

#include "output/hd44780_charset.h"

namespace pixelune {
namespace {

// Cell pictures as letters: F full, U upper half, L lower half, T a bar at the top, B one at
// the bottom, E both, o a centred dot, . a dot at the bottom, space blank.
std::uint8_t PieceOfLetter(char c) {
  switch (c) {
    case 'F':
      return kDigitFull;
    case 'U':
      return kDigitUpper;
    case 'L':
      return kDigitLower;
    case 'T':
      return kDigitTop;
    case 'B':
      return kDigitBottom;
    case 'E':
      return kDigitTopBottom;
    case 'o':
      return kDigitDot;
    case '.':
      return kDigitDotLow;
    default:
      return kNoPiece;
  }
}

// Index 0-9 the digits, 10 ':', 11 '.'.
int IndexOf(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return c == ':' ? 10 : c == '.' ? 11 : -1;
}

// Two lines: the segments drawn with thin bars, so the middle one sits between the lines.
constexpr std::array<std::array<std::string_view, 2>, 12> kTwo = {{
    {"FTF", "FBF"},
    {"TF ", "BFB"},
    {"EEF", "FBB"},
    {"EEF", "BBF"},
    {"FBF", "  F"},
    {"FEE", "BBF"},
    {"FEE", "FBF"},
    {"TTF", "  F"},
    {"FEF", "FBF"},
    {"FEF", "BBF"},
    {"o", "o"},
    {" ", "."},
}};
// Four lines: half cells, the middle bar on the top half of the third line.
constexpr std::array<std::array<std::string_view, 4>, 12> kFour = {{
    {"FUF", "F F", "F F", "FLF"},
    {"UF ", " F ", " F ", "LFL"},
    {"UUF", "  F", "FUU", "FLL"},
    {"UUF", "  F", " UF", "LLF"},
    {"F F", "F F", "UUF", "  F"},
    {"FUU", "F  ", "UUF", "LLF"},
    {"FUU", "F  ", "FUF", "FLF"},
    {"UUF", "  F", "  F", "  F"},
    {"FUF", "F F", "FUF", "FLF"},
    {"FUF", "F F", "UUF", "LLF"},
    {" ", "o", "o", " "},
    {" ", " ", " ", "."},
}};

// The plain forms, as LCDd's text driver draws them: three lines and a blank fourth, or on
// two lines the lower two.
constexpr std::array<std::array<std::string_view, 3>, 12> kAscii = {{
    {" _ ", "| |", "|_|"},
    {"   ", "  |", "  |"},
    {" _ ", " _|", "|_ "},
    {" _ ", " _|", " _|"},
    {"   ", "|_|", "  |"},
    {" _ ", "|_ ", " _|"},
    {" _ ", "|_ ", "|_|"},
    {" _ ", "  |", "  |"},
    {" _ ", "|_|", "|_|"},
    {" _ ", "|_|", " _|"},
    {" ", ".", "."},
    {" ", " ", "."},
}};

}  // namespace

BigDigit BigDigitOf(char c, int lines) {
  BigDigit d;
  const int i = IndexOf(c);
  if (i < 0 || lines < 2) return d;
  const auto k = static_cast<std::size_t>(i);
  const bool four = lines >= 4;
  d.width = static_cast<int>(kAscii[k][0].size());
  for (std::size_t r = 0; r < (four ? 4u : 2u); ++r) {
    const std::string_view shape = four ? kFour[k][r] : kTwo[k][r];
    for (const char s : shape) d.pieces[r] += static_cast<char>(PieceOfLetter(s));
    if (four)
      d.text[r] = r < 3 ? std::string(kAscii[k][r]) : std::string(shape.size(), ' ');
    else
      d.text[r] = std::string(kAscii[k][r + 1]);
  }
  // Seven has no middle bar, so on two lines it would read as one.
  if (!four && i == 7) d.text[0] = " -|";
  // Where the picture is dark but the plain form is not, the module shows a blank.
  for (std::size_t r = 0; r < 4; ++r)
    for (std::size_t j = 0; j < d.pieces[r].size(); ++j)
      if (d.pieces[r][j] == static_cast<char>(kNoPiece) && d.text[r][j] != ' ')
        d.pieces[r][j] = static_cast<char>(kDigitBlank);
  return d;
}

void DrawBigText(std::string_view in, int lines, int columns, std::array<std::string, 4>& text,
                 std::array<std::string, 4>& pieces) {
  const std::size_t height = lines >= 4 ? 4 : 2;
  const auto width = static_cast<std::size_t>(std::max(columns, 0));
  for (std::size_t r = 0; r < 4; ++r) {
    text[r].clear();
    pieces[r].clear();
  }
  for (const char c : in) {
    if (text[0].size() >= width) break;
    if (c == ' ') {
      for (std::size_t r = 0; r < height; ++r) {
        text[r] += ' ';
        pieces[r] += static_cast<char>(kNoPiece);
      }
      continue;
    }
    const BigDigit d = BigDigitOf(c, static_cast<int>(height));
    for (std::size_t r = 0; r < height && d.width > 0; ++r) {
      text[r] += d.text[r];
      pieces[r] += d.pieces[r];
    }
  }
  for (std::size_t r = 0; r < height; ++r) {
    text[r].resize(width, ' ');
    pieces[r].resize(width, static_cast<char>(kNoPiece));
  }
}

}  // namespace pixelune
