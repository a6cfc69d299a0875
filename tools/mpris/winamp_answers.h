#pragma once
// What pixelune-mpris answers in Winamp's place: the state of the followed player as plain
// data, the answers to the Winamp commands, and the playlist file kept up to date beside
// them. Qt-free, so the rules are tested without a bus.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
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
// window-message server's thread (reader).
//
// The playlist file is written when the answers start and again whenever the track or the
// list changes, by a thread of its own: Pixelune asks for the playlist only once the file
// exists, so a bridge that waited to be asked would never be asked. Command 120 then writes
// nothing; it answers the current index of the list as it lies on disk, so the index and
// the file always agree.
class WinampAnswers {
 public:
  explicit WinampAnswers(std::string folder);
  ~WinampAnswers();
  WinampAnswers(const WinampAnswers&) = delete;
  WinampAnswers& operator=(const WinampAnswers&) = delete;

  void Publish(PlayerView view);
  PlayerView View() const;
  std::int32_t Answer(const wire::Request& request);
  const std::string& Folder() const { return folder_; }
  // The last failure to write the playlist, once, for the log. A failed write is tried
  // again every second.
  std::string TakeWriteError();
  // Waits until the playlist of the latest view is on disk; false when the time ran out.
  bool WaitWritten(std::chrono::milliseconds timeout);
  // How many times the playlist file was written.
  int WriteCount() const;

 private:
  void WriterLoop();

  std::string folder_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  PlayerView view_;
  std::uint64_t listVersion_ = 1, writtenVersion_ = 0;
  int writtenCurrent_ = 0;
  int writes_ = 0;
  bool stop_ = false;
  std::string writeError_, lastReported_;
  std::thread writer_;
};

}  // namespace pixelune::mpris
