#pragma once
// Replaces the "%%name" tokens of live line templates by fresh values on every tick.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/display_lines.h"
#include "platform/clock.h"
#include "platform/memory_status.h"
#include "platform/regional_settings.h"

namespace pixelune {

class DiskSource;
class NetworkAddressSource;
class SetiSource;

// Motherboard Monitor readings; attached once that reader exists.
// What a Motherboard Monitor value measures: the three numbered sensor kinds, then the CPU's
// speed and load, which have one value each.
enum class MbmKind { Temp, Volt, Fan, Freq, Charge };

// The token name of a kind, as typed after "%%": "temp", "volt", "fan", "frq", "charge".
std::string_view MbmTokenName(MbmKind kind);

class SensorValues {
 public:
  virtual ~SensorValues() = default;
  // Decided once at start-up; while false every sensor token stays as typed.
  virtual bool MbmPresent() const = 0;
  // n counts from 1; Freq and Charge ignore it.
  virtual double MbmSensorValue(int n, MbmKind kind) = 0;
};

// The Winamp values in the order their tokens are replaced.
enum class WinampField {
  PlaylistLength,
  PlaylistPosition,
  SampleRate,
  Bitrate,
  TotalTime,
  ElapsedTime,
  RemainingTime,
  Title,
  Artist,
  Album,
  Year,
  Genre,
  Comment,
  TotalSeconds,
  ElapsedSeconds,
  RemainingSeconds
};

// The Winamp link; attached once it exists.
class WinampValues {
 public:
  virtual ~WinampValues() = default;
  // Called once at the start of each refresh tick, before any line is expanded.
  virtual void BeginTick() {}
  // Reads the current track's tags; called once for each line that holds "%%winamp".
  virtual void LoadWinampTrackInfo() = 0;
  // The field's text as shown; the tags are those of the latest LoadWinampTrackInfo.
  virtual std::string Value(WinampField field) = 0;
};

// What the expansion reads. Any source left null keeps its tokens as typed.
struct ExpanderSources {
  MemoryStatus* memory = nullptr;
  const RegionalSettings* regional = nullptr;
  const Clock* clock = nullptr;
  DiskSource* disks = nullptr;
  NetworkAddressSource* network = nullptr;
  SetiSource* seti = nullptr;
  SensorValues* sensors = nullptr;
  WinampValues* winamp = nullptr;
};

class VariableExpander : public LineExpander {
 public:
  // driveEntries: the drive list's entries, whose first characters are the disk letters.
  VariableExpander(ExpanderSources sources, std::vector<std::string> driveEntries = {})
      : sources_(sources), driveEntries_(std::move(driveEntries)) {}

  void SetDriveEntries(std::vector<std::string> entries) { driveEntries_ = std::move(entries); }
  void SetSensors(SensorValues* sensors) { sources_.sensors = sensors; }
  void SetWinamp(WinampValues* winamp) { sources_.winamp = winamp; }

  void ExpandVariables(DisplayLines& lines, const LineTexts& templates, int lineCount) override;

  // One template expanded, as ExpandVariables does for a live line holding "%%".
  std::string Expand(const std::string& lineTemplate);
  // The same into `text`, whose storage is reused: a line's text keeps its room from one
  // tick to the next, so a steady display expands without allocating.
  void ExpandInto(const std::string& lineTemplate, std::string& text);

 private:
  void ExpandMemory(std::string& text);
  MemoryCounts Memory();
  void ExpandSensors(std::string& text);
  void ExpandDisks(std::string& text);
  void ExpandWinamp(std::string& text);

  ExpanderSources sources_;
  std::vector<std::string> driveEntries_;
  // While a tick expands its lines, the memory counts read for the first line serve the
  // others: the same instant, one read of the system's figures instead of one per line. With
  // a clock they also serve the ticks of the next kMemorySampleNs: Linux renders its whole
  // memory report for each read, the largest cost of a steady refresh, and figures in Mo
  // shown twice a second look no different from ten times.
  bool inTick_ = false;
  std::optional<MemoryCounts> tickMemory_;
  std::int64_t tickMemoryNs_ = 0;

  // The last text formatted from a value, kept while the value stays: the clock reads whole
  // seconds and the refresh runs several times a second, and memory totals rarely move.
  template <class Value>
  class LastFormatted {
   public:
    template <class Format>
    const std::string& For(const Value& value, Format format) {
      if (!value_ || !(*value_ == value)) {
        text_ = format();
        value_ = value;
      }
      return text_;
    }

   private:
    std::optional<Value> value_;
    std::string text_;
  };
  LastFormatted<LocalDateTime> date_, time_;
  std::array<LastFormatted<std::uint64_t>, 6> memoryTexts_;
};

inline constexpr std::int64_t kMemorySampleNs = 500'000'000;

// Replaces every occurrence of token, left to right; inserted values are not searched again.
void ReplaceAll(std::string& text, std::string_view token, std::string_view value);

// Replaces the numbered token prefix + n where no further digit follows, so that "%%temp1"
// leaves "%%temp10" alone.
void ReplaceNumbered(std::string& text, std::string_view prefix, int n, std::string_view value);

// Whether text holds prefix + n with no digit after it.
bool HoldsNumbered(std::string_view text, std::string_view prefix, int n);

}  // namespace pixelune
