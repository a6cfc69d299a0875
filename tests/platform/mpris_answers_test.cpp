/*
 * Checks how a media player's state becomes Winamp's numeric replies and an M3U playlist on disk.
 * The free functions are tried first: they turn URLs into playlist lines, build the text, replace
 * the file and read audio rates. WinampAnswers then joins them: a view handed to Publish() is what
 * Answer() replies from, and it also decides whether winamp.m3u is rewritten. That writing
 * finishes apart from Publish(), so the tests call WaitWritten() before they read the file or
 * count its writes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/peer_program.h"
#include "winamp_answers.h"
#include "window_peer.h"

namespace pixelune::mpris {
namespace {

using testkit::TempDir;

TEST(MprisAnswers, FileUrlsBecomeLocalPathsOnlyWhenTheyAreSafeLines) {
  struct Case {
    const char* url;
    const char* line;  // the playlist line
  };
  // A file URL is decoded only if the result is a local path that fits on one line. Another host,
  // a broken escape, or an encoded CR, LF or NUL leaves the whole URL as it was: a decoded %0A
  // would split the line and shift each one after it. Raw line breaks in other text are escaped
  // instead, for the same reason.
  const Case cases[] = {
      {"file:///music/My%20Song.mp3", "/music/My Song.mp3"},
      {"FILE://localhost/a%2fb%C3%A9.mp3", "/a/b\xC3\xA9.mp3"},
      {"file:///latin1%E9.mp3", "/latin1\xE9.mp3"},  // file-system bytes, not text
      {"file:///100%25.mp3", "/100%.mp3"},
      {"file://server/share/x.mp3", "file://server/share/x.mp3"},
      {"file:///bad%2", "file:///bad%2"},
      {"file:///bad%zz.mp3", "file:///bad%zz.mp3"},
      {"file:///a%0Ab.mp3", "file:///a%0Ab.mp3"},
      {"file:///a%0db.mp3", "file:///a%0db.mp3"},
      {"file:///a%00b.mp3", "file:///a%00b.mp3"},
      {"https://x.example/a b", "https://x.example/a b"},
      {"weird\r\nline", "weird%0D%0Aline"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PlaylistPathLine(c.url), c.line) << c.url;
}

TEST(MprisAnswers, PlaylistHasAHeaderThenTwoLinesPerEntry) {
  EXPECT_EQ(PlaylistText({}), "#EXTM3U\r\n");
  // Lengths are in microseconds and the playlist has whole seconds, rounded to nearest: 2'499'999
  // gives 2 and 2'500'000 gives 3. An unknown length stays -1, and the line break in the title
  // becomes a space.
  EXPECT_EQ(PlaylistText({{"file:///a.mp3", "A\nB", 2'499'999},
                          {"http://s", "", -1},
                          {"file:///c.mp3", "C", 2'500'000}}),
            "#EXTM3U\r\n#EXTINF:2,A B\r\n/a.mp3\r\n#EXTINF:-1,\r\nhttp://s\r\n"
            "#EXTINF:3,C\r\n/c.mp3\r\n");
}

TEST(MprisAnswers, PlaylistIsReplacedWholeOrNotAtAll) {
  TempDir dir;
  const std::string target = dir.str() + "/winamp.m3u";
  // An empty string means success, anything else is the error. The folder is passed with its
  // trailing slash.
  EXPECT_EQ(WritePlaylist(dir.str() + "/", "one\r\n"), "");
  EXPECT_EQ(testkit::Slurp(target), "one\r\n");
  EXPECT_NE(WritePlaylist(dir.str() + "/missing", "two\r\n"), "");
  EXPECT_EQ(testkit::Slurp(target), "one\r\n");
  std::size_t files = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path)) ++files;
  EXPECT_EQ(files, 1u) << "a temporary file was left behind";
}

TEST(MprisAnswers, AnswersFollowTheView) {
  TempDir dir;
  WinampAnswers answers(dir.str());
  // The command goes last in the message, after its parameter w, although it comes first here.
  auto ask = [&](std::int64_t command, std::int64_t w) {
    return answers.Answer({wire::kUserMessage, w, command});
  };
  PlayerView v;
  // Microseconds again: this length must come back as 7530 whole seconds (105 with 1), while the
  // position 89'400'000 comes back as 89400 milliseconds (105 with 0).
  v.entries = {{"file:///a.mp3", "A", 7'530'400'000}, {"file:///b.mp3", "B", -1}};
  v.current = 0;
  v.positionUs = 89'400'000;
  // Names the track the rates were read from; they are given only while it is the current one.
  v.ratesUrl = "file:///a.mp3";
  v.rates = {44100, 192};
  answers.Publish(v);
  EXPECT_EQ(ask(105, 0), 89400);
  EXPECT_EQ(ask(105, 1), 7530);
  EXPECT_EQ(ask(105, 7), 0);
  EXPECT_EQ(ask(124, 0), 2);
  EXPECT_EQ(ask(125, 0), 0);
  EXPECT_EQ(ask(126, 0), 44100);
  EXPECT_EQ(ask(126, 1), 192);
  EXPECT_EQ(ask(999, 0), 0);
  EXPECT_EQ(ask(104, 0), 0);  // stopped
  v.playing = true;
  answers.Publish(v);
  EXPECT_EQ(ask(104, 0), 1);
  v.playing = false;

  // Rates of another track are never given for this one; a position past the end is the end.
  v.current = 1;
  v.entries[1].lengthUs = 1'000'000;
  v.positionUs = 5'000'000;
  answers.Publish(v);
  // The current entry is now b.mp3 but ratesUrl still names a.mp3, hence 0. The position of 5 s is
  // cut to the 1 s length, hence 1000.
  EXPECT_EQ(ask(126, 0), 0);
  EXPECT_EQ(ask(105, 0), 1000);
  ASSERT_TRUE(answers.WaitWritten(std::chrono::seconds(5)));
  // The reply is the current track's index, counted from zero.
  EXPECT_EQ(ask(120, 0), 1);
  EXPECT_EQ(testkit::Slurp(dir.str() + "/winamp.m3u"),
            "#EXTM3U\r\n#EXTINF:7530,A\r\n/a.mp3\r\n#EXTINF:1,B\r\n/b.mp3\r\n");

  v.current = 5;  // out of range: the first entry
  answers.Publish(v);
  EXPECT_EQ(ask(125, 0), 0);
}

// Pixelune asks for the playlist only once winamp.m3u exists, so the file is written at
// start and on every change of track or list, once per change, and never on request.
TEST(MprisAnswers, ThePlaylistIsWrittenAtStartAndOnEachChange) {
  TempDir dir;
  const std::string file = dir.str() + "/winamp.m3u";
  WinampAnswers answers(dir.str());
  ASSERT_TRUE(answers.WaitWritten(std::chrono::seconds(5)));
  EXPECT_EQ(testkit::Slurp(file), "#EXTM3U\r\n");
  EXPECT_EQ(answers.WriteCount(), 1);

  PlayerView v;
  v.entries = {{"file:///a.mp3", "A", 1'000'000}, {"file:///b.mp3", "B", 2'000'000}};
  // Each step changes the same view, so the changes add up. Position, playing state and rates are
  // not in the playlist and cause no write. A change of track does cause one, though the text
  // stays identical.
  const struct {
    const char* change;
    std::function<void(PlayerView&)> apply;
    bool rewrites;
  } steps[] = {
      {"a list", [](PlayerView&) {}, true},
      {"the position", [](PlayerView& p) { p.positionUs = 500'000; }, false},
      {"playing", [](PlayerView& p) { p.playing = true; }, false},
      {"the rates",
       [](PlayerView& p) {
         p.rates = {44100, 128};
       },
       false},
      {"the track", [](PlayerView& p) { p.current = 1; }, true},
      {"a length", [](PlayerView& p) { p.entries[1].lengthUs = 3'000'000; }, true},
      {"a title", [](PlayerView& p) { p.entries[0].title = "A2"; }, true},
      {"the same view again", [](PlayerView&) {}, false},
      {"no track", [](PlayerView& p) { p = {}; }, true},
  };
  // Starts at one for the header-only file written on construction.
  int writes = 1;
  for (const auto& step : steps) {
    step.apply(v);
    answers.Publish(v);
    // Without this wait, the count and the file could still be those of the step before.
    ASSERT_TRUE(answers.WaitWritten(std::chrono::seconds(5))) << step.change;
    writes += step.rewrites ? 1 : 0;
    EXPECT_EQ(answers.WriteCount(), writes) << step.change;
    EXPECT_EQ(testkit::Slurp(file), PlaylistText(v.entries)) << step.change;
  }

  // Asking for the playlist writes nothing: a file deleted by hand stays away until the
  // next change.
  std::filesystem::remove(file);
  EXPECT_EQ(answers.Answer({wire::kUserMessage, 0, 120}), 0);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(answers.WriteCount(), writes);
}

TEST(MprisAnswers, AFailedWriteIsReportedOnceAndTriedAgain) {
  TempDir dir;
  const std::string folder = dir.str() + "/later";
  WinampAnswers answers(folder);
  // The folder does not exist yet, so no write can succeed in this time.
  EXPECT_FALSE(answers.WaitWritten(std::chrono::milliseconds(300)));
  std::string first;
  // Taking the error also clears it, so the predicate has to keep the text in `first` for the
  // check below.
  ASSERT_TRUE(testkit::WaitFor([&] { return !(first = answers.TakeWriteError()).empty(); }));
  EXPECT_EQ(first, folder + "/winamp.m3u : fichier ou dossier absent");
  EXPECT_EQ(answers.TakeWriteError(), "");  // once

  // Nothing is published after the folder appears: the file can come only from the object's own
  // retry.
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  ASSERT_TRUE(answers.WaitWritten(std::chrono::seconds(5)));
  EXPECT_EQ(testkit::Slurp(folder + "/winamp.m3u"), "#EXTM3U\r\n");
  EXPECT_EQ(answers.TakeWriteError(), "");
}

TEST(MprisAnswers, RatesComeOnlyFromRegularFiles) {
  TempDir dir;
  const std::string fifo = dir.str() + "/fifo.mp3";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(ReadAudioRates(fifo).sampleRateHz, 0);  // returns instead of waiting for a writer
  EXPECT_EQ(ReadAudioRates(dir.str() + "/missing.mp3").bitrateKbps, 0);
  // A run of 'x' holds no MPEG frame header, which begins with eleven set bits, so no rate can be
  // found.
  std::ofstream(dir.str() + "/junk.mp3") << std::string(5000, 'x');
  EXPECT_EQ(ReadAudioRates(dir.str() + "/junk.mp3").sampleRateHz, 0);
}

}  // namespace
}  // namespace pixelune::mpris
