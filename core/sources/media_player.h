#pragma once
// The media player tokens ("%%winamp_..."): playlist, rates, times and the track's tags.
#include <string>

#include "engine/source_registry.h"

namespace pixelune {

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

class MediaPlayerSource : public Source {
 public:
  explicit MediaPlayerSource(WinampValues* winamp) : winamp_(winamp) {}
  void SetWinamp(WinampValues* winamp) { winamp_ = winamp; }

  std::span<const TokenRule> Tokens() const override;
  std::string_view Gate() const override { return "%%winamp"; }
  void BeginTick() override {
    if (winamp_) winamp_->BeginTick();
  }
  bool BeginLine() override;
  std::string_view Read(std::size_t token, int index) override;

 private:
  WinampValues* winamp_;
  std::string value_;  // the last read
};

}  // namespace pixelune
