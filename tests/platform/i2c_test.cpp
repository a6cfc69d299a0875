// The HD44780 on an I2C backpack, end to end: the Linux I2C layer against the virtual module
// (through its socket, and through a preloaded stand-in for /dev/i2c-N), pixelune-headless on
// both, and the virtual module's replay.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "fakes/fakes.h"
#include "i2c_socket_wire.h"
#include "linux_clock.h"
#include "linux_i2c_bus.h"
#include "output/hd44780_display.h"
#include "output/pcf8574_bus.h"
#include "platform/headless_process.h"
#include "platform/vlcd_process.h"

#if defined(PIXELUNE_VLCD) && defined(PIXELUNE_HEADLESS)

namespace pixelune {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// The kernel numbers its adapters, so this name matches no ordinary /dev/i2c-N. It is the name the
// tests put in i2c_bus and, through StandInEnv, the one the preloaded library is told to forward.
constexpr const char* kStandInDevice = "/dev/i2c-pixelune-test";

// The arguments of a virtual I2C module of that size that makes `link` its socket.
std::vector<std::string> I2cModule(const fs::path& link, int columns, int lines, int wiring = 0,
                                   const std::string& address = "39") {
  // The address goes through as text, and the tests give it both ways: the default "39" is decimal
  // for 0x27 (2 * 16 + 7), others are written "0x3F" or "0x3C".
  return {"--type",    "hd44780-i2c",
          "--cols",    std::to_string(columns),
          "--lines",   std::to_string(lines),
          "--wiring",  std::to_string(wiring),
          "--address", address,
          "--link",    link.string()};
}

// A param.ini text with CRLF line ends. The address is written in decimal whatever base the caller
// used, so 0x27 becomes i2c_adresse=39.
std::string Param(int columns, int lines, const std::string& bus, int wiring, int address = 39) {
  return "[parametres]\r\nTypeLCD=4\r\nCOM=1\r\nC=" + std::to_string(columns) +
         "\r\nL=" + std::to_string(lines) +
         "\r\ncontrast=10\r\nbacklight=10\r\nrefresh=10\r\nscrolling=40\r\nrep_winamp=\r\n"
         "rep_seti=\r\n \r\n#\r\n \r\ni2c_bus=" +
         bus + "\r\ni2c_adresse=" + std::to_string(address) +
         "\r\ni2c_cablage=" + std::to_string(wiring) + "\r\ni2c_retro_inverse=0\r\n";
}

// Counts bytes, not characters, and would cut a longer string. An accented letter takes two bytes
// in UTF-8, so callers add one to the width for each: "trouvé" on 16 columns is padded to 17.
std::string Padded(std::string s, int columns) {
  s.resize(static_cast<std::size_t>(columns), ' ');
  return s;
}

// The stand-in preloaded, forwarding its device to `socket`.
std::vector<std::string> StandInEnv(const fs::path& socket) {
  // The second variable pairs device and socket as "device=socket". The ASan option is there for
  // sanitizer builds: a library preloaded ahead of the ASan runtime would otherwise make the
  // program stop at start-up with a link order error.
  return {std::string("LD_PRELOAD=") + PIXELUNE_I2C_STANDIN,
          std::string("PIXELUNE_I2C_STANDIN=") + kStandInDevice + "=" + socket.string(),
          "ASAN_OPTIONS=verify_asan_link_order=0"};
}

// Each case starts a module, writes param.ini and lines.txt beside it, runs pixelune-headless on
// them, and compares the module's screen with the expected text.
TEST(I2cModule, HeadlessShowsItsLinesOnBothWiringsAndSizes) {
  struct Case {
    int columns, lines, wiring;
    bool standIn;  // through the preloaded /dev/i2c-N, else the socket named directly
  };
  // Four of the eight combinations, chosen so that each size is seen with both wirings and both
  // ways in, and each wiring through both ways in as well.
  const Case cases[] = {{16, 2, 0, true}, {20, 4, 1, true}, {20, 4, 0, false}, {16, 2, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.columns << "x" << c.lines << " wiring " << c.wiring
                                      << (c.standIn ? " stand-in" : " socket"));
    TempDir tmp;
    const fs::path link = tmp.path / "i2c-virtuel";
    Vlcd vlcd(tmp.path, I2cModule(link, c.columns, c.lines, c.wiring));
    // The link has to exist before the headless program starts, since both ways in lead to that
    // path.
    ASSERT_TRUE(WaitFor([&] { return fs::is_symlink(link); })) << vlcd.Err();
    Write(tmp.path / "param.ini",
          Param(c.columns, c.lines, c.standIn ? kStandInDevice : link.string(), c.wiring));
    // The profile text is in Latin-1 (\xE9), while the module prints UTF-8 (\xC3\xA9), so the
    // conversion is tested along the way. The last line is exactly 20 characters, the full width
    // of the larger module.
    Write(tmp.path / "lines.txt",
          Profile({"Un \xE9t\xE9", "0", "Deux", "0", "Trois", "0", "12345678901234567890", "0"}));
    Headless run(tmp.path, {}, {}, c.standIn ? StandInEnv(link) : std::vector<std::string>{});

    // Two accented letters, hence + 2: on 16 columns "Un été" is 8 bytes, and 10 spaces bring it
    // to 18 bytes, which are 16 cells.
    std::string want =
        Padded("Un \xC3\xA9t\xC3\xA9", c.columns + 2) + "\n" + Padded("Deux", c.columns);
    if (c.lines == 4)
      want += "\n" + Padded("Trois", c.columns) + "\n" + std::string("12345678901234567890", 20);
    EXPECT_TRUE(WaitFor([&] { return Showed(vlcd, want); })) << vlcd.Out() << run.Err();
    EXPECT_EQ(run.Err().find("I2C"), std::string::npos) << run.Err();

    // The program is ended while its module still runs, and the module's refusal count is read
    // once it has exited.
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Err();
    vlcd.Signal(SIGTERM);
    EXPECT_EQ(vlcd.Wait(), 0);
    // Nothing went to another address.
    EXPECT_NE(vlcd.Err().find("refused 0"), std::string::npos) << vlcd.Err();
  }
}

// The module first answers at 0x3F while param.ini asks for 0x27: the bus opens but nobody answers
// at that address. A second module then takes over at 0x27 under the same running program.
TEST(I2cModule, WrongAddressIsToldOnceAndAModuleThatReturnsIsSetUpAgain) {
  TempDir tmp;
  const fs::path link = tmp.path / "i2c-virtuel";
  auto vlcd = std::make_unique<Vlcd>(tmp.path, I2cModule(link, 16, 2, 0, "0x3F"));
  ASSERT_TRUE(WaitFor([&] { return fs::is_symlink(link); })) << vlcd->Err();
  Write(tmp.path / "param.ini", Param(16, 2, kStandInDevice, 0, 0x27));
  Write(tmp.path / "lines.txt", Profile({"Bonjour", "0", "", "0", "", "1", "", "1"}));
  Headless run(tmp.path, {}, {}, StandInEnv(link));
  EXPECT_TRUE(WaitFor([&] {
    return run.Err().find("Le module I2C 0x27 ne r\xC3\xA9pond pas sur " +
                          std::string(kStandInDevice)) != std::string::npos;
  })) << run.Err();

  // The module at the right address now: the run finds it within its retry, by itself.
  vlcd->Signal(SIGTERM);
  EXPECT_EQ(vlcd->Wait(), 0);
  // A count other than zero shows that the program's transfers did reach the first module and were
  // turned down there, rather than being lost on the way.
  EXPECT_EQ(vlcd->Err().find("refused 0"), std::string::npos) << vlcd->Err();
  // Same link path as before, because the running program's environment and settings still name
  // it. The old process has been waited for, so the two do not compete for the link.
  vlcd = std::make_unique<Vlcd>(tmp.path, I2cModule(link, 16, 2));
  EXPECT_TRUE(
      WaitFor([&] { return Showed(*vlcd, Padded("Bonjour", 16) + "\n" + Padded("", 16)); }, 8000))
      << vlcd->Out() << run.Err();
  // Told once for the whole time it was away.
  EXPECT_EQ(LinesWith(run.Err(), "ne r\xC3\xA9pond pas"), 1) << run.Err();
  run.Signal(SIGTERM);
  EXPECT_EQ(run.Wait(), 0) << run.Err();
}

// Run in a child of this test program with the stand-in preloaded: the Linux I2C layer
// against /dev/i2c-N as a program sees it.
TEST(I2cModuleStandInChild, ProbesAndWritesThroughTheDevice) {
  // In an ordinary run of the whole suite the variable is not set and this test is skipped;
  // LinuxLayerThroughTheStandIn sets it for the child it starts.
  if (!std::getenv("PIXELUNE_I2C_STANDIN")) GTEST_SKIP() << "run by the stand-in test";
  LinuxI2cBus bus;
  std::vector<int> found;
  EXPECT_EQ(bus.Probe(kStandInDevice, kPcf8574Addresses, found), IoResult::Moved());
  EXPECT_EQ(found, std::vector<int>{0x27});
  LcdSettings s{.TypeLCD = kHd44780I2c, .C = 16, .L = 2, .backlight = 1};
  s.i2c_bus = kStandInDevice;
  FakeClock clock;
  FakePrompts prompts;
  // Built from the bottom up: the display writes to the expander, which writes to the bus. Locals
  // are destroyed in reverse order, so each layer goes before the one it stands on.
  Pcf8574Bus expander(bus, s, clock, prompts);
  Hd44780Display display(expander, clock, s);
  display.Open(DisplayDriver::OpenKind::kStart);
  DisplayFrame frame{.count = 2, .text = {"Cherch\xE9", "trouv\xE9"}, .written = {true, true}};
  display.WriteFrame(frame);
  EXPECT_TRUE(prompts.messages.empty());
  // Another address: refused by the module, as i2c-dev reports it.
  ASSERT_EQ(bus.Open(kStandInDevice, 0x20), IoResult::Moved());
  // Opening at 0x20 succeeds though no module is there, as choosing an address on i2c-dev sends
  // nothing on the bus. Only a transfer finds out, so one byte is written.
  const std::uint8_t b = 0;
  EXPECT_EQ(bus.Write({&b, 1}), IoResult::Failed("p\xE9riph\xE9rique absent"));
}

TEST(I2cModule, LinuxLayerThroughTheStandIn) {
  TempDir tmp;
  const fs::path link = tmp.path / "i2c-virtuel";
  Vlcd vlcd(tmp.path, I2cModule(link, 16, 2));
  ASSERT_TRUE(WaitFor([&] { return fs::is_symlink(link); })) << vlcd.Err();
  std::vector<std::string> env = StandInEnv(link);
  // LD_PRELOAD takes effect only when a program starts, so this test cannot apply it to itself. It
  // runs its own executable again, limited to the child test.
  PeerProgram child("/proc/self/exe", {"--gtest_filter=I2cModuleStandInChild.*"},
                    tmp.path / "child.out", tmp.path / "child.err", &env);
  ASSERT_EQ(child.Wait(20000), 0) << child.Out();
  // The exit code alone proves little: a skipped test also ends with 0. Only a test that really
  // ran gives this count of one.
  EXPECT_NE(child.Out().find("[  PASSED  ] 1 test"), std::string::npos) << child.Out();
  // The child has already exited, so the text has to stay on the module after its writer is gone.
  EXPECT_TRUE(WaitFor([&] {
    return Showed(vlcd, Padded("Cherch\xC3\xA9", 17) + "\n" + Padded("trouv\xC3\xA9", 17));
  })) << vlcd.Out();
  vlcd.Signal(SIGTERM);
  EXPECT_EQ(vlcd.Wait(), 0);
  EXPECT_NE(vlcd.Err().find("refused 1"), std::string::npos) << vlcd.Err();
}

TEST(I2cModule, SearchThroughTheSocketListsTheModuleOrSaysWhyNot) {
  TempDir tmp;
  const fs::path link = tmp.path / "i2c-virtuel";
  Vlcd vlcd(tmp.path, I2cModule(link, 16, 2, 0, "0x3C"));
  ASSERT_TRUE(WaitFor([&] { return fs::is_symlink(link); })) << vlcd.Err();
  LinuxI2cBus bus;
  FakePrompts prompts;
  EXPECT_EQ(SearchI2cModulesAndTell(bus, prompts, link.string()), std::vector<int>{0x3C});
  EXPECT_EQ(SearchI2cModulesAndTell(bus, prompts, (tmp.path / "absent").string()),
            std::vector<int>{});
  // One message for each search, in order: the module found, then the bus that could not be
  // opened. Prompts are in Latin-1, unlike the program's error output, which is UTF-8.
  ASSERT_EQ(prompts.messages.size(), 2u);
  EXPECT_EQ(prompts.messages[0].text,
            "Sur " + link.string() + ", un module r\xE9pond \xE0 l'adresse 0x3C.");
  EXPECT_EQ(prompts.messages[1].text, "Impossible d'ouvrir le bus I2C " +
                                          (tmp.path / "absent").string() +
                                          " : fichier ou dossier absent.");
}

TEST(I2cModule, AStoppedModuleCostsTheRefreshNothingAndIsToldOnce) {
  TempDir tmp;
  const fs::path link = tmp.path / "i2c-virtuel";
  Vlcd vlcd(tmp.path, I2cModule(link, 16, 2));
  ASSERT_TRUE(WaitFor([&] { return fs::is_symlink(link); })) << vlcd.Err();
  LcdSettings s{.TypeLCD = kHd44780I2c, .C = 16, .L = 2, .backlight = 1};
  s.i2c_bus = link.string();
  LinuxI2cBus bus;
  LinuxClock clock;
  FakePrompts prompts;
  Pcf8574Bus expander(bus, s, clock, prompts);
  Hd44780Display display(expander, clock, s);
  display.Open(DisplayDriver::OpenKind::kStart);
  int n = 0;
  // The number changes with each frame, so seeing the returned text on the module proves that this
  // very frame arrived and not an earlier one.
  auto tick = [&] {
    const std::string text = "Tick " + std::to_string(++n);
    display.WriteFrame({.count = 2, .text = {text, "I2C"}, .written = {true, true}});
    return Padded(text, 16) + "\n" + Padded("I2C", 16);
  };
  // Frames every 50 ms for `ms`, as a loop would run them; returns the longest one took.
  auto run = [&](int ms) {
    std::chrono::steady_clock::duration longest{};
    const auto start = std::chrono::steady_clock::now();
    // Start times are counted from the beginning, so a slow frame does not push back the next
    // ones: 3000 ms gives 60 frames, at 0, 50, up to 2950. Only the frame itself is timed, not the
    // sleep.
    for (auto next = start; next - start < std::chrono::milliseconds(ms);
         next += std::chrono::milliseconds(50)) {
      std::this_thread::sleep_until(next);
      const auto before = std::chrono::steady_clock::now();
      tick();
      longest = std::max(longest, std::chrono::steady_clock::now() - before);
    }
    return longest;
  };
  // One frame must be seen before the module is stopped, so that the silence tested next comes
  // after a working connection.
  const std::string first = tick();
  ASSERT_TRUE(WaitFor([&] { return Showed(vlcd, first); })) << vlcd.Out();

  vlcd.Signal(SIGSTOP);  // as Ctrl-Z does: connected, silent
  // A frame used to wait for an answer that never came, as long as a module may take; half
  // of that leaves room for any load.
  EXPECT_LT(run(3000), std::chrono::milliseconds(LinuxI2cBus::kVirtualReplyMs / 2));
  // The frames sent to the silent module share a single message. The assertion stops the test here
  // if there is none, as the next line reads the first.
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_NE(prompts.messages[0].text.find("ne r\xE9pond pas"), std::string::npos)
      << prompts.messages[0].text;

  vlcd.Signal(SIGCONT);
  // Frames at a loop's pace, each given time to show: frames sent faster than the module
  // draws would always leave it a frame behind the latest.
  bool back = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!back && std::chrono::steady_clock::now() < deadline) {
    const std::string latest = tick();
    back = WaitFor([&] { return Showed(vlcd, latest); }, 300);
  }
  EXPECT_TRUE(back) << vlcd.Out();
  // Still the one message from the stop: the module's return adds none.
  EXPECT_EQ(prompts.messages.size(), 1u);
  vlcd.Signal(SIGTERM);
  EXPECT_EQ(vlcd.Wait(), 0);
}

