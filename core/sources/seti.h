#pragma once
// SETI Commander's work-unit progress and counts, read from its folder on every call.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/host_system.h"
#include "common/lcd_settings.h"
#include "engine/source_registry.h"
#include "platform/file_system.h"

namespace pixelune {

inline constexpr const char* kSetiStateFile = "Work0/state.sah";
inline constexpr const char* kSetiTodoPattern = "Todo/scmd_work_unit.*";
inline constexpr const char* kSetiDonePattern = "Done/scmd_work_unit.*";

// File-name wildcards as Windows reads them: "*" and "?", case-insensitive, and a pattern
// ending in ".*" also matches the name without any extension.
bool WildcardMatch(std::string_view name, std::string_view pattern);

// The progress fraction of the state file's text as a whole percent, rounded down and
// computed on the decimal digits (so "0.29" is 29, which binary floating point would
// turn into 28). Missing fifth line or no number: 0.
std::int16_t SetiPercentFromState(std::string_view stateText);

// The SETI Commander folder from the path box: the text up to and including its last folder
// separator ("/", on Windows "\" as well), or empty.
std::string SetiFolderFromPath(std::string_view path, HostSystem system = kThisSystem);

class SetiSource : public Source {
 public:
  // Reads the folder from the settings on every call, so a new folder counts at once.
  SetiSource(FileSystem& fs, const LcdSettings& settings) : fs_(fs), settings_(settings) {}

  std::span<const TokenRule> Tokens() const override;
  std::string_view Gate() const override { return "%%seti"; }
  bool BeginLine() override { return true; }
  std::string_view Read(std::size_t token, int index) override;

  // Percent done of the current work unit; 0 when the state file is missing, unreadable
  // or too short.
  std::int16_t Progress();
  std::int16_t CachedUnits() { return CountWorkUnits(kSetiTodoPattern); }
  std::int16_t DoneUnits() { return CountWorkUnits(kSetiDonePattern); }
  // Files (not folders) matching the folder followed by the pattern; 0 when it cannot be
  // listed. The pattern's wildcards are in its last part only.
  std::int16_t CountWorkUnits(std::string_view pattern);

 private:
  std::string Folder() const;

  FileSystem& fs_;
  const LcdSettings& settings_;
  std::string value_;  // the last read
};

}  // namespace pixelune
