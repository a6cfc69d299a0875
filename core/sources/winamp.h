#pragma once
// The media player link: Winamp's window asked by messages, its playlist file and the ID3v1
// tag of the track it plays. Within a refresh tick each question goes to the window once;
// the playlist is read again only when it changed.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/host_system.h"
#include "common/lcd_settings.h"
#include "platform/file_system.h"
#include "platform/prompts.h"
#include "platform/regional_settings.h"
#include "platform/window_messages.h"
#include "sources/media_player.h"
#include "sources/winamp_wire.h"

namespace pixelune {

inline constexpr const char* kWinampBrowseFilter = "Executable de winamp (winamp.exe)|winamp.exe";

// The six tag texts, Windows-1252, in the order they are handed over.
struct TrackTags {
  enum Index { kTitle, kArtist, kAlbum, kYear, kGenre, kComment };
  std::array<std::string, 6> texts;

  static TrackTags AllOf(std::string_view text) {
    TrackTags t;
    t.texts.fill(std::string(text));
    return t;
  }
  bool operator==(const TrackTags&) const = default;
};

// The 148 genre names, "|" between them.
extern const char* const kId3v1Genres;

// The name of genre g, or the empty text beyond the list.
std::string Id3v1GenreName(int g);

enum class TagStatus { Tagged, Untagged, Unreadable };

struct TagRead {
  TagStatus status = TagStatus::Unreadable;
  TrackTags tags;  // six empty texts unless Tagged
};

// The tag of a file, telling an untagged file from one that cannot be read (missing, not a
// regular file, no permission). The file is opened read-only and never waited on.
TagRead ReadId3v1TagStatus(FileSystem& fs, const std::string& path);

// The tag of a file; six empty texts when it has none or cannot be read.
TrackTags ReadId3v1Tag(FileSystem& fs, const std::string& path);

// Seconds as mm:ss: halves to even, minutes cut to their last two digits, a negative count
// keeps its sign in each field ("00:-1").
std::string FormatMinSec(double seconds);

// What a track without a tag shows (the three options under the tag frame).
enum class EmptyTagChoice { Nothing = 0, FileName = 1, FullPath = 2 };

// The title shown for the untagged track at `path` (file-system bytes, UTF-8), in
// Windows-1252: its file name is the part after the last folder separator of the system.
std::string UntaggedTitle(const std::string& path, EmptyTagChoice choice,
                          HostSystem system = kThisSystem);

// The Winamp folder from the path box: the text up to and including its last "/" or "\\"
// (a Windows path works as well), or empty.
std::string WinampFolderFromPath(std::string_view path);

// Enter in the path box or a file chosen by "Parcourir": the folder follows the text and the
// user is reminded to save. Nothing is written here.
void ApplyWinampPath(std::string_view pathBoxText, LcdSettings& settings, Prompts& prompts);

class WinampLink : public WinampValues {
 public:
  // The folder is read from the settings on every call, so a new folder counts at once.
  WinampLink(WindowMessages& windows, FileSystem& fs, const LcdSettings& settings,
             const RegionalSettings& regional)
      : windows_(windows), fs_(fs), settings_(settings), regional_(regional) {}

  // A new refresh tick: the answers of the last one are asked again.
  void BeginTick() override;

  // What an untagged track shows is the settings' winamp_option, read on every track.
  EmptyTagChoice GetEmptyTagChoice() const {
    return static_cast<EmptyTagChoice>(settings_.winamp_option);
  }

  // Looks up Winamp's window; every query below runs against the latest answer.
  bool FindPlayerWindow();
  bool WindowFound() const { return windowFound_; }

  // The path of the current playlist entry, as file-system bytes; empty without a window,
  // without the playlist file or when the file has no such line.
  std::string ReadCurrentFile();

  // FindPlayerWindow, then the current track's tags: six "0" without a playlist file, six
  // empty texts when the track cannot be read, the empty-tag choice for an untagged track.
  void LoadWinampTrackInfo() override;
  const TrackTags& Tags() const { return tags_; }

  std::string Value(WinampField field) override;
  // Whether the player plays (not paused, not stopped); false without its window.
  bool Playing();

  std::string PlaylistLength();
  std::string PlaylistPosition();
  std::string SampleRate();
  std::string Bitrate();
  std::string TotalTime();
  std::string ElapsedTime();
  std::string RemainingTime();
  std::string TotalSeconds();
  std::string ElapsedSeconds();
  std::string RemainingSeconds();

  // The playlist file: the folder (Windows-1252 in the settings) followed by "winamp.m3u".
  std::string PlaylistPath() const;

 private:
  using Question = std::pair<int, int>;  // command, wParam
  // One message; nullopt without a window or when it went unanswered. Asked once per tick;
  // while the window is slow, its last answer to the question stands in.
  std::optional<std::int32_t> Ask(int command, int wParam);
  std::string AskDecimal(int command, int wParam, long long add, const char* fallback);
  // Whether values are to be shown: the window answers, or is only slow.
  bool Reachable() const { return windowFound_ || stale_; }
  // Line `wanted` (from 1) of the playlist, streamed up to there; cached while the file
  // keeps its stamp.
  std::string PlaylistLine(const std::string& path, long long wanted);

  WindowMessages& windows_;
  FileSystem& fs_;
  const LcdSettings& settings_;
  const RegionalSettings& regional_;
  bool windowFound_ = false;
  TrackTags tags_;
  bool ticking_ = false;  // BeginTick was called: answers are kept for the tick
  bool tagsLoaded_ = false;
  bool stale_ = false;  // the window is slow: its last answers stand in
  std::map<Question, std::optional<std::int32_t>> asked_;  // this tick's answers
  std::map<Question, std::int32_t> last_;                  // the latest answer to each
  struct CachedLine {
    std::string path;
    long long wanted = 0;
    std::optional<FileStamp> stamp;
    std::string text;
  } playlistLine_;
};

}  // namespace pixelune
