/*
 * Turns the followed player's state into Winamp-style numeric answers and keeps an M3U playlist
 * file in step with it. Publish stores a new view under mutex_ and raises listVersion_ when the
 * list or current index changes, which wakes the writer thread started by the constructor. That
 * thread builds the text under the lock but writes the file with the lock released, so Answer,
 * which reads the same view, does not wait for the disk. The list is up to date on disk when
 * writtenVersion_ equals listVersion_.
 */
#include "winamp_answers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "sources/winamp_wire.h"
#include "system_error.h"

namespace pixelune::mpris {
namespace {

constexpr std::int64_t kMicro = 1'000'000;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `prefix` must be in lower case, since only the characters of `s` are lowered. The cast to
// unsigned char is needed because tolower is undefined for negative values.
bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// Saturates instead of wrapping: a value of 3,000,000,000 becomes 2,147,483,647.
std::int32_t Clamp32(std::int64_t v) {
  constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v < lo ? lo : v > hi ? hi : v);
}

// Whole seconds, halves up; -1 stays "unknown".
std::int64_t Seconds(std::int64_t us) {
  return us < 0 ? -1 : (us + kMicro / 2) / kMicro;
}

// Each CR or LF becomes a blank, so "a\r\nb" gives two blanks between the letters, and NULs are
// dropped. A title can then not break the one-line #EXTINF entry.
std::string OneLine(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r' || c == '\n')
      out += ' ';
    else if (c != '\0')
      out += c;
  }
  return out;
}

// The index of the current track, the first entry when the player's is out of range.
int CurrentIndex(const PlayerView& v) {
  // Also gives 0 for an empty list, so callers must check for entries before indexing with it.
  return v.current >= 0 && static_cast<std::size_t>(v.current) < v.entries.size() ? v.current : 0;
}

}  // namespace

std::optional<std::string> LocalPathFromFileUrl(const std::string& url) {
  if (!StartsWithNoCase(url, "file://")) return std::nullopt;
  const std::size_t slash = url.find('/', 7);
  if (slash == std::string::npos) return std::nullopt;
  const std::string host = url.substr(7, slash - 7);
  if (!host.empty() && !StartsWithNoCase(host, "localhost")) return std::nullopt;
  // The test above matches a prefix only. "localhost" has 9 characters, so this length limit turns
  // away longer hosts that merely begin with it.
  if (host.size() > 9) return std::nullopt;
  std::string path;
  for (std::size_t i = slash; i < url.size(); ++i) {
    char c = url[i];
    if (c == '%') {
      if (i + 2 >= url.size()) return std::nullopt;
      const int hi = HexValue(url[i + 1]), lo = HexValue(url[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      c = static_cast<char>(hi * 16 + lo);
      i += 2;
    }
    // Tested after decoding, so an escaped "%0A" is refused just like a raw line break.
    if (c == '\0' || c == '\r' || c == '\n') return std::nullopt;
    path += c;
  }
  return path;
}

std::string PlaylistPathLine(const std::string& url) {
  // A file URL refused for holding "%0A" falls through to the loop and is written still escaped,
  // so it stays on one line.
  if (auto local = LocalPathFromFileUrl(url)) return *local;
  std::string out;
  for (char c : url) {
    if (c == '\r')
      out += "%0D";
    else if (c == '\n')
      out += "%0A";
    else if (c == '\0')
      out += "%00";
    else
      out += c;
  }
  return out;
}

std::string PlaylistText(const std::vector<Track>& entries) {
  std::string text = "#EXTM3U\r\n";
  for (const Track& t : entries) {
    // A track of 1,500,000 µs is written as 2 seconds, and one of unknown length as -1.
    text += "#EXTINF:" + std::to_string(Seconds(t.lengthUs)) + "," + OneLine(t.title) + "\r\n";
    text += PlaylistPathLine(t.url) + "\r\n";
  }
  return text;
}

std::string WritePlaylist(const std::string& folder, const std::string& text) {
  std::string dir = folder;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  const std::string target = dir + "/" + kWinampPlaylistFile;
  // The temporary file sits in the target's own folder because rename replaces a file atomically
  // only within one file system.
  std::string temp = dir + "/.winamp.m3u.XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return target + " : " + SystemErrorText(errno);
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // A signal may interrupt the write before any byte is taken; that is no failure, so the same
    // part is tried again. Short writes go on from `done`.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // Saved now because close may overwrite errno before the reason is reported.
  const int writeErrno = errno;
  const bool closed = ::close(fd) == 0;
  // The order matters: the rename runs only after a complete write and a successful close, so a
  // failure leaves the former playlist in place.
  if (done != text.size() || !closed || ::rename(temp.c_str(), target.c_str()) != 0) {
    // The text is made before unlink, which could change errno.
    const std::string why = SystemErrorText(done != text.size() ? writeErrno : errno);
    ::unlink(temp.c_str());
    return target + " : " + why;
  }
  return {};
}

AudioRates ReadAudioRates(const std::string& path) {
  // Only regular files: opening a FIFO or a device could wait for ever.
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  // `true` asks TagLib to read the audio properties, and Fast keeps the reading to a minimum at
  // the cost of precision.
  TagLib::FileRef file(path.c_str(), true, TagLib::AudioProperties::Fast);
  if (file.isNull() || file.audioProperties() == nullptr) return {};
  return {file.audioProperties()->sampleRate(), file.audioProperties()->bitrate()};
}

WinampAnswers::WinampAnswers(std::string folder) : folder_(std::move(folder)) {
  writer_ = std::thread([this] { WriterLoop(); });
}

// stop_ is set under the mutex so the writer cannot miss it between its test and its wait. join
// then lasts until a write under way has ended; a list not yet started on is left unwritten.
WinampAnswers::~WinampAnswers() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  writer_.join();
}

void WinampAnswers::Publish(PlayerView view) {
  std::lock_guard lock(mutex_);
  // Position, play state and rates change without touching the file. The indexes are compared as
  // corrected by CurrentIndex, so going from -1 to 0 is no change.
  const bool listChanged =
      view.entries != view_.entries || CurrentIndex(view) != CurrentIndex(view_);
  view_ = std::move(view);
  if (listChanged) {
    ++listVersion_;
    // The writer and WaitWritten sleep on the same condition variable, so waking just one could
    // wake the wrong one.
    changed_.notify_all();
  }
}

PlayerView WinampAnswers::View() const {
  std::lock_guard lock(mutex_);
  return view_;
}

// Gives a failure once however often the retries repeat it, and an empty string in between. A
// different text is reported again.
std::string WinampAnswers::TakeWriteError() {
  std::lock_guard lock(mutex_);
  if (writeError_.empty()) lastReported_.clear();  // a later failure is news again
  if (writeError_ == lastReported_) return {};
  lastReported_ = writeError_;
  return writeError_;
}

// Returns false if the latest list is still not on disk when the time is up, for instance while
// writes keep failing.
bool WinampAnswers::WaitWritten(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return writtenVersion_ == listVersion_; });
}

