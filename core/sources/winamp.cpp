#include "sources/winamp.h"

#include <cmath>

#include "common/cp1252.h"
#include "common/numbers.h"
#include "engine/number_format.h"

namespace pixelune {

const char* const kId3v1Genres =
    "Blues|Classic Rock|Country|Dance|Disco|Funk|Grunge|Hip-Hop|Jazz|Metal|New Age|Oldies|"
    "Other|Pop|R&B|Rap|Reggae|Rock|Techno|Industrial|Alternative|Ska|Death Metal|Pranks|"
    "Soundtrack|Euro-Techno|Ambient|Trip Hop|Vocal|Jazz+Funk|Fusion|Trance|Classical|"
    "Instrumental|Acid|House|Game|Sound Clip|Gospel|Noise|Alt. Rock|Bass|Soul|Punk|Space|"
    "Meditative|Instrumental Pop|Instrumental Rock|Ethnic|Gothic|Darkwave|Techno-Industrial|"
    "Electronic|Pop-Folk|Eurodance|Dream|Southern Rock|Comedy|Cult|Gangsta Rap|Top 40|"
    "Christian Rap|Pop/Punk|Jungle|Native American|Cabaret|New Wave|Phychedelic|Rave|"
    "Showtunes|Trailer|Lo-Fi|Tribal|Acid Punk|Acid Jazz|Polka|Retro|Musical|Rock & Roll|"
    "Hard Rock|Folk|Folk/Rock|National Folk|Swing|Fast-Fusion|Bebob|Latin|Revival|Celtic|"
    "Blue Grass|Avantegarde|Gothic Rock|Progressive Rock|Psychedelic Rock|Symphonic Rock|"
    "Slow Rock|Big Band|Chorus|Easy Listening|Acoustic|Humour|Speech|Chanson|Opera|"
    "Chamber Music|Sonata|Symphony|Booty Bass|Primus|Porn Groove|Satire|Slow Jam|Club|Tango|"
    "Samba|Folklore|Ballad|power Ballad|Rhythmic Soul|Freestyle|Duet|Punk Rock|Drum Solo|"
    "A Capella|Euro-House|Dance Hall|Goa|Drum & Bass|Club-House|Hardcore|Terror|Indie|"
    "Brit Pop|Negerpunk|Polsk Punk|Beat|Christian Gangsta Rap|Heavy Metal|Black Metal|"
    "Crossover|Comteporary Christian|Christian Rock|Merengue|Salsa|Trash Metal|Anime|JPop|"
    "Synth Pop";

namespace {

constexpr std::size_t kGenreCount = 148;

// A file of this size or less counts as untagged.
constexpr std::size_t kUntaggedMaxSize = 1024;
constexpr std::size_t kTagSize = 128;

// A NUL ends a field: what follows is the format's padding (or, in a comment, the track number
// of the 1.1 layout), never text.
std::string_view UpToNul(std::string_view field) {
  return field.substr(0, field.find('\0'));
}

std::string TrimBlanks(std::string_view field) {
  const std::size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = field.find_last_not_of(' ');
  return std::string(field.substr(first, last - first + 1));
}

std::string WithoutBlanks(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (char c : field)
    if (c != ' ') out += c;
  return out;
}

// Whole number nearest to x, halves to the even neighbour. Far beyond any play time the
// value is held, so the conversion stays defined.
long long RoundHalfEven(double x) {
  constexpr double kLimit = 1e15;
  if (!(x > -kLimit)) x = -kLimit;  // also catches NaN
  if (x > kLimit) x = kLimit;
  const double floor = std::floor(x);
  const double frac = x - floor;
  auto n = static_cast<long long>(floor);
  if (frac > 0.5 || (frac == 0.5 && n % 2 != 0)) ++n;
  return n;
}

// The last two characters of "0" followed by the number.
std::string LastTwo(long long v) {
  std::string t = IntText(v);
  t.insert(t.begin(), '0');
  return t.substr(t.size() - 2);
}

// Minutes and seconds of an mm:ss text as counted seconds; a part that is no number is 0.
int MinSecValue(std::string_view text) {
  const std::size_t colon = text.find(':');
  const auto part = [](std::string_view t) { return static_cast<int>(ParseInt16(t).value_or(0)); };
  if (colon == std::string_view::npos) return part(text) * 60;
  return part(text.substr(0, colon)) * 60 + part(text.substr(colon + 1));
}

}  // namespace

std::string Id3v1GenreName(int g) {
  static const auto names = [] {
    std::array<std::string_view, kGenreCount> out{};
    std::string_view rest = kId3v1Genres;
    for (std::size_t i = 0; i < kGenreCount; ++i) {
      const std::size_t bar = rest.find('|');
      out[i] = rest.substr(0, bar);
      rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
    }
    return out;
  }();
  if (g < 0 || static_cast<std::size_t>(g) >= kGenreCount) return {};
  return std::string(names[static_cast<std::size_t>(g)]);
}

TagRead ReadId3v1TagStatus(FileSystem& fs, const std::string& path) {
  TagRead out;
  if (path.empty()) return out;
  // One read of the last 1025 bytes tells both whether the file is longer than 1024 bytes
  // and what its tag holds.
  const auto tail = fs.ReadTail(path, kUntaggedMaxSize + 1);
  if (!tail) return out;
  out.status = TagStatus::Untagged;
  if (tail->size() <= kUntaggedMaxSize) return out;
  const std::string_view tag = std::string_view(*tail).substr(tail->size() - kTagSize);
  if (tag.substr(0, 3) != "TAG") return out;
  out.status = TagStatus::Tagged;
  auto& t = out.tags.texts;
  t[TrackTags::kTitle] = TrimBlanks(UpToNul(tag.substr(3, 30)));
  t[TrackTags::kArtist] = WithoutBlanks(UpToNul(tag.substr(33, 30)));
  t[TrackTags::kAlbum] = WithoutBlanks(UpToNul(tag.substr(63, 30)));
  t[TrackTags::kYear] = WithoutBlanks(UpToNul(tag.substr(93, 4)));
  t[TrackTags::kComment] = WithoutBlanks(UpToNul(tag.substr(97, 30)));
  t[TrackTags::kGenre] = Id3v1GenreName(static_cast<unsigned char>(tag[127]));
  return out;
}

TrackTags ReadId3v1Tag(FileSystem& fs, const std::string& path) {
  return ReadId3v1TagStatus(fs, path).tags;
}

std::string FormatMinSec(double seconds) {
  const long long n = RoundHalfEven(seconds);
  const long long m = n / 60;  // toward zero, so the seconds keep the sign of n
  const long long s = n - 60 * m;
  return LastTwo(m) + ":" + LastTwo(s);
}

// Paths are file-system bytes (UTF-8); the display shows Windows-1252.
std::string UntaggedTitle(const std::string& path, EmptyTagChoice choice, HostSystem system) {
  switch (choice) {
    case EmptyTagChoice::FileName:
      return Utf8ToCp1252(std::string(FileNamePart(path, system)));
    case EmptyTagChoice::FullPath:
      return Utf8ToCp1252(path);
    case EmptyTagChoice::Nothing:
      break;
  }
  return {};
}

std::string WinampFolderFromPath(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

void ApplyWinampPath(std::string_view pathBoxText, LcdSettings& settings, Prompts& prompts) {
  settings.rep_winamp = WinampFolderFromPath(pathBoxText);
  prompts.Message(
      "Winamp",
      "Winamp trouv\xE9 ! \n\rPensez \xE0 sauvegarder les param\xE8tres avant de quitter.",
      PromptIcon::Information, PromptButtons::Ok);
}

std::string WinampLink::PlaylistPath() const {
  // The folder is kept in Windows-1252 like every setting; the file system speaks UTF-8.
  return Cp1252ToUtf8(settings_.rep_winamp) + kWinampPlaylistFile;
}

void WinampLink::BeginTick() {
  ticking_ = true;
  tagsLoaded_ = false;
  asked_.clear();
  windows_.BeginTick();
}

bool WinampLink::FindPlayerWindow() {
  windowFound_ = windows_.FindWindow(kWinampWindowClass);
  stale_ = !windowFound_ && !last_.empty() && windows_.Slow(kWinampWindowClass);
  if (!windowFound_ && !stale_) last_.clear();  // gone: nothing of it is shown any more
  return windowFound_;
}

bool WinampLink::Playing() {
  if (!FindPlayerWindow() && !stale_) return false;
  const auto state = Ask(kWinampIsPlaying, 0);
  return state && *state == 1;
}

std::optional<std::int32_t> WinampLink::Ask(int command, int wParam) {
  const Question q{command, wParam};
  if (ticking_)
    if (const auto it = asked_.find(q); it != asked_.end()) return it->second;
  std::optional<std::int32_t> answer;
  if (windowFound_)
    if (const auto a = windows_.SendUserMessage(kWinampWindowClass, command, wParam))
      answer = static_cast<std::int32_t>(*a);  // the result is 32 bits wide
  if (answer) {
    last_[q] = *answer;
  } else if (Reachable() && windows_.Slow(kWinampWindowClass)) {
    // It missed the tick's budget: the last answer stands in rather than a default.
    stale_ = true;
    if (const auto it = last_.find(q); it != last_.end()) answer = it->second;
  }
  if (ticking_) asked_[q] = answer;
  return answer;
}

std::string WinampLink::AskDecimal(int command, int wParam, long long add, const char* fallback) {
  const auto r = Ask(command, wParam);
  return r ? IntText(*r + add) : std::string(fallback);
}

std::string WinampLink::ReadCurrentFile() {
  const auto index = Ask(kWinampWritePlaylist, 0);
  // A negative index names no entry (its line would be the header or nothing).
  if (!index || *index < 0) return {};
  // One header line, then two lines per entry; the path of entry r is line 2r + 3.
  return PlaylistLine(PlaylistPath(), 2LL * (*index + 1) + 1);
}

std::string WinampLink::PlaylistLine(const std::string& path, long long wanted) {
  CachedLine& c = playlistLine_;
  if (c.stamp && c.path == path && c.wanted == wanted && fs_.Stamp(path) == c.stamp) return c.text;
  // No path is this long; a line that is, is no entry.
  constexpr std::size_t kMaxLine = 65536;
  std::string line;
  long long n = 1;
  bool afterCr = false, tooLong = false;
  const auto stamp = fs_.ReadPieces(path, [&](std::string_view piece) {
    std::size_t i = 0;
    while (i < piece.size()) {
      // A line ends at a carriage return, with or without a line feed after it.
      if (afterCr) {
        afterCr = false;
        if (piece[i] == '\n') ++i;
        continue;
      }
      const std::size_t cr = piece.find('\r', i);
      const std::size_t end = cr == std::string_view::npos ? piece.size() : cr;
      if (n == wanted) {
        line.append(piece.substr(i, end - i));
        if (line.size() > kMaxLine) tooLong = true;
        if (cr != std::string_view::npos || tooLong) return false;  // read no further
      }
      if (cr == std::string_view::npos) break;
      ++n;
      afterCr = true;
      i = cr + 1;
    }
    return true;
  });
  c = {path, wanted, stamp, stamp && n == wanted && !tooLong ? line : std::string()};
  return c.text;  // empty also when the file has fewer lines than the entry needs
}

void WinampLink::LoadWinampTrackInfo() {
  if (ticking_ && tagsLoaded_) return;  // once per tick, for every line that shows them
  tagsLoaded_ = true;
  FindPlayerWindow();
  if (stale_) return;  // a slow window: the tags of its track stay
  if (!fs_.IsFile(PlaylistPath())) {
    tags_ = TrackTags::AllOf("0");
    return;
  }
  const std::string path = ReadCurrentFile();
  const TagRead read = ReadId3v1TagStatus(fs_, path);
  tags_ = read.tags;
  if (read.status != TagStatus::Untagged) return;
  tags_.texts[TrackTags::kTitle] = UntaggedTitle(path, GetEmptyTagChoice());
}

std::string WinampLink::PlaylistLength() {
  return AskDecimal(kWinampPlaylistLength, 0, 0, "0");
}

std::string WinampLink::PlaylistPosition() {
  return AskDecimal(kWinampPlaylistPosition, 0, 1, "0");
}

std::string WinampLink::SampleRate() {
  return AskDecimal(kWinampGetInfo, 0, 0, "0");
}

std::string WinampLink::Bitrate() {
  return AskDecimal(kWinampGetInfo, 1, 0, "0");
}

std::string WinampLink::TotalTime() {
  const auto seconds = Ask(kWinampGetTime, 1);
  return seconds ? FormatMinSec(*seconds) : "00:00";
}

std::string WinampLink::ElapsedTime() {
  const auto ms = Ask(kWinampGetTime, 0);
  return ms ? FormatMinSec(*ms / 1000.0) : "00:00";
}

std::string WinampLink::RemainingTime() {
  if (!Reachable()) return "00:00";
  const std::string elapsed = ElapsedTime();
  const std::string total = TotalTime();
  // Worked on the two-digit texts, as 16-bit numbers.
  const auto left = static_cast<std::int16_t>(MinSecValue(total) - MinSecValue(elapsed));
  return FormatMinSec(left);
}

std::string WinampLink::TotalSeconds() {
  return AskDecimal(kWinampGetTime, 1, 0, "1");
}

std::string WinampLink::ElapsedSeconds() {
  const auto ms = Ask(kWinampGetTime, 0);
  return ms ? IntText(RoundHalfEven(*ms / 1000.0)) : "1";
}

std::string WinampLink::RemainingSeconds() {
  if (!Reachable()) return "1";
  const auto position = Ask(kWinampGetTime, 0);
  const auto length = Ask(kWinampGetTime, 1);
  if (!position || !length) return "1";
  return NumberText(*length - *position / 1000.0, regional_);
}

std::string WinampLink::Value(WinampField field) {
  switch (field) {
    case WinampField::PlaylistLength:
      return PlaylistLength();
    case WinampField::PlaylistPosition:
      return PlaylistPosition();
    case WinampField::SampleRate:
      return SampleRate();
    case WinampField::Bitrate:
      return Bitrate();
    case WinampField::TotalTime:
      return TotalTime();
    case WinampField::ElapsedTime:
      return ElapsedTime();
    case WinampField::RemainingTime:
      return RemainingTime();
    case WinampField::Title:
      return tags_.texts[TrackTags::kTitle];
    case WinampField::Artist:
      return tags_.texts[TrackTags::kArtist];
    case WinampField::Album:
      return tags_.texts[TrackTags::kAlbum];
    case WinampField::Year:
      return tags_.texts[TrackTags::kYear];
    case WinampField::Genre:
      return tags_.texts[TrackTags::kGenre];
    case WinampField::Comment:
      return tags_.texts[TrackTags::kComment];
    case WinampField::TotalSeconds:
      return TotalSeconds();
    case WinampField::ElapsedSeconds:
      return ElapsedSeconds();
    case WinampField::RemainingSeconds:
      return RemainingSeconds();
  }
  return {};
}

}  // namespace pixelune
