#pragma once
// What pixelune-mpris answers in Winamp's place: the state of the followed player as plain
// data, the answers to the Winamp commands, and the playlist file written for command 120.
// Qt-free, so the rules are tested without a bus.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "window_message_wire.h"

namespace pixelune::mpris {

struct Track {
  std::string url;
  std::string title;
  std::int64_t lengthUs = -1;  // unknown
  bool operator==(const Track&) const = default;
};

struct AudioRates {
  int sampleRateHz = 0;
  int bitrateKbps = 0;
};

// The followed player as Winamp would show it.
struct PlayerView {
  std::vector<Track> entries;  // empty while no track is loaded
  int current = 0;             // index of the current track in entries
  std::int64_t positionUs = 0;
  std::chrono::steady_clock::time_point sampledAt{};
  bool playing = false;
  double rate = 1.0;
  std::string ratesUrl;  // the track `rates` were read from
  AudioRates rates;
};

// The local path of a file:// URL (host empty or "localhost"), percent-decoded to the file
// system's bytes; nullopt for any other URL, and for a name holding a line break or NUL,
// which the playlist's line structure cannot carry.
std::optional<std::string> LocalPathFromFileUrl(const std::string& url);
// The line naming a track in the playlist: its local path, or the URL as it is with line
// breaks escaped, so no entry can add lines that shift the ones after it.
std::string PlaylistPathLine(const std::string& url);
// One header line, then "#EXTINF:<seconds>,<title>" and the path line per entry, CR LF.
std::string PlaylistText(const std::vector<Track>& entries);
// Writes `text` to folder/winamp.m3u through a temporary file renamed over it, so a reader
// never sees half a playlist. Empty on success, else the reason.
std::string WritePlaylist(const std::string& folder, const std::string& text);
// Sample rate and bit rate of a local regular file (TagLib); zeros when unreadable.
AudioRates ReadAudioRates(const std::string& path);

// Answers the Winamp commands from the latest view; shared by the bus side (writer) and the
// window-message server's thread (reader). The playlist file is written by Publish, on the
// bus side, once per new list: command 120 only answers, so a flood of it costs no writes
// and never holds the other answers up.
class WinampAnswers {
 public:
  explicit WinampAnswers(std::string folder) : folder_(std::move(folder)) {}

  void Publish(PlayerView view);
  // Playlist files written so far (diagnostics and tests).
  std::uint64_t PlaylistWrites() const;
  PlayerView View() const;
  std::int32_t Answer(const wire::Request& request);
  const std::string& Folder() const { return folder_; }
  // The last failure to write the playlist, once, for the log.
  std::string TakeWriteError();

 private:
  std::string folder_;
  mutable std::mutex mutex_;
  PlayerView view_;
  std::string writeError_, lastReported_;
  std::optional<std::vector<Track>> written_;  // the entries of the playlist file written
  std::uint64_t writes_ = 0;
};

}  // namespace pixelune::mpris
