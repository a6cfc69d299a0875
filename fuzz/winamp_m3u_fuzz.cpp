// winamp.m3u as Winamp's window indexes it: an entry is one whole line of the file (it starts
// the file or follows a line end, and ends at a CR or the end of the file), never holds a CR,
// and reads alike whether the lines end in CR or in CR LF. The track loaded from it shows
// the tag of that file or, untagged, its path.
#include "common/cp1252.h"
#include "fakes/fakes.h"
#include "fuzz_check.h"
#include "sources/winamp.h"

using namespace pixelune;
using namespace pixelune::testkit;

namespace {

constexpr const char* kFolder = "/music/";
constexpr const char* kPlaylist = "/music/winamp.m3u";

struct Player {
  FakeWindowMessages windows;
  FakeFileSystem fs;
  LcdSettings settings;
  FakeRegional regional;
  WinampLink link{windows, fs, settings, regional};

  Player(const std::string& playlist, std::int64_t index) {
    settings.rep_winamp = kFolder;
    windows.windows.insert(kWinampWindowClass);
    windows.answers[{kWinampWritePlaylist, 0}] = index;
    fs.files[kPlaylist] = playlist;
    link.FindPlayerWindow();
  }
};

std::string Current(const std::string& playlist, std::int64_t index) {
  Player p(playlist, index);
  return p.link.ReadCurrentFile();
}

// True when `entry` is a whole line of `text` somewhere.
bool IsLine(const std::string& text, const std::string& entry) {
  for (std::size_t at = text.find(entry); at != std::string::npos; at = text.find(entry, at + 1)) {
    const bool starts = at == 0 || text[at - 1] == '\r' ||
                        (text[at - 1] == '\n' && at >= 2 && text[at - 2] == '\r');
    const std::size_t end = at + entry.size();
    if (starts && (end == text.size() || text[end] == '\r')) return true;
  }
  return false;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pixelune::fuzz::Bytes in(data, size);
  // Winamp's answer is 32 bits; small indexes are the interesting ones, negatives included.
  const auto index = static_cast<std::int64_t>(static_cast<std::int8_t>(in.Byte()));
  const std::string text = in.Rest();

  const std::string entry = Current(text, index);
  FUZZ_CHECK(entry.find('\r') == std::string::npos);
  if (index < 0) FUZZ_CHECK(entry.empty());
  if (!entry.empty()) FUZZ_CHECK(IsLine(text, entry));

  // Line ends in CR or CR LF make no difference to a file without other line feeds.
  std::string bare;
  for (char c : text)
    if (c != '\n') bare += c;
  const std::string withCr = Current(bare, index);
  FUZZ_CHECK(withCr == Current(Replace(bare, "\r", "\r\n"), index));
  if (text.find('\n') == std::string::npos) FUZZ_CHECK(withCr == entry);

  // The track: its path's tag, or the path itself when untagged; no window answers no entry.
  if (!entry.empty() && entry != kPlaylist) {
    Player p(text, index);
    p.settings.winamp_option = static_cast<std::int16_t>(EmptyTagChoice::FullPath);
    p.fs.files[entry] = "short";
    p.link.LoadWinampTrackInfo();
    FUZZ_CHECK(p.link.Tags().texts[TrackTags::kTitle] == Utf8ToCp1252(entry));
    for (std::size_t i = 1; i < 6; ++i) FUZZ_CHECK(p.link.Tags().texts[i].empty());

    std::string tagged(1100, '\0');
    tagged.replace(1100 - 128, 3, "TAG");
    tagged.replace(1100 - 125, 5, "Title");
    tagged[1099] = 17;  // Rock
    p.fs.files[entry] = tagged;
    p.link.LoadWinampTrackInfo();
    FUZZ_CHECK(p.link.Tags().texts[TrackTags::kTitle].rfind("Title", 0) == 0);
    FUZZ_CHECK(p.link.Tags().texts[TrackTags::kGenre] == "Rock");
  }
  Player gone(text, index);
  gone.windows.windows.clear();
  gone.link.FindPlayerWindow();
  FUZZ_CHECK(gone.link.ReadCurrentFile().empty());
  gone.fs.files.erase(kPlaylist);
  gone.link.LoadWinampTrackInfo();
  FUZZ_CHECK(gone.link.Tags() == TrackTags::AllOf("0"));
  return 0;
}
