// One line holding every Winamp token: window lookup, one message per token, the playlist
// read up to the current entry and the tag read, on the real file system.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fakes/fakes.h"
#include "linux_file_system.h"
#include "sources/builtin.h"
#include "sources/winamp.h"

namespace pixelune {
namespace {

using namespace testkit;

constexpr const char* kAllTokens =
    "%%winamp_total %%winamp_position %%winamp_sample %%winamp_bit %%winamp_t_total "
    "%%winamp_t_ecoule %%winamp_t_restant %%winamp_titre %%winamp_artiste %%winamp_album "
    "%%winamp_annee %%winamp_genre %%winamp_comment %%winamp_s_total %%winamp_s_ecoule "
    "%%winamp_s_restant";

// Owns a temporary folder with one tagged track and a playlist naming it `entries` times. The
// playlist's text is kept so that Run can write the same file again when asked.
struct BenchFolder {
  std::filesystem::path dir;
  std::string playlistText;

  explicit BenchFolder(int entries) {
    // mkdtemp replaces the X's in place, so the template has to be a writable array, not a pointer
    // to a literal.
    char tmpl[] = "/tmp/pixelune-winamp-bench-XXXXXX";
    dir = ::mkdtemp(tmpl);
    // An ID3v1 tag, 128 bytes with fixed offsets: "TAG" and a 30-byte title end at 33, the artist
    // starts there, and the padding to 127 leaves the last byte for the genre, here 17.
    std::string tag = "TAGBench title";
    tag.resize(33, ' ');
    tag += "The Who";
    tag.resize(127, ' ');
    tag += '\x11';
    // The tag must be the file's last 128 bytes; the 4 MiB of zeros before it give the track the
    // bulk of a real one.
    std::ofstream(dir / "track.mp3", std::ios::binary) << std::string(4 << 20, '\0') << tag;
    playlistText = "#EXTM3U\r\n";
    for (int i = 0; i < entries; ++i)
      playlistText += "#EXTINF:180,Artist - Title " + std::to_string(i) + "\r\n" +
                      (dir / "track.mp3").string() + "\r\n";
    std::ofstream(dir / "winamp.m3u", std::ios::binary) << playlistText;
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  ~BenchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

void Run(benchmark::State& state, bool rewritePlaylist) {
  const int entries = static_cast<int>(state.range(0));
  BenchFolder folder(entries);
  FakeWindowMessages windows;
  windows.windows.insert(kWinampWindowClass);
  // Answers are keyed by command and parameter. Positions count from 0, so entries - 1 is the last
  // track and the playlist has to be read to its end: 999 for 1000 entries. The elapsed time is in
  // milliseconds (65432 is 1:05), the length in seconds.
  windows.answers = {{{kWinampPlaylistLength, 0}, entries},
                     {{kWinampPlaylistPosition, 0}, entries - 1},
                     {{kWinampWritePlaylist, 0}, entries - 1},
                     {{kWinampGetInfo, 0}, 44100},
                     {{kWinampGetInfo, 1}, 192},
                     {{kWinampGetTime, 0}, 65432},
                     {{kWinampGetTime, 1}, 183}};
  LinuxFileSystem files;
  const std::string playlist = (folder.dir / "winamp.m3u").string();
  if (rewritePlaylist)
    windows.onMessage = [&](int command, std::int64_t) {
      // Runs inside the timed expansion, so the cost of writing the file is part of this variant's
      // result.
      if (command == kWinampWritePlaylist) files.WriteFile(playlist, folder.playlistText);
    };
  FakeRegional regional;
  LcdSettings settings;
  settings.rep_winamp = folder.dir.string() + "/";
  WinampLink link(windows, files, settings, regional);
  BuiltinExpander expander({.regional = &regional, .winamp = &link});
  const std::string line = kAllTokens;
  for (auto _ : state) {
    // Emptied every round so that the fake's records do not pile up over the iterations.
    windows.sent.clear();
    windows.lookups.clear();
    benchmark::DoNotOptimize(expander.Expand(line));
  }
}

void BM_WinampLineEveryToken(benchmark::State& state) { Run(state, false); }
// One entry against a thousand shows what the playlist's length adds to the line.
BENCHMARK(BM_WinampLineEveryToken)->Arg(1)->Arg(1000);

// The fake window rewrites the playlist on request, as the player does.
void BM_WinampLineEveryTokenWithPlaylistWrite(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_WinampLineEveryTokenWithPlaylistWrite)->Arg(1)->Arg(1000);

}  // namespace
}  // namespace pixelune
