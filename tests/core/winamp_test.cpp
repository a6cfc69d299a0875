// The Winamp link and the ID3v1 tag reader, against a fake window and in-memory files.
#include "sources/winamp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "fakes/fakes.h"
#include "sources/builtin.h"

namespace pixelune {
namespace {

using namespace testkit;
using Tags = std::array<std::string, 6>;

// The defaults describe a well-formed tag, so a test case names just the fields it varies. The
// marker and the genre bypass the padding: the marker must stay three bytes long, or the block no
// longer measures 128.
struct TagFields {
  std::string marker = "TAG", title = "Title", artist = "Artist", album = "Album", year = "1999",
              comment = "Comment";
  int genre = 17;
  char pad = ' ';
};

// The 128-byte block, each field padded to its width.
std::string TagBytes(const TagFields& f) {
  // The resize both pads and cuts: "1999" at width 4 is unchanged, "Title" at width 30 gains 25
  // pad bytes, and a longer text would lose its tail. The string comes in by value, so the fields
  // themselves stay as they were.
  const auto field = [&](std::string s, std::size_t width) {
    s.resize(width, f.pad);
    return s;
  };
  // 3 + 30 + 30 + 30 + 4 + 30 + 1 = 128 bytes. The genre is a single raw byte, so 255 goes out as
  // 0xFF and the reader has to take it as unsigned to see 255 again.
  return f.marker + field(f.title, 30) + field(f.artist, 30) + field(f.album, 30) +
         field(f.year, 4) + field(f.comment, 30) + static_cast<char>(f.genre);
}

// A file of `size` bytes whose last 128 are the tag.
std::string TaggedFile(std::size_t size, const TagFields& f = {}) {
  // The subtraction is unsigned, so size must be at least 128; a smaller one would wrap to a huge
  // count. With 1025 the tag follows 897 filler bytes.
  return std::string(size - 128, 'a') + TagBytes(f);
}

// The title loses its outer blanks and keeps the inner ones, while the other text fields lose
// inner blanks too: " The Who" becomes "TheWho". The genre byte indexes the list of names, and
// 148, one past its end, gives an empty genre without spoiling the other five texts.
TEST(Id3v1Tag, FieldsAreCutAndTrimmedByTheirRules) {
  using namespace std::string_literals;
  const struct {
    const char* name;
    TagFields fields;
    // The size decides before the content does: the same default tag is read from a 1025-byte file
    // and ignored in a 1024-byte one.
    std::size_t size;
    // The order is title, artist, album, year, genre, comment. It differs from the block, where
    // the comment comes before the genre byte.
    Tags expected;
  } cases[] = {
      {"plain tag in 1025 bytes",
       {},
       1025,
       {"Title", "Artist", "Album", "1999", "Rock", "Comment"}},
      {"title keeps inner blanks, the others lose all",
       {.title = "  My Song",
        .artist = " The Who",
        .album = "A  Quick One",
        .year = " 199",
        .comment = " a b c"},
       4096,
       {"My Song", "TheWho", "AQuickOne", "199", "Rock", "abc"}},
      {"NUL padding ends every field",
       {.title = "Song", .artist = "Air", .album = "", .year = "", .comment = "", .pad = '\0'},
       2000,
       {"Song", "Air", "", "", "Rock", ""}},
      {"what follows the first NUL is dropped, blanks before it follow the field's rule",
       {.title = " \xC9t\xE9 indien \0xyz",
        .artist = "The Who\0 junk",
        .album = "\0Album",
        .year = "19\0"
                "9",
        .comment = "Live at Leeds\0\x07"},
       2000,
       {"\xC9t\xE9 indien", "TheWho", "", "19", "Rock", "LiveatLeeds"}},
      {"a field without NUL keeps all its 30 bytes",
       {.title = std::string(30, 'T'), .artist = std::string(30, 'A')},
       2000,
       {std::string(30, 'T'), std::string(30, 'A'), "Album", "1999", "Rock", "Comment"}},
      {"Windows-1252 bytes stay as they are",
       {.title = "Caf\xE9 \x80", .artist = "\xC9", .album = "", .year = "", .comment = ""},
       1500,
       {"Caf\xE9 \x80", "\xC9", "", "", "Rock", ""}},
      {"genre 0", {.genre = 0}, 1025, {"Title", "Artist", "Album", "1999", "Blues", "Comment"}},
      {"genre 147",
       {.genre = 147},
       1025,
       {"Title", "Artist", "Album", "1999", "Synth Pop", "Comment"}},
      {"genre 148", {.genre = 148}, 1025, {"Title", "Artist", "Album", "1999", "", "Comment"}},
      {"genre 255", {.genre = 255}, 1025, {"Title", "Artist", "Album", "1999", "", "Comment"}},
      {"1024 bytes count as untagged", {}, 1024, {}},
      {"lower-case marker", {.marker = "tag"}, 5000, {}},
  };
  for (const auto& c : cases) {
    FakeFileSystem fs;
    fs.files["/m/a.mp3"] = TaggedFile(c.size, c.fields);
    const TagRead read = ReadId3v1TagStatus(fs, "/m/a.mp3");
    EXPECT_EQ(read.tags.texts, c.expected) << c.name;
    // The expected status is derived from the expected texts: six empty ones mean Untagged. A
    // block with a valid marker but nothing in its fields would therefore need a status column of
    // its own.
    EXPECT_EQ(read.status, c.expected == Tags{} ? TagStatus::Untagged : TagStatus::Tagged)
        << c.name;
  }
}

// Unreadable and Untagged must stay apart although both give six empty texts. A missing file, a
// locked one and an empty path are unreadable; an empty file can be opened and simply has no tag.
TEST(Id3v1Tag, FilesThatCannotBeReadGiveSixEmptyTexts) {
  FakeFileSystem fs;
  fs.files["/m/locked.mp3"] = TaggedFile(2000);
  // The locked file holds a complete tag, so empty texts here can only come from the failed read
  // and not from the content.
  fs.unreadable.insert("/m/locked.mp3");
  fs.files["/m/empty.mp3"] = "";
  for (const char* path : {"/m/missing.mp3", "/m/locked.mp3", ""}) {
    const TagRead read = ReadId3v1TagStatus(fs, path);
    EXPECT_EQ(read.status, TagStatus::Unreadable) << path;
    EXPECT_EQ(read.tags, TrackTags{}) << path;
  }
  EXPECT_EQ(ReadId3v1TagStatus(fs, "/m/empty.mp3").status, TagStatus::Untagged);
}

TEST(Id3v1Tag, GenreListHoldsTheNamesInOrder) {
  // 147 separators part 148 names, indices 0 to 147. A name dropped from or added to the middle
  // would shift the genre of every index after it.
  EXPECT_EQ(std::count(kId3v1Genres, kId3v1Genres + std::strlen(kId3v1Genres), '|'), 147);
  const struct {
    int index;
    const char* name;
  } cases[] = {{0, "Blues"},        {14, "R&B"},        {17, "Rock"}, {67, "Phychedelic"},
               {78, "Rock & Roll"}, {79, "Hard Rock"},  {80, "Folk"}, {117, "power Ballad"},
               {146, "JPop"},       {147, "Synth Pop"}, {148, ""},    {-1, ""}};
  // Both ends are tried one step outside the list, at -1 and 148, and give an empty name. The
  // sampled names are compared byte for byte, spelling and capitals included.
  for (const auto& c : cases) EXPECT_EQ(Id3v1GenreName(c.index), c.name) << c.index;
}

// Halves go to the even second: 89.5 becomes 90 and shows "01:30", while 88.5 becomes 88 and shows
// "01:28". A field keeps its last two digits, so 125 minutes show as 25 and 100 minutes as 00. The
// sign stays in the field it belongs to: -61 splits into -1 minute and -1 second, hence "-1:-1".
// 1e300 pins the text for a value no integer type could hold.
TEST(FormatMinSec, RoundsHalvesToEvenAndKeepsTwoDigitsPerField) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {{0, "00:00"},    {125 * 60 + 30, "25:30"}, {-1, "00:-1"},
               {89.4, "01:29"}, {89.5, "01:30"},          {88.5, "01:28"},
               {59.5, "01:00"}, {0.5, "00:00"},           {-61, "-1:-1"},
               {-5, "00:-5"},   {6039, "00:39"},          {1e300, "66:40"}};
  for (const auto& c : cases) EXPECT_EQ(FormatMinSec(c.seconds), c.text) << c.seconds;
}

// A Winamp link over a fake window and files, with the expansion it serves.
struct WinampRig {
  // The order of declaration matters: the link is built from the fakes and the settings, and the
  // expander from the regional fake and the link, so each must stand below what it takes.
  FakeWindowMessages windows;
  FakeFileSystem fs;
  FakeRegional regional;
  LcdSettings settings;
  WinampLink link{windows, fs, settings, regional};
  BuiltinExpander expander{{.regional = &regional, .winamp = &link}};
  // This must remain the folder set in the constructor followed by "winamp.m3u"; a test that
  // changes the folder has to change both.
  std::string playlist = "/opt/winamp/winamp.m3u";

