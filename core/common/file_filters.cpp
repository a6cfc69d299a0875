#include "common/file_filters.h"

#include <vector>

#include "common/cp1252.h"

namespace pixelune {

std::string FilterExtension(std::string_view filter, int index) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t bar = filter.find('|', start);
    parts.push_back(filter.substr(start, bar == std::string_view::npos ? bar : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  const std::size_t at = 2 * static_cast<std::size_t>(index - 1) + 1;
  if (index < 1 || at >= parts.size()) return {};
  const std::string_view pattern = parts[at];
  if (!pattern.starts_with("*.") || pattern.size() == 2) return {};
  const std::string_view ext = pattern.substr(2);
  if (ext.find_first_of("*?;. ") != std::string_view::npos) return {};
  return Cp1252ToUtf8(ext);
}

std::string WithDefaultExtension(const std::string& path, std::string_view filter, int chosenIndex,
                                 int defaultIndex, HostSystem system) {
  const std::string_view name = FileNamePart(path, system);
  // A dot past the first character starts an extension; ".profile" is a hidden name.
  if (name.empty() || name.find('.', 1) != std::string_view::npos) return path;
  // Only an entry that names a suffix gives one; "*.*" keeps the name as typed. The default
  // entry stands in only when the dialog could not say which entry was chosen.
  const std::string ext = FilterExtension(filter, chosenIndex >= 1 ? chosenIndex : defaultIndex);
  return ext.empty() ? path : path + "." + ext;
}

}  // namespace pixelune
