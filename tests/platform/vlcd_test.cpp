/*
 * Starts the real pixelune-vlcd program and compares its exit status, output and error text with
 * what is expected. The replay tests feed it a captured byte stream from a file and compare the
 * complete output. The live tests let it make a link "com1" in a temporary folder, wait for that
 * link, then open it through the engine rig with the real serial port and file system. From there
 * data runs from engine to channel to tool, so the wait loops both pump the channel and read the
 * tool's output. Everything depends on PIXELUNE_VLCD, which the build defines as the program to
 * run.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>

#include "engine/display_lines.h"
#include "fakes/engine_rig.h"
#include "fakes/fakes.h"
#include "linux_file_system.h"
#include "linux_serial_port.h"
#include "platform/vlcd_process.h"

#ifdef PIXELUNE_VLCD

namespace pixelune {
namespace {

using namespace testkit;
namespace fs = std::filesystem;

// Set after kTestData, an inline variable defined earlier in this translation unit, so the path is
// already there to copy.
const fs::path kData = kTestData;

// Counts the bytes that do not have the form 10xxxxxx, the continuation bytes of UTF-8. "é" is C3
// A9: C3 counts, A9 does not, so it is one. Malformed text is not detected.
std::size_t CodePoints(const std::string& utf8) {
  std::size_t n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

// One captured stream and the module to show it on. The expected list holds one text per display
// line, each padded with spaces to the full width, and then the status line.
struct ReplayCase {
  const char* file;
  const char* type;
  int columns, lines;
  std::vector<std::string> expected;  // UTF-8; the last line is the status line
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReplayCase. Failures then name the stream file.
void PrintTo(const ReplayCase& c, std::ostream* os) {
  *os << c.file;
}

class Replay : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(Replay, PrintsTheFinalScreen) {
  const ReplayCase& c = GetParam();
  TempDir tmp;
  // Each stream runs twice, without and with --status, to show that the option adds its line and
  // changes nothing else.
  for (bool status : {false, true}) {
    std::vector<std::string> args = {"--type",   c.type,
                                     "--cols",   std::to_string(c.columns),
                                     "--lines",  std::to_string(c.lines),
                                     "--replay", (kData / c.file).string()};
    if (status) args.push_back("--status");
    Vlcd vlcd(tmp.path, args);
    ASSERT_EQ(vlcd.Wait(), 0) << vlcd.Err();
    std::string expected;
    // Stops one short of the end, where the status line is. Writing i + 1 on the left avoids
    // size() - 1, which would wrap round on an empty list.
    for (std::size_t i = 0; i + 1 < c.expected.size(); ++i) {
      // Checks the table itself, not the program: a text with a missing space would otherwise look
      // like a wrong screen. "Mémoire 512 Mo  " is 17 bytes but 16 code points, so it fits 16
      // columns.
      ASSERT_EQ(CodePoints(c.expected[i]), static_cast<std::size_t>(c.columns));
      expected += c.expected[i] + "\n";
    }
    if (status) expected += c.expected.back() + "\n";
    // A replay prints just its final screen, with no blank line after it, unlike the live output
    // whose states end in one.
    EXPECT_EQ(vlcd.Out(), expected);
    EXPECT_EQ(vlcd.Err(), "");
  }
}

// Instances are numbered by default, which lets zarvik_4x20_refresh.bin appear twice with
// different sizes; names made from the file alone would clash.
INSTANTIATE_TEST_SUITE_P(
    CapturedStreams, Replay,
    ::testing::Values(
        ReplayCase{"zarvik_2x16_refresh.bin",
                   "zarvik",
                   16,
                   2,
                   {"Pixelune        ", "Mémoire 512 Mo  ", "contraste -  rétroéclairage -"}},
        // Second tick: bounce one step in, marquee left one step, marquee right one step.
        ReplayCase{"zarvik_4x20_refresh.bin",
                   "zarvik",
                   20,
                   4,
                   {"CPU 45°C  3,2 GHz   ", "inamp : Café del Mar", "15/12/2026 13:05:09 ",
                    " Disque C: 12,5 Go l", "contraste -  rétroéclairage -"}},
        // A frame whose second line is empty leaves that line as it was.
        ReplayCase{"zarvik_empty_line.bin",
                   "zarvik",
                   16,
                   2,
                   {"Après           ", "garde           ", "contraste -  rétroéclairage -"}},
        ReplayCase{"crystalfontz_setup.bin",
                   "crystalfontz",
                   20,
                   2,
                   {"Crystalfontz        ", "prêt                ", "initialisation reçue"}},
        // Levels 12 and 1 are the separator and frame-start byte values.
        ReplayCase{"zarvik_levels.bin",
                   "zarvik",
                   16,
                   2,
                   {"Contraste       ", "Rétroéclairage  ", "contraste 12  rétroéclairage 1"}},
        // ESC and undefined bytes reach the terminal as visible symbols, never as controls.
        ReplayCase{"zarvik_control_chars.bin",
                   "zarvik",
                   16,
                   2,
                   {"\u241B\uFFFD\u2421A            ", std::string(16, ' '),
                    "contraste -  rétroéclairage -"}},
        // The same 4-line stream on a smaller module: cut to what it has.
        ReplayCase{"zarvik_4x20_refresh.bin",
                   "zarvik",
                   16,
                   2,
                   {"CPU 45°C  3,2 GH", "inamp : Café del", "contraste -  rétroéclairage -"}}));

TEST(Vlcd, BadArgumentsGiveUsageAndStatusOne) {
  TempDir tmp;
  // Covers missing, unknown, repeated and valueless options, sizes that are refused, and options
  // in the wrong mode: other tests pass --status with --replay and --timestamps with --link, here
  // they come without them.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--type", "zarvik", "--cols", "16"},
      {"--type", "hitachi", "--cols", "16", "--lines", "2"},
      {"--type", "zarvik", "--cols", "24", "--lines", "2"},
      {"--type", "zarvik", "--cols", "16", "--lines", "3"},
      {"--type", "zarvik", "--cols", "16", "--lines", "2", "--link"},
      {"--type", "zarvik", "--cols", "16", "--lines", "2", "--cols", "20"},
      {"--type", "zarvik", "--cols", "16", "--lines", "2", "--speed", "9600"},
      {"--type", "zarvik", "--cols", "16", "--lines", "2", "--link", "a", "--replay", "b"},
      {"--type", "zarvik", "--cols", "16", "--lines", "2", "--status"},
      {"--type", "zarvik", "--cols", "16", "--lines", "2", "--timestamps", "--replay", "b"},
      // The backpack's options: for its type only, and within what a backpack can be.
      {"--type", "hd44780", "--cols", "16", "--lines", "2", "--wiring", "1"},
      {"--type", "hd44780-i2c", "--cols", "16", "--lines", "2", "--wiring", "2"},
      {"--type", "hd44780-i2c", "--cols", "16", "--lines", "2", "--address", "0x80"},
      {"--type", "hd44780-i2c", "--cols", "16", "--lines", "2", "--address", "27h"},
  };
  for (const auto& args : cases) {
    Vlcd vlcd(tmp.path, args);
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    // Status 1 means a bad command line; the tests below expect 2 when a file or link cannot be
    // used. Waiting comes first so that the output files are complete when read.
    EXPECT_EQ(vlcd.Wait(), 1) << joined;
    const std::string err = vlcd.Err();
    EXPECT_NE(err.find("Utilisation : pixelune-vlcd --type "), std::string::npos) << joined;
    // Every type is offered, in whatever order the types registered.
    for (const char* type : {"zarvik", "crystalfontz", "hd44780", "hd44780-i2c"})
      EXPECT_NE(err.find(type), std::string::npos) << joined << type;
    EXPECT_EQ(vlcd.Out(), "") << joined;
  }
}

TEST(Vlcd, HelpAndVersionGoToStdout) {
  TempDir tmp;
  {
    // The inner scope ends this process object before the next one starts, since both write to the
    // same out and err files.
    Vlcd vlcd(tmp.path, {"--help"});
    EXPECT_EQ(vlcd.Wait(), 0);
    EXPECT_NE(vlcd.Out().find("Utilisation : pixelune-vlcd --type "), std::string::npos);
    EXPECT_EQ(vlcd.Err(), "");
  }
  Vlcd vlcd(tmp.path, {"--version"});
  EXPECT_EQ(vlcd.Wait(), 0);
  // The version macro is a string literal, joined to its neighbours by the compiler.
  EXPECT_EQ(vlcd.Out(), "pixelune-vlcd " PIXELUNE_VERSION "\n");
}

TEST(Vlcd, UnreadableReplayFileFails) {
  TempDir tmp;
  Vlcd vlcd(tmp.path, {"--type", "zarvik", "--cols", "16", "--lines", "2", "--replay",
                       (tmp.path / "missing.bin").string()});
  EXPECT_EQ(vlcd.Wait(), 2);
  EXPECT_NE(vlcd.Err().find("missing.bin"), std::string::npos);
}

TEST(Vlcd, WillNotReplaceAFileWithItsLink) {
  TempDir tmp;
  const fs::path com1 = tmp.path / "com1";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // tool starts.
  std::ofstream(com1) << "mine";
  Vlcd vlcd(tmp.path,
            {"--type", "zarvik", "--cols", "16", "--lines", "2", "--link", com1.string()});
  EXPECT_EQ(vlcd.Wait(), 2);
  EXPECT_EQ(Slurp(com1), "mine");
}

// Pixelune's own serial path writes to the tool through "com1" beside the executable; the
// tool shows it, and on SIGINT or SIGTERM removes its link and exits cleanly.
class LiveVlcd : public ::testing::TestWithParam<int> {};

TEST_P(LiveVlcd, ShowsPixeluneOutputAndCleansUpOnSignal) {
  TempDir tmp;
  const fs::path com1 = tmp.path / "com1";
  fs::create_symlink("/dev/pts/nonexistent", com1);  // left by a run that was killed
  Vlcd vlcd(tmp.path,
            {"--type", "zarvik", "--cols", "16", "--lines", "2", "--link", com1.string()});
  // Waits for the target to change, not for a link to exist: the dangling one is there from the
  // start and would end the wait at once.
  ASSERT_TRUE(WaitFor([&] { return fs::read_symlink(com1) != "/dev/pts/nonexistent"; }))
      << vlcd.Err();

  BasicEngineRig<LinuxSerialPort, LinuxFileSystem> r(
      {.TypeLCD = kZarvik, .COM = 1, .C = 16, .L = 2}, tmp.Folder());
  r.serial.Open(r.settings);
  ASSERT_TRUE(r.serial.IsOpen()) << (r.prompts.messages.empty() ? "" : r.prompts.messages[0].text);
  // The 9 sent here comes back as "contraste 9" in the status line. No backlight level is sent, so
  // that one stays "-".
  r.serial.Send({0x0F, 9});
  // The literal is split after \xE9 because "c" is a hexadecimal digit and would be read as part
  // of the escape. That single byte must come out of the tool as a UTF-8 "é".
  r.engine.ApplyLines({"Virtuel",
                       "\xE9"
                       "cran",
                       "", ""},
                      {"1", "1", "1", "1"});
  r.engine.RefreshTick();
  const std::string screen = "Virtuel         \nécran           \ncontraste 9  rétroéclairage -\n";
  // The channel is pumped on every try, so bytes still waiting can go out while the output is
  // polled.
  EXPECT_TRUE(WaitFor([&] {
    r.serial.Pump();
    return vlcd.Out().find(screen) != std::string::npos;
  })) << vlcd.Out();

  vlcd.Signal(GetParam());
  EXPECT_EQ(vlcd.Wait(), 0);
  // symlink_status looks at the link itself. Following it would report a dangling link as absent
  // too, and a link left behind would go unnoticed.
  EXPECT_FALSE(fs::exists(fs::symlink_status(com1)));
  // Its pseudo-terminal went with it: the channel notices on the next frame.
  r.engine.RefreshTick();
  r.serial.Pump();
  EXPECT_EQ(r.serial.State(), SerialChannel::Link::kLost);
}

// A bench times what the display showed: each state comes after the monotonic time its first
// byte arrived and the bytes that made it, and the plain output goes on even on a terminal.
TEST(Vlcd, TimestampsGiveEachStateItsArrivalAndBytes) {
  TempDir tmp;
  const fs::path com1 = tmp.path / "com1";
  Vlcd vlcd(tmp.path, {"--type", "zarvik", "--cols", "16", "--lines", "2", "--link", com1.string(),
                       "--timestamps"});
  ASSERT_TRUE(WaitFor([&] { return fs::is_symlink(com1); })) << vlcd.Err();
  BasicEngineRig<LinuxSerialPort, LinuxFileSystem> r(
      {.TypeLCD = kZarvik, .COM = 1, .C = 16, .L = 2}, tmp.Folder());
  r.serial.Open(r.settings);
  ASSERT_TRUE(r.serial.IsOpen());
  // On Linux the steady clock is the same for all processes, so these microseconds can be compared
  // with the tool's stamps.
  const auto now = [] {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  // Taken before anything is sent, and "after" once the text has been seen, so the arrival must
  // lie between the two.
  const long long before = now();
  r.engine.ApplyLines({"Horodatage", "", "", ""}, {"1", "1", "1", "1"});
  r.engine.RefreshTick();
  ASSERT_TRUE(WaitFor([&] {
    r.serial.Pump();
    return vlcd.Out().find("Horodatage") != std::string::npos;
  })) << vlcd.Out();
  const long long after = now();
  vlcd.Signal(SIGTERM);
  ASSERT_EQ(vlcd.Wait(), 0);

  // A stamp is seconds, six digits of microseconds and a byte count. "@ 12.000345 21" gives 12 *
  // 1000000 + 345 = 12000345 microseconds and 21 bytes; the fixed six digits make that sum right.
  const std::regex stamp(R"(@ (\d+)\.(\d{6}) (\d+)\n)");
  const std::string out = vlcd.Out();
  std::size_t blocks = 0, fed = 0;
  bool shown = false;
  for (std::size_t from = 0, end; (end = out.find("\n\n", from)) != std::string::npos;
       from = end + 2, ++blocks) {
    // Keeps one of the two newlines, because the pattern wants a newline after the stamp even if
    // nothing follows it.
    const std::string block = out.substr(from, end - from + 1);
    std::smatch m;
    // match_continuous ties the match to the start of the block, so a stamp further down does not
    // count.
    ASSERT_TRUE(std::regex_search(block, m, stamp, std::regex_constants::match_continuous))
        << block;
    const long long at = std::stoll(m[1]) * 1'000'000 + std::stoll(m[2]);
    const std::size_t bytes = std::stoul(m[3]);
    if (blocks == 0) {
      EXPECT_EQ(bytes, 0u) << "the empty display before any byte";
    }
    fed += bytes;
    // Checks the first state with the text only; a later one may have arrived after "after" was
    // taken.
    if (!shown && block.find("Horodatage") != std::string::npos) {
      shown = true;
      EXPECT_GE(at, before);
      EXPECT_LE(at, after);
      EXPECT_GT(bytes, 0u);
    }
  }
  EXPECT_TRUE(shown) << out;
  EXPECT_GE(blocks, 2u);
  // The text is 10 characters, and the frame around it needs bytes of its own, so the counts must
  // add up to more than 10.
  EXPECT_GT(fed, std::string("Horodatage").size());
}

// The generator names the two instances Int and Term instead of numbering them.
INSTANTIATE_TEST_SUITE_P(Signals, LiveVlcd, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& tp) { return tp.param == SIGINT ? "Int" : "Term"; });

}  // namespace
}  // namespace pixelune

#endif
