// The virtual HD44780: pixelune-vlcd --type hd44780 fed by the port I/O layer, live and from a
// captured register-write log.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "common/cp1252.h"
#include "engine/display_lines.h"
#include "fakes/fakes.h"
#include "linux_port_io.h"
#include "output/cell_pixels.h"
#include "output/hd44780_emulator.h"
#include "platform/vlcd_process.h"
#include "shell/app_context.h"

#ifdef PIXELUNE_VLCD

namespace pixelune {
namespace {

using namespace testkit;
namespace fs = std::filesystem;

const fs::path kData = kTestData;

// The display engine driving the HD44780 through the real port layer, which finds the virtual
// module's socket in dir.
struct ParallelEngine {
  ParallelEngine(const std::string& dir, LcdSettings s)
      : settings(s),
        io(prompts, DefaultParportOpener({dir + "noproc", dir + "nodev", dir, false})) {}
  LcdSettings settings;
  FakePrompts prompts;
  FakeClock clock;
  FakeFileSystem files;
  FakeSerialPort serialPort;
  FakeRegional regional;
  LinuxPortIo io;
  SerialChannel serial{serialPort, files, prompts, clock};
  ParallelHd44780Bus parallel{io, clock, settings};
  NoTcpSocket tcp;
  NoI2cBus i2c;
  DisplayDrivers drivers{{settings, serial, parallel, parallel, i2c, clock, tcp, prompts}};
  LineWriter writer{drivers.Choice()};
  DisplayEngine engine{settings, writer, regional};
};

TEST(VlcdHd44780, ReplaysACapturedRegisterWriteLog) {
  // Initialisation, cursor on, then one refresh of four lines, the third empty (20 blanks).
  struct Case {
    int columns, lines;
    std::string expected;  // UTF-8
  };
  const Case cases[] = {
      {20, 4,
       "Pixelune 4x20       \nMémoire 512 Mo      \n                    \n"
       "CPU 45°C  3,2 GHz   \ncurseur non  clignotement non  adresse 0x00\n"},
      // The same writes on a 16x2: the first two lines, cut.
      {16, 2, "Pixelune 4x20   \nMémoire 512 Mo  \ncurseur non  clignotement non  adresse 0x00\n"},
  };
  TempDir tmp;
  for (const auto& c : cases) {
    Vlcd vlcd(tmp.path, {"--type", "hd44780", "--cols", std::to_string(c.columns), "--lines",
                         std::to_string(c.lines), "--replay", (kData / "hd44780_4x20.log").string(),
                         "--status"});
    ASSERT_EQ(vlcd.Wait(), 0) << vlcd.Err();
    EXPECT_EQ(vlcd.Out(), c.expected);
  }
}

TEST(VlcdHd44780, ReplayOfALogWithoutInitialisationShowsNothing) {
  // Characters sent to a module never switched on stay in its memory, unseen.
  TempDir tmp;
  const fs::path log = tmp.path / "noinit.log";
  std::ofstream(log, std::ios::binary) << std::string(
      "C\x07"
      "DAC\x06"
      "C\x07",
      8);
  Vlcd vlcd(tmp.path, {"--type", "hd44780", "--cols", "16", "--lines", "2", "--replay",
                       log.string(), "--status"});
  ASSERT_EQ(vlcd.Wait(), 0) << vlcd.Err();
  EXPECT_EQ(vlcd.Out(),
            std::string(16, ' ') + "\n" + std::string(16, ' ') + "\naffichage éteint\n");
}

// A running Pixelune reaches the tool through "parport-378" beside its executable.
TEST(VlcdHd44780, ShowsWhatPixeluneWritesToThePort) {
  TempDir tmp;
  const fs::path link = tmp.path / "parport-378";
  Vlcd vlcd(tmp.path,
            {"--type", "hd44780", "--cols", "20", "--lines", "4", "--link", link.string()});
  ASSERT_TRUE(WaitFor([&] { return fs::is_symlink(link); })) << vlcd.Err();

  ParallelEngine r(tmp.Folder(), {.TypeLCD = kHd44780, .COM = 888, .C = 20, .L = 4});

  r.drivers.Current()->Open(DisplayDriver::OpenKind::kStart);
  r.engine.ApplyLines({"Virtuel",
                       "\xE9"
                       "cran parall\xE8le",
                       "", "ligne 4"},
                      {"1", "1", "1", "1"});
  r.engine.RefreshTick();
  const std::string screen =
      "Virtuel             \nécran parallèle     \n                    \nligne 4             \n"
      "curseur non  clignotement non  adresse 0x00\n";
  EXPECT_TRUE(WaitFor([&] { return vlcd.Out().find(screen) != std::string::npos; }))
      << vlcd.Out() << vlcd.Err();
  EXPECT_TRUE(r.prompts.messages.empty());

  vlcd.Signal(SIGTERM);
  EXPECT_EQ(vlcd.Wait(), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  // With the tool gone the refresh goes on, its writes lost, and nobody is told.
  r.engine.RefreshTick();
  EXPECT_TRUE(r.prompts.messages.empty());
}

// French text on a module with the Japanese ROM: the letters it lacks are defined once, and a
// steady screen defines nothing more, however many frames follow.
TEST(VlcdHd44780, JapaneseRomShowsFrenchTextWithGlyphsDefinedOnce) {
  TempDir tmp;
  const fs::path link = tmp.path / "parport-378";
  Vlcd vlcd(tmp.path, {"--type", "hd44780", "--cols", "20", "--lines", "2", "--rom", "a00",
                       "--link", link.string()});
  ASSERT_TRUE(WaitFor([&] { return fs::is_symlink(link); })) << vlcd.Err();

  LcdSettings s{.TypeLCD = kHd44780, .COM = 888, .C = 20, .L = 2};
  s.jeu_caracteres = 1;
  ParallelEngine r(tmp.Folder(), s);
  r.drivers.Current()->Open(DisplayDriver::OpenKind::kStart);
  r.engine.ApplyLines({"M\xE9moire \xE0 45 \xB0"
                       "C",
                       "Temp\xE9rature", "", ""},
                      {"1", "1", "1", "1"});
  // Within the two seconds after which everything, glyphs too, is sent again.
  for (int i = 0; i < 15; ++i) {
    r.engine.RefreshTick();
    r.clock.now += 100'000'000;
  }
  const std::string screen = "Mémoire à 45 °C     \nTempérature         \n";
  EXPECT_TRUE(WaitFor([&] { return vlcd.Out().find(screen) != std::string::npos; }))
      << vlcd.Out() << vlcd.Err();
  vlcd.Signal(SIGTERM);
  EXPECT_EQ(vlcd.Wait(), 0);
  // é and à: two glyphs of eight rows, from the first frame only.
  EXPECT_NE(vlcd.Err().find("glyph rows 16\n"), std::string::npos) << vlcd.Err();
  EXPECT_TRUE(r.prompts.messages.empty());
}

// The port's writes kept as the register log the virtual module replays, and passed on to a
// module of the test's own.
struct RecordingPort : PortIo {
  void WritePort(std::uint16_t address, std::uint8_t value) override {
    if (address == 0x378 || address == 0x37A) {
      log += address == 0x378 ? kRegisterLogData : kRegisterLogControl;
      log += static_cast<char>(value);
    }
    module.WritePort(address, value);
  }
  std::uint8_t ReadPort(std::uint16_t address) override { return module.ReadPort(address); }
  std::string log;
  Hd44780Emulator module;
};

TEST(VlcdHd44780, ReplayStatusGivesEveryUserCharacterExactly) {
  LcdSettings s{.TypeLCD = kHd44780, .COM = 888, .C = 20, .L = 2};
  s.jeu_caracteres = 1;
  s.barres_lisses = 1;
  s.barFill = "#";
  s.barEmpty = "-";
  FakePrompts prompts;
  FakeClock clock;
  FakeRegional regional;
  RecordingPort port;
  FakeFileSystem files;
  FakeSerialPort serialPort;
  SerialChannel serial{serialPort, files, prompts, clock};
  ParallelHd44780Bus parallel{port, clock, s};
  NoTcpSocket tcp;
  NoI2cBus i2c;
  DisplayDrivers drivers{{s, serial, parallel, parallel, i2c, clock, tcp, prompts}};
  LineWriter writer{drivers.Choice()};
  DisplayEngine engine{s, writer, regional};
  drivers.Current()->Open(DisplayDriver::OpenKind::kStart);
  engine.ApplyLines({"\xC9t\xE9 45\xB0"
                     "C",
                     "0 100 47", "", ""},
                    {"1", "4", "1", "1"});
  engine.RefreshTick();
  TempDir tmp;
  const fs::path log = tmp.path / "bar.log";
  std::ofstream(log, std::ios::binary) << port.log;
  Vlcd vlcd(tmp.path, {"--type", "hd44780", "--cols", "20", "--lines", "2", "--rom", "a00",
                       "--replay", log.string(), "--status"});
  ASSERT_EQ(vlcd.Wait(), 0) << vlcd.Err();

  // The glass read back from the output alone: the lines' characters, and for each cell the
  // status names, the rows of its slot.
  std::istringstream out(vlcd.Out());
  std::vector<std::string> lines(2);
  std::string status;
  std::getline(out, lines[0]);
  std::getline(out, lines[1]);
  std::getline(out, status);
  std::array<GlyphRows, 8> slots{};
  std::vector<std::string> cells(2, std::string(20, '.'));
  std::istringstream words(status);
  for (std::string w; words >> w;) {
    if (w.size() == 18 && w[1] == '=' && std::isdigit(static_cast<unsigned char>(w[0])))
      for (std::size_t r = 0; r < 8; ++r)
        slots[static_cast<std::size_t>(w[0] - '0')][r] =
            static_cast<std::uint8_t>(std::stoi(w.substr(2 + 2 * r, 2), nullptr, 16));
    if (w.size() == 22 && w[1] == '=') cells[static_cast<std::size_t>(w[0] - '1')] = w.substr(2);
  }
  CellPixels read{.columns = 20, .lines = 2, .cells = {}};
  for (std::size_t l = 0; l < 2; ++l) {
    const std::string text = Utf8ToCp1252(lines[l]);
    ASSERT_EQ(text.size(), 20u) << lines[l];
    for (std::size_t c = 0; c < 20; ++c)
      read.cells.push_back(cells[l][c] == '.' ? CharacterRows(static_cast<std::uint8_t>(text[c]))
                                              : slots[static_cast<std::size_t>(cells[l][c] - '0')]);
  }
  EXPECT_EQ(read, ModulePixels(port.module, 20, 2, CharacterRom::kA00)) << vlcd.Out();
  // The letters and the bar's cells both took slots.
  EXPECT_NE(status.find("cellules 1="), std::string::npos) << status;
  EXPECT_NE(status.find(" 2=."), std::string::npos) << status;
}

TEST(VlcdHd44780, RomOptionIsForTheHd44780TypesOnly) {
  TempDir tmp;
  const struct Case {
    std::vector<std::string> args;
    const char* problem;
  } cases[] = {
      {{"--type", "zarvik", "--rom", "a00"}, "l'option --rom ne va qu'avec un type hd44780"},
      {{"--type", "hd44780", "--rom", "a01"}, "valeur incorrecte pour --rom"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    for (const char* a : {"--cols", "16", "--lines", "2", "--replay", "/dev/null"})
      args.push_back(a);
    Vlcd vlcd(tmp.path, args);
    EXPECT_EQ(vlcd.Wait(), 1);
    EXPECT_NE(vlcd.Err().find(c.problem), std::string::npos) << vlcd.Err();
  }
}

// The virtual module killed and started again: the port layer sees its socket connect anew
// and the module is initialised again before the next frame, so the lines come back by
// themselves.
TEST(VlcdHd44780, RestartedModuleIsInitialisedAgain) {
  TempDir tmp;
  const fs::path link = tmp.path / "parport-378";
  const std::vector<std::string> args = {"--type",  "hd44780", "--cols", "16",
                                         "--lines", "2",       "--link", link.string()};
  auto first = std::make_unique<Vlcd>(tmp.path, args);
  ASSERT_TRUE(WaitFor([&] { return fs::is_symlink(link); })) << first->Err();

  ParallelEngine r(tmp.Folder(), {.TypeLCD = kHd44780, .COM = 888, .C = 16, .L = 2});
  r.drivers.Current()->Open(DisplayDriver::OpenKind::kStart);
  r.engine.ApplyLines({"premier", "module", "", ""}, {"1", "1", "1", "1"});
  const std::string screen = "premier         \nmodule          \n";
  ASSERT_TRUE(WaitFor([&] {
    r.engine.RefreshTick();
    return first->Out().find(screen) != std::string::npos;
  })) << first->Out();

  first->Signal(SIGKILL);
  first.reset();
  Vlcd second(tmp.path, args);
  ASSERT_TRUE(WaitFor([&] {
    return second.Err().find("<- " + link.string()) != std::string::npos;
  })) << second.Err();
  // The refresh goes on at 10 Hz with nothing to change: within two seconds the module shows
  // the lines again, either from the periodic rewrite or from the initialisation that follows
  // the link made anew.
  int ticks = 0;
  bool shown = false;
  while (!shown && ticks < 30) {
    ++ticks;
    r.clock.now += 100'000'000;
    r.engine.RefreshTick();
    shown = WaitFor([&] { return second.Out().find(screen) != std::string::npos; }, 100);
  }
  EXPECT_TRUE(shown) << second.Out() << second.Err();
  EXPECT_LE(ticks, 21);
  EXPECT_TRUE(r.prompts.messages.empty());
}

}  // namespace
}  // namespace pixelune

#endif