TEST(I2cModule, ReplayDecodesTheBusForItsWiringAndAddress) {
  // Two lines through each wiring, with a transfer to another address in between.
  TempDir tmp;
  for (const int wiring : {0, 1}) {
    SCOPED_TRACE(wiring);
    LcdSettings s{.TypeLCD = kHd44780I2c,
                  .C = 16,
                  .L = 2,
                  .backlight = 0,
                  .i2c_cablage = static_cast<std::int16_t>(wiring)};
    FakeI2cBus i2c;
    FakeClock clock;
    FakePrompts prompts;
    Pcf8574Bus expander(i2c, s, clock, prompts);
    Hd44780Display display(expander, clock, s);
    display.Open(DisplayDriver::OpenKind::kStart);
    display.WriteFrame({.count = 2, .text = {"Rejou\xE9", "I2C"}, .written = {true, true}});
    std::string log;
    // Each recorded transfer is logged twice, for the module's 0x27 and then for 0x20. A replay
    // that ignored the address would take every byte twice and garble the text.
    for (const auto& t : i2c.transfers) {
      log += i2c_wire::Encode(i2c_wire::kWrite, 0x27, t);
      log += i2c_wire::Encode(i2c_wire::kWrite, 0x20, t);  // refused
    }
    const fs::path file = tmp.path / "i2c.log";
    // The temporary stream is closed at the end of this statement, so the log is complete on disk
    // before the module opens it. Truncating matters for the second wiring, which reuses the file.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << log;
    Vlcd vlcd(tmp.path,
              {"--type", "hd44780-i2c", "--cols", "16", "--lines", "2", "--wiring",
               std::to_string(wiring), "--address", "39", "--replay", file.string(), "--status"});
    ASSERT_EQ(vlcd.Wait(), 0) << vlcd.Err();
    const std::string out = vlcd.Out();
    // The screen is what comes before the status text. Were "4 bits" absent, the whole output
    // would be compared and the check would fail.
    EXPECT_EQ(out.substr(0, out.find("4 bits")),
              Padded("Rejou\xC3\xA9", 17) + "\n" + Padded("I2C", 16) + "\n")
        << out;
    // The literal is split because "c" is a hexadecimal digit and would be read as part of the
    // \xA9 escape.
    EXPECT_NE(out.find("r\xC3\xA9tro\xC3\xA9"
                       "clairage non"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("refus\xC3\xA9s"), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace pixelune

#endif
