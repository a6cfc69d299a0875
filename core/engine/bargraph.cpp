#include "engine/bargraph.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/number_format.h"
#include "output/hd44780_charset.h"

namespace pixelune {
namespace {

// Cuts the next blank-ended part off the front of rest.
std::string_view NextPart(std::string_view& rest, bool& ended) {
  const std::size_t blank = rest.find(' ');
  if (blank == std::string_view::npos) {
    std::string_view part = rest;
    rest = {};
    ended = true;
    return part;
  }
  std::string_view part = rest.substr(0, blank);
  // Just one blank is removed, so two blanks in a row leave an empty part.
  rest.remove_prefix(blank + 1);
  return part;
}

std::optional<std::int16_t> PartNumber(std::string_view part, const RegionalSettings& regional) {
  const auto value = ParseRegionalNumber(part, regional);
  if (!value) return std::nullopt;
  return RoundToInt16(*value);
}

// Appends copies of cell until count copies are in or the text has reached `room` characters.
void AppendCells(std::string& out, const std::string& cell, long long count, std::size_t room) {
  if (cell.empty()) return;
  for (long long i = 0; i < count && out.size() < room; ++i) out += cell;
}

}  // namespace

std::string RenderBargraph(const DisplayLine& line, const LcdSettings& s,
                           const RegionalSettings& regional) {
  std::string unused;
  return RenderBargraph(line, s, regional, unused);
}

std::string RenderBargraph(const DisplayLine& line, const LcdSettings& s,
                           const RegionalSettings& regional, std::string& pieces) {
  pieces.clear();
  std::string_view rest = line.text;
  bool ended = false;
  const std::string_view bottomPart = NextPart(rest, ended);
  const std::string_view topPart = ended ? std::string_view{} : NextPart(rest, ended);
  const std::string_view valuePart = ended ? std::string_view{} : NextPart(rest, ended);
  const std::string_view label = ended ? std::string_view{} : rest;

  const auto bottom = PartNumber(bottomPart, regional);
  const auto top = PartNumber(topPart, regional);
  const auto value = PartNumber(valuePart, regional);
  if (!bottom || !top || !value) return kBargraphError;

  const int span = *top - *bottom;
  if (span == 0 || span < INT16_MIN || span > INT16_MAX) return kBargraphError;
  const int labelLength = static_cast<int>(std::min<std::size_t>(label.size(), 32767));
  const int w = s.C - labelLength - 3;
  if (w == 0) return kBargraphError;  // the cell width would divide by zero

  std::string out;
  int k = 3;
  if (!label.empty()) {
    out.assign(label);
    out += " [";
    k = 4;
  } else {
    out = "[";
  }
  // The bottom sets the span only; the value is not reduced by it.
  const double x = *value / (static_cast<double>(span) / w);
  const long long filled = x >= 1.0 ? static_cast<long long>(std::floor(x)) : 0;
  const long long empty = std::max(0LL, (s.C - labelLength - k) - filled + 1);
  const auto room = static_cast<std::size_t>(s.C);
  const std::size_t cellsFrom = out.size();
  AppendCells(out, s.barFill, filled, room);
  AppendCells(out, s.barEmpty, empty, room);
  if (s.barres_lisses == 1 && s.barFill.size() == 1 && s.barEmpty.size() == 1) {
    // One byte per cell: the pieces line up with the text. The part cell goes where the
    // plain form has its first empty cell, so without a slot it reads as today.
    pieces.assign(cellsFrom, static_cast<char>(kNoPiece));
    const std::size_t cells = out.size() - cellsFrom;
    const auto full =
        static_cast<std::size_t>(std::min<long long>(filled, static_cast<long long>(cells)));
    pieces.append(full, static_cast<char>(kBarColumns5));
    if (full < cells && x > 0) {
      const double fifths = std::floor((x - static_cast<double>(filled)) * 5);
      if (fifths >= 1) pieces += static_cast<char>(std::min(fifths, 4.0));
    }
    pieces.resize(cells + cellsFrom, static_cast<char>(kNoPiece));
    pieces += static_cast<char>(kNoPiece);  // the closing bracket
  }
  out += ']';
  return out;
}

std::string BargraphCaption(const std::string& fill, const std::string& empty) {
  std::string caption = "[";
  for (int i = 0; i < 4; ++i) caption += fill;
  for (int i = 0; i < 4; ++i) caption += empty;
  caption += ']';
  return caption;
}

}  // namespace pixelune