int WinampAnswers::WriteCount() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

void WinampAnswers::WriterLoop() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    if (writtenVersion_ == listVersion_) {
      // Needs no condition of its own: the loop tests stop_ and the versions again after every
      // wake-up, spurious ones included.
      changed_.wait(lock);
      continue;
    }
    // Changes that come while a write runs are taken together by the next one.
    const std::uint64_t version = listVersion_;
    const std::string text = PlaylistText(view_.entries);
    const int current = CurrentIndex(view_);
    lock.unlock();
    std::string error = WritePlaylist(folder_, text);
    lock.lock();
    ++writes_;
    writeError_ = std::move(error);
    if (writeError_.empty()) {
      // Records the version taken before unlocking, not the present one. If Publish raised
      // listVersion_ from 5 to 6 during the write, 5 is stored here and the loop writes again.
      writtenVersion_ = version;
      writtenCurrent_ = current;
      changed_.notify_all();
    } else {
      // Retries after a second. The condition looks at stop_ alone, so new lists do not shorten
      // the pause but shutdown does.
      changed_.wait_for(lock, std::chrono::seconds(1), [this] { return stop_; });
    }
  }
}

std::int32_t WinampAnswers::Answer(const wire::Request& request) {
  std::lock_guard lock(mutex_);
  const PlayerView& v = view_;
  const bool loaded = !v.entries.empty();
  const int current = CurrentIndex(v);
  const Track* track = loaded ? &v.entries[static_cast<std::size_t>(current)] : nullptr;
  switch (request.lParam) {
    case kWinampIsPlaying:
      return loaded && v.playing ? 1 : 0;
    case kWinampGetTime:
      if (track == nullptr) return 0;
      if (request.wParam == 0) {
        // The position is carried forward from its sample: 10 s sampled 2 s ago at rate 1.5 gives
        // 13 s, answered as 13000 ms. It is capped at the track's length when that is known, and
        // at 0 below.
        std::int64_t us = v.positionUs;
        if (v.playing) {
          const auto ran = std::chrono::duration_cast<std::chrono::microseconds>(
              std::chrono::steady_clock::now() - v.sampledAt);
          us += static_cast<std::int64_t>(static_cast<double>(ran.count()) * v.rate);
        }
        if (track->lengthUs > 0 && us > track->lengthUs) us = track->lengthUs;
        return Clamp32(us < 0 ? 0 : us / 1000);
      }
      if (request.wParam == 1) return Clamp32(Seconds(track->lengthUs));
      return 0;
    case kWinampWritePlaylist:
      // The index belonging to the file on disk, which may lag behind the view while a write is
      // pending, so that index and file agree.
      return writtenCurrent_;
    case kWinampPlaylistLength:
      return Clamp32(static_cast<std::int64_t>(v.entries.size()));
    case kWinampPlaylistPosition:
      return current;
    case kWinampGetInfo:
      // Rates are read separately from the view's track, so they count only when their URL
      // matches; otherwise a new track would show the former one's rates.
      if (track == nullptr || v.ratesUrl != track->url) return 0;
      if (request.wParam == 0) return v.rates.sampleRateHz;
      if (request.wParam == 1) return v.rates.bitrateKbps;
      return 0;
    default:
      return 0;
  }
}

}  // namespace pixelune::mpris