  WinampRig() {
    // The folder is set after the link was constructed, so the link has to look at the settings
    // when it needs them rather than copy the path at construction. Tests that change the settings
    // later rely on the same thing.
    settings.rep_winamp = "/opt/winamp/";
    windows.windows.insert(kWinampWindowClass);
  }
  void Answer(int command, int wParam, std::int64_t value) {
    // Answers are keyed by command and wParam together, because one command serves several
    // questions. A second call with the same pair replaces the first answer.
    windows.answers[{command, wParam}] = value;
  }
  // Position in ms and length in s.
  void Times(std::int64_t positionMs, std::int64_t lengthS) {
    // Both times share command 105 and differ by wParam: 0 asks for the position, 1 for the
    // length. Their units differ too, so the link must bring them to one unit before it subtracts.
    Answer(kWinampGetTime, 0, positionMs);
    Answer(kWinampGetTime, 1, lengthS);
  }
};

TEST(WinampLink, WithoutAWindowEveryTokenGivesItsDefaultAndNoMessageGoes) {
  WinampRig r;
  // The rig registers a window by default; this takes it away again.
  r.windows.windows.clear();
  const std::string line =
      "%%winamp_total|%%winamp_position|%%winamp_sample|%%winamp_bit|%%winamp_t_total|"
      "%%winamp_t_ecoule|%%winamp_t_restant|%%winamp_s_total|%%winamp_s_ecoule|"
      "%%winamp_s_restant";
  // The three tokens in plain seconds fall back to 1, not to 0 like the counts or to "00:00" like
  // the clock texts.
  EXPECT_EQ(r.expander.Expand(line), "0|0|0|0|00:00|00:00|00:00|1|1|1");
  EXPECT_TRUE(r.windows.sent.empty());
  // Ten tokens make one lookup: the failed search is remembered instead of being repeated for the
  // next token.
  EXPECT_EQ(r.windows.lookups, std::vector<std::string>{"Winamp v1.x"});
}

TEST(WinampLink, PlaysOnlyWhileThePlayerSaysItPlays) {
  const struct {
    const char* name;
    bool window;
    std::int64_t state;  // Winamp's answer: 1 playing, 3 paused, 0 stopped
    bool playing;
  } cases[] = {
      {"playing", true, 1, true},
      {"paused", true, 3, false},
      {"stopped", true, 0, false},
      {"no window", false, 1, false},
  };
  for (const auto& c : cases) {
    WinampRig r;
    if (!c.window) r.windows.windows.clear();
    // The answer is set even in the row without a window. There it says 1, playing, so the
    // expected false can only come from the missing window.
    r.Answer(kWinampIsPlaying, 0, c.state);
    EXPECT_EQ(r.link.Playing(), c.playing) << c.name;
  }
}

// A total asks for the length alone, an elapsed time for the position alone, and a remaining time
// for the position and then the length. Whole seconds are rounded for the elapsed token, 89500 ms
// giving "90", but the remaining one keeps its fraction: 183 - 65.432 shows as "117,568". A
// position beyond the length is not clamped: 10 - 15 shows as "00:-5".
TEST(WinampLink, EachTokenAsksItsCommandAndShowsTheResult) {
  const struct {
    const char* token;
    std::int64_t positionMs, lengthS;
    const char* text;
    std::vector<std::pair<int, int>> messages;  // command, wParam, in order
  } cases[] = {
      {"%%winamp_t_total", 0, 125 * 60 + 30, "25:30", {{105, 1}}},
      {"%%winamp_s_total", 0, 125 * 60 + 30, "7530", {{105, 1}}},
      {"%%winamp_t_total", 0, -1, "00:-1", {{105, 1}}},
      {"%%winamp_s_total", 0, -1, "-1", {{105, 1}}},
      {"%%winamp_t_ecoule", 89400, 0, "01:29", {{105, 0}}},
      {"%%winamp_s_ecoule", 89400, 0, "89", {{105, 0}}},
      {"%%winamp_t_ecoule", 89500, 0, "01:30", {{105, 0}}},
      {"%%winamp_s_ecoule", 89500, 0, "90", {{105, 0}}},
      {"%%winamp_t_ecoule", 88500, 0, "01:28", {{105, 0}}},
      {"%%winamp_s_ecoule", 88500, 0, "88", {{105, 0}}},
      {"%%winamp_t_restant", 150000, 200, "00:50", {{105, 0}, {105, 1}}},
      {"%%winamp_s_restant", 150000, 200, "50", {{105, 0}, {105, 1}}},
      {"%%winamp_t_restant", 15000, 10, "00:-5", {{105, 0}, {105, 1}}},
      {"%%winamp_s_restant", 65432, 183, "117,568", {{105, 0}, {105, 1}}},
      // Minutes are taken from the two-digit texts: 125:30 less 0:15 is 25:15.
      {"%%winamp_t_restant", 15000, 125 * 60 + 30, "25:15", {{105, 0}, {105, 1}}},
  };
  for (const auto& c : cases) {
    WinampRig r;
    r.Times(c.positionMs, c.lengthS);
    EXPECT_EQ(r.expander.Expand(c.token), c.text) << c.token << " " << c.positionMs;
    std::vector<std::pair<int, int>> sent;
    // The request to write the playlist serves the track texts and not the time tokens, so it is
    // left out of the comparison with the row's messages.
    for (const auto& s : r.windows.sent)
      if (s.command != kWinampWritePlaylist)
        sent.emplace_back(s.command, static_cast<int>(s.argument));
    EXPECT_EQ(sent, c.messages) << c.token;
  }
}

TEST(WinampLink, CountsAndRatesShowTheirResults) {
  WinampRig r;
  r.Answer(kWinampPlaylistLength, 0, 12);
  r.Answer(kWinampPlaylistPosition, 0, 3);
  r.Answer(kWinampGetInfo, 0, 44);
  r.Answer(kWinampGetInfo, 1, 192);
  // The window counts entries from 0, so its answer 3 shows as "4". The "k" is plain text behind
  // the token: "%%winamp_bitk" is the token for 192 followed by a letter that stays.
  EXPECT_EQ(r.expander.Expand("%%winamp_position/%%winamp_total %%winamp_bitk %%winamp_samplek"),
            "4/12 192k 44k");
}

TEST(WinampLink, RemainingSecondsUseTheRegionalDecimalSeparator) {
  WinampRig r;
  // The separator changes after the rig was built, so it has to be read when the text is made. The
  // same times give "117,568" with the fake's own setting.
  r.regional.decimal = ".";
  r.Times(65432, 183);
  EXPECT_EQ(r.expander.Expand("%%winamp_s_restant"), "117.568");
}

TEST(WinampLink, AMessageLeftUnansweredGivesThatQuerysDefault) {
  WinampRig r;
  r.Times(150000, 200);
  r.Answer(kWinampPlaylistLength, 0, 9);
  // Just the length goes unanswered. The two totals and the remaining seconds depend on it and
  // fall back to their defaults, while the position still gives 150 s, "02:30", and the playlist
  // length its 9. Remaining time is not computed from half of its inputs.
  r.windows.unanswered = {{kWinampGetTime, 1}};
  EXPECT_EQ(r.expander.Expand("%%winamp_total %%winamp_t_total %%winamp_s_total "
                              "%%winamp_s_restant %%winamp_t_ecoule"),
            "9 00:00 1 1 02:30");
}

// The playlist Winamp writes on request: a header, then a title and a path per entry.
std::string Playlist(const std::vector<std::string>& paths, const char* eol = "\r\n") {
  std::string out = std::string("#EXTM3U") + eol;
  for (std::size_t i = 0; i < paths.size(); ++i)
    out += "#EXTINF:1,Track " + std::to_string(i) + eol + paths[i] + eol;
  return out;
}

// The elapsed and remaining clock texts must stay neighbours in this order: a test below searches
// the result for the two side by side.
const std::string kEveryWinampToken =
    "%%winamp_total %%winamp_position %%winamp_sample %%winamp_bit %%winamp_t_total "
    "%%winamp_t_ecoule %%winamp_t_restant %%winamp_titre %%winamp_artiste %%winamp_album "
    "%%winamp_annee %%winamp_genre %%winamp_comment %%winamp_s_total %%winamp_s_ecoule "
    "%%winamp_s_restant";

// A tick asks the window each question once, however many lines and tokens ask it: with a
// slow window, every repeated message would cost the display its time again.
TEST(WinampLink, EachQuestionGoesToTheWindowOnceATick) {
  WinampRig r;
  r.Times(61000, 200);
  r.fs.files[r.playlist] = Playlist({"/m/a.mp3"});
  DisplayLines lines{};
  for (auto& l : lines) l.live = 1;
  const LineTexts templates = {kEveryWinampToken, "%%date", kEveryWinampToken, "%%winamp"};
  // The second round proves that answers live for one tick only. The counts must be the same
  // again: neither doubled by repeated questions nor zero from answers kept too long.
  for (int tick = 1; tick <= 2; ++tick) {
    r.windows.sent.clear();
    r.windows.lookups.clear();
    r.expander.ExpandVariables(lines, templates, 4);
    EXPECT_EQ(r.windows.ticks, tick);
    EXPECT_EQ(r.windows.lookups.size(), 1u);
    auto questions = r.windows.sent;
    // Sorting a copy by command and argument puts equal questions next to each other, so
    // adjacent_find reports any repetition, wherever in the tick it happened.
    std::sort(questions.begin(), questions.end(), [](const auto& a, const auto& b) {
      return std::tie(a.command, a.argument) < std::tie(b.command, b.argument);
    });
    EXPECT_EQ(std::adjacent_find(questions.begin(), questions.end()), questions.end());
    EXPECT_EQ(questions.size(), 7u);  // 105 twice, 120, 124, 125, 126 twice
    EXPECT_EQ(lines[0].text, lines[2].text);
    // 61000 ms is 61 s, "01:01", and 200 - 61 leaves 139 s, "02:19".
    EXPECT_NE(lines[0].text.find("01:01 02:19"), std::string::npos) << lines[0].text;
  }
  EXPECT_EQ(lines[3].text, "%%winamp");  // not a token, but the line still looks
}

// A window that missed its time counts as absent for a while: meanwhile its last answers show,
// not the defaults; a window that is gone shows the defaults.
TEST(WinampLink, ASlowWindowKeepsItsLastAnswersOnTheDisplay) {
  WinampRig r;
  r.Times(61000, 200);
  r.Answer(kWinampPlaylistLength, 0, 12);
  r.fs.files[r.playlist] = Playlist({"/m/a.mp3"});
  r.fs.files["/m/a.mp3"] = TaggedFile(2000, {.title = "Vieux"});
  DisplayLines lines{};
  for (auto& l : lines) l.live = 1;
  const LineTexts templates = {"%%winamp_total %%winamp_t_ecoule %%winamp_t_restant",
                               "%%winamp_titre %%winamp_s_restant", "", ""};
  r.expander.ExpandVariables(lines, templates, 2);
  // These are copies, because the next expansion writes over the lines.
  const std::string first = lines[0].text, second = lines[1].text;
  EXPECT_EQ(first, "12 01:01 02:19");
  EXPECT_EQ(second, "Vieux 139");

  // Slow from the first question of the tick on.
  r.windows.slow.insert(kWinampWindowClass);
  // The tag on disk changes while the window is slow. The old title must stay all the same, so the
  // track texts are held back together with the numbers and the display does not mix two moments.
  r.fs.files["/m/a.mp3"] = TaggedFile(2000, {.title = "Autre"});
  for (int tick = 0; tick < 3; ++tick) {
    r.expander.ExpandVariables(lines, templates, 2);
    EXPECT_EQ(lines[0].text, first);
    EXPECT_EQ(lines[1].text, second);
  }
  // Gone: the defaults.
  r.windows.slow.clear();
  // The window is no longer slow but absent, and that must drop the kept answers: "12" becomes "0"
  // at the first tick after it.
  r.windows.windows.clear();
  r.expander.ExpandVariables(lines, templates, 2);
  EXPECT_EQ(lines[0].text, "0 00:00 00:00");
}

TEST(WinampLink, TheCurrentPathIsLineTwoRPlusThreeOfThePlaylistWrittenOnRequest) {
  // The last path begins and ends with a blank, which must survive: a trimmed path would name
  // another file.
  const std::vector<std::string> paths = {"/m/0.mp3", "/m/1.mp3", "/m/2.mp3", "/m/3.mp3",
                                          " /m/4 b.mp3 "};
  const struct {
    const char* name;
    std::string file;
    std::int64_t index;
    const char* path;
  } cases[] = {
      {"index 0 is line 3", Playlist(paths), 0, "/m/0.mp3"},
      {"index 4 is line 11, not trimmed", Playlist(paths), 4, " /m/4 b.mp3 "},
      {"carriage returns alone end lines", Playlist(paths, "\r"), 2, "/m/2.mp3"},
      {"a line feed alone does not", Playlist(paths, "\n"), 0, ""},
      {"last line without an end", "#\r\nt\r\n/m/x.mp3", 0, "/m/x.mp3"},
      {"fewer lines than the entry needs", Playlist(paths), 5, ""},
      {"a negative index names no entry", Playlist(paths), -1, ""},
  };
  // The whole table runs once for each piece size. With pieces of one byte even the two halves of
  // a "\r\n" arrive apart, and they must still end one line, not two.
  for (const std::size_t piece : {0, 1, 3})
    for (const auto& c : cases) {
      WinampRig r;
      r.fs.pieceSize = piece;  // the file streamed in pieces that cut lines anywhere
      // The answer to the write request is itself the index of the current entry, so one message
      // yields both the file and the position in it.
      r.Answer(kWinampWritePlaylist, 0, c.index);
      // The file only exists once the window was asked to write it.
      r.windows.onMessage = [&](int command, std::int64_t) {
        // Reading before asking would find no file in this setup, so the order of request and read
        // is part of what is tested.
        if (command == kWinampWritePlaylist) r.fs.files[r.playlist] = c.file;
      };
      r.link.FindPlayerWindow();
      EXPECT_EQ(r.link.ReadCurrentFile(), c.path) << c.name;
      ASSERT_FALSE(r.windows.sent.empty());
      EXPECT_EQ(r.windows.sent[0], (FakeWindowMessages::Sent{"Winamp v1.x", 120, 0})) << c.name;
    }
}

TEST(WinampLink, ThePlaylistIsReadUpToTheEntryAndOnlyAgainWhenItChanged) {
  WinampRig r;
  std::vector<std::string> paths;
  for (int i = 0; i < 1000; ++i) paths.push_back("/m/" + std::to_string(i) + ".mp3");
  r.fs.files[r.playlist] = Playlist(paths);
  r.fs.pieceSize = 64;
  r.Answer(kWinampWritePlaylist, 0, 1);
  // A new tick is needed before each read, since answers are kept within a tick and a changed
  // index would otherwise go unnoticed.
  const auto readNow = [&] {
    r.link.BeginTick();
    r.link.FindPlayerWindow();
    return r.link.ReadCurrentFile();
  };
  EXPECT_EQ(readNow(), "/m/1.mp3");
  EXPECT_EQ(readNow(), "/m/1.mp3");
  // The count is of readings, not of 64-byte pieces: the path of entry 1 ends at byte 65, past the
  // first piece, and the count is still 1. The second call found the same index and the same list
  // and read nothing.
  EXPECT_EQ(r.fs.pieceReads, 1);
  // Another entry, then another list: each read once more.
  r.Answer(kWinampWritePlaylist, 0, 2);
  EXPECT_EQ(readNow(), "/m/2.mp3");
  // The index stays at 2, so the third reading can only be caused by the changed file.
  paths[2] = "/autre/2.mp3";
  r.fs.files[r.playlist] = Playlist(paths);
  EXPECT_EQ(readNow(), "/autre/2.mp3");
  EXPECT_EQ(r.fs.pieceReads, 3);
}

TEST(WinampLink, TrackTagsComeFromTheCurrentFile) {
  WinampRig r;
  // The first track has no file behind it, so taking the wrong entry would leave the texts empty
  // instead of giving plausible ones.
  r.fs.files[r.playlist] = Playlist({"/m/a.mp3", "/m/b.mp3"});
  r.fs.files["/m/b.mp3"] = TaggedFile(3000, {.title = " Intro ",
                                             .artist = "The Who",
                                             .album = "Tommy",
                                             .year = "1969",
                                             .comment = "remaster ed",
                                             .genre = 17});
  r.Answer(kWinampWritePlaylist, 0, 1);
  EXPECT_EQ(r.expander.Expand("%%winamp_titre-%%winamp_artiste-%%winamp_album-%%winamp_annee-"
                              "%%winamp_genre-%%winamp_comment"),
            "Intro-TheWho-Tommy-1969-Rock-remastered");
}

// Without a playlist the six texts are "0"; the other failures leave them empty. The user's choice
// fills the title just for a track that was read and has no tag: a missing track gives nothing
// even when the file name was chosen.
TEST(WinampLink, TrackTextsInTheFailureCases) {
  const struct {
    const char* name;
    bool window, playlist;
    EmptyTagChoice choice;
    const char* track;  // file content at /m/b c.mp3, or nullptr for none
    Tags expected;
  } cases[] = {
      {"no playlist file",
       true,
       false,
       EmptyTagChoice::FullPath,
       nullptr,
       {"0", "0", "0", "0", "0", "0"}},
      {"playlist but no window", false, true, EmptyTagChoice::FullPath, "x", {}},
      {"track missing", true, true, EmptyTagChoice::FileName, nullptr, {}},
      {"untagged, nothing", true, true, EmptyTagChoice::Nothing, "x", {}},
      {"untagged, file name",
       true,
       true,
       EmptyTagChoice::FileName,
       "x",
       {"b c.mp3", "", "", "", "", ""}},
      {"untagged, full path",
       true,
       true,
       EmptyTagChoice::FullPath,
       "x",
       {"/m/b c.mp3", "", "", "", "", ""}},
  };
  for (const auto& c : cases) {
    WinampRig r;
    if (!c.window) r.windows.windows.clear();
    if (c.playlist) r.fs.files[r.playlist] = Playlist({"/m/a.mp3", "/m/b c.mp3"});
    if (c.track) r.fs.files["/m/b c.mp3"] = c.track;
    r.Answer(kWinampWritePlaylist, 0, 1);
    r.Answer(kWinampPlaylistLength, 0, 2);
    r.settings.winamp_option = static_cast<std::int16_t>(c.choice);
    r.link.LoadWinampTrackInfo();
    EXPECT_EQ(r.link.Tags().texts, c.expected) << c.name;
    // The queries run whatever the tags gave.
    EXPECT_EQ(r.link.PlaylistLength(), c.window ? "2" : "0") << c.name;
  }
}

// Winamp's own playlist names tracks with "\"; the bridge's on Linux with "/".
TEST(WinampLink, AnUntaggedTracksTitleOnEachSystem) {
  // On Linux a backslash is an ordinary character, so "AC\DC.mp3" is a whole file name. On Windows
  // either separator ends the folder part. The path comes in as UTF-8 and the title goes out in
  // Windows-1252: the two bytes C3 A9 become E9.
  constexpr HostSystem kLinux = HostSystem::kLinux, kWindows = HostSystem::kWindows;
  const struct {
    HostSystem system;
    const char* path;
    EmptyTagChoice choice;
    const char* title;
  } cases[] = {
      {kLinux, "/m/b c.mp3", EmptyTagChoice::FileName, "b c.mp3"},
      {kLinux, "/m/AC\\DC.mp3", EmptyTagChoice::FileName, "AC\\DC.mp3"},
      {kLinux, "b.mp3", EmptyTagChoice::FileName, "b.mp3"},
      {kWindows, "C:\\Musique\\\xC3\xA9t\xC3\xA9.mp3", EmptyTagChoice::FileName, "\xE9t\xE9.mp3"},
      {kWindows, "D:\\Mes disques/Live\\b c.mp3", EmptyTagChoice::FileName, "b c.mp3"},
      {kWindows, "\\\\srv\\m\\b.mp3", EmptyTagChoice::FileName, "b.mp3"},
      {kWindows, "C:\\Musique\\b.mp3", EmptyTagChoice::FullPath, "C:\\Musique\\b.mp3"},
      {kWindows, "C:\\Musique\\b.mp3", EmptyTagChoice::Nothing, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UntaggedTitle(c.path, c.choice, c.system), c.title) << c.path;
}

TEST(WinampLink, PathsGoToTheFileSystemUnconvertedAndShowInWindows1252) {
  WinampRig r;
  r.settings.rep_winamp = "/home/z\xE9/Winamp/";              // Windows-1252, as every setting
  r.playlist = "/home/z\xC3\xA9/Winamp/winamp.m3u";           // the file system's UTF-8
  // The stray byte is not valid UTF-8. The file must still be found under these exact bytes, since
  // a path converted on the way would miss it and leave the title empty; only the displayed text
  // replaces the byte with "?".
  const std::string track = "/m/\xC3\xA9t\xC3\xA9 \xE9.mp3";  // UTF-8, then a stray byte
  r.fs.files[r.playlist] = Playlist({track});
  r.fs.files[track] = "untagged";
  r.settings.winamp_option = static_cast<std::int16_t>(EmptyTagChoice::FileName);
  EXPECT_EQ(r.expander.Expand("%%winamp_titre"), "\xE9t\xE9 ?.mp3");
}

// The folder is everything up to and including the last separator, so a text that already ends in
// one is kept whole. A bare file name has no folder and gives an empty one.
TEST(WinampPath, EnterOrBrowseSetsTheFolderAndRemindsToSave) {
  const struct {
    const char* text;
    const char* folder;
  } cases[] = {
      {"/opt/Winamp/winamp.exe", "/opt/Winamp/"},
      {"winamp.exe", ""},
      {"/home/a b/", "/home/a b/"},
      {"C:\\Program Files\\Winamp\\winamp.exe", "C:\\Program Files\\Winamp\\"},
      {"/mnt/c\\Winamp/winamp.exe", "/mnt/c\\Winamp/"},  // the last separator of either kind
      {"D:\\Winamp/sub\\winamp.exe", "D:\\Winamp/sub\\"}};
  for (const auto& c : cases) {
    FakePrompts prompts;
    LcdSettings settings;
    // The old folder makes sure the value is replaced: for "winamp.exe" the result must be empty
    // and not "/old/".
    settings.rep_winamp = "/old/";
    ApplyWinampPath(c.text, settings, prompts);
    EXPECT_EQ(settings.rep_winamp, c.folder) << c.text;
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].title, "Winamp");
    EXPECT_EQ(prompts.messages[0].text,
              "Winamp trouv\xE9 ! \n\rPensez \xE0 sauvegarder les param\xE8tres avant de quitter.");
    EXPECT_EQ(prompts.messages[0].icon, PromptIcon::Information);
    EXPECT_EQ(prompts.messages[0].buttons, PromptButtons::Ok);
  }
}

}  // namespace
}  // namespace pixelune
