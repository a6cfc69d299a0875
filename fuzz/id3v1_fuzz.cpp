// ID3v1 tags: the last 128 bytes of a file over 1024 bytes decide everything. Fields never
// exceed their sizes, only the title keeps inner blanks, the genre is one of the 148 names or
// empty, the same tail read at two file sizes agrees, and a small file is untagged. The
// mm:ss form of any seconds count is two fields of two characters.
#include <cstring>
#include <set>

#include "fakes/fakes.h"
#include "fuzz_check.h"
#include "sources/winamp.h"

using namespace pixelune;
using pixelune::testkit::FakeFileSystem;

namespace {

const std::set<std::string>& GenreNames() {
  static const std::set<std::string> names = [] {
    std::set<std::string> out;
    for (int g = 0; g < 148; ++g) {
      const std::string n = Id3v1GenreName(g);
      FUZZ_CHECK(!n.empty() && n.find('|') == std::string::npos);
      out.insert(n);
    }
    FUZZ_CHECK(out.size() == 148);
    FUZZ_CHECK(Id3v1GenreName(-1).empty() && Id3v1GenreName(148).empty());
    return out;
  }();
  return names;
}

TagRead ReadAt(const std::string& bytes) {
  FakeFileSystem fs;
  fs.files["/music/track.mp3"] = bytes;
  return ReadId3v1TagStatus(fs, "/music/track.mp3");
}

bool AllEmpty(const TrackTags& t) {
  for (const auto& s : t.texts)
    if (!s.empty()) return false;
  return true;
}

void CheckMinSec(double seconds) {
  const std::string t = FormatMinSec(seconds);
  FUZZ_CHECK(t.size() == 5 && t[2] == ':');
  // Plain play times read back as their rounded count.
  if (seconds >= 0 && seconds < 6000 - 0.5) {
    for (std::size_t i : {0u, 1u, 3u, 4u}) FUZZ_CHECK(t[i] >= '0' && t[i] <= '9');
    const int back = ((t[0] - '0') * 10 + (t[1] - '0')) * 60 + (t[3] - '0') * 10 + (t[4] - '0');
    FUZZ_CHECK(t[3] <= '5');
    FUZZ_CHECK(back >= seconds - 0.5 && back <= seconds + 0.5);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::set<std::string>& genres = GenreNames();
  pixelune::fuzz::Bytes in(data, size);
  const std::uint8_t spare = in.Byte();  // how much longer the second file is
  std::string tag = in.Text(128);
  tag.resize(128, '\0');
  const std::string before = in.Rest();  // audio ahead of the tag

  std::string small = before.substr(0, 1024 - 128) + tag;
  std::string file = before + tag;
  if (file.size() <= 1024) file.insert(0, 1025 - file.size(), '\xFF');
  const TagRead r = ReadAt(file);

  FUZZ_CHECK(r.status != TagStatus::Unreadable);
  FUZZ_CHECK((r.status == TagStatus::Tagged) == (tag.compare(0, 3, "TAG") == 0));
  const auto& t = r.tags.texts;
  if (r.status != TagStatus::Tagged) {
    FUZZ_CHECK(AllEmpty(r.tags));
  } else {
    FUZZ_CHECK(t[TrackTags::kTitle].size() <= 30);
    FUZZ_CHECK(t[TrackTags::kArtist].size() <= 30);
    FUZZ_CHECK(t[TrackTags::kAlbum].size() <= 30);
    FUZZ_CHECK(t[TrackTags::kYear].size() <= 4);
    FUZZ_CHECK(t[TrackTags::kComment].size() <= 30);
    FUZZ_CHECK(t[TrackTags::kGenre].empty() || genres.count(t[TrackTags::kGenre]) == 1);
    FUZZ_CHECK(t[TrackTags::kGenre].empty() == (static_cast<unsigned char>(tag[127]) >= 148));
    const std::string& title = t[TrackTags::kTitle];
    FUZZ_CHECK(title.empty() || (title.front() != ' ' && title.back() != ' '));
    FUZZ_CHECK(tag.substr(3, 30).find(title) != std::string::npos);
    for (int i : {TrackTags::kArtist, TrackTags::kAlbum, TrackTags::kYear, TrackTags::kComment})
      FUZZ_CHECK(t[static_cast<std::size_t>(i)].find(' ') == std::string::npos);
    for (const std::string& text : t) FUZZ_CHECK(text.find('\0') == std::string::npos);
  }

  // The same tag behind more audio reads alike.
  const TagRead longer = ReadAt(std::string(1025u + spare * 37u, '\0') + file);
  FUZZ_CHECK(longer.status == r.status && longer.tags == r.tags);

  // 1024 bytes or fewer: untagged, whatever the tail holds.
  const TagRead shortFile = ReadAt(small);
  FUZZ_CHECK(shortFile.status == TagStatus::Untagged && AllEmpty(shortFile.tags));

  FakeFileSystem none;
  const TagRead missing = ReadId3v1TagStatus(none, "/music/track.mp3");
  FUZZ_CHECK(missing.status == TagStatus::Unreadable && AllEmpty(missing.tags));

  // The tag's first eight bytes also serve as a seconds count.
  double seconds = 0;
  std::memcpy(&seconds, tag.data(), sizeof seconds);
  CheckMinSec(seconds);
  std::int32_t whole = 0;
  std::memcpy(&whole, tag.data() + 8, sizeof whole);
  CheckMinSec(whole);
  CheckMinSec(whole / 1000.0);
  return 0;
}
