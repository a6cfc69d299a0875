/*
 * Follows bytes from the HD44780 driver through LinuxPortIo to each kind of port behind it: a
 * recording fake, ppdev with a replaced ioctl, and a Unix socket read by a virtual module.
 * LinuxPortIo turns a register address into a port base, asks its opener for a link to that base
 * and sends the writes there. The tests check the bytes that arrive, the order of claim and
 * release, and what the user is told when no link can be had. Several of them close the port by
 * ending an inner scope, because the link's last act is part of what they check.
 */
#include "linux_port_io.h"

#include <gtest/gtest.h>
#include <linux/ppdev.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fakes/fakes.h"
#include "helpers/temp_dir.h"
#include "output/hd44780.h"
#include "output/hd44780_display.h"
#include "output/hd44780_emulator.h"
#include "parport_socket.h"

namespace pixelune {
namespace {

namespace fs = std::filesystem;
using testkit::FakeClock;
using testkit::FakePrompts;
using testkit::TempDir;

// What reaches the port, register by register.
struct LinkLog {
  // 'D' or 'C' for the data or control register, with the byte sent, in order of arrival.
  std::vector<std::pair<char, std::uint8_t>> writes;
  int closed = 0;
};
// Writes go to the log and, if a module is given, on to the emulator at 0x378 or 0x37A, whatever
// base was opened. The log is held by reference and is still written to by the destructor, so it
// must outlive the link.
class RecordingLink : public ParportLink {
 public:
  RecordingLink(LinkLog& log, Hd44780Emulator* module) : log_(log), module_(module) {}
  ~RecordingLink() override { ++log_.closed; }
  void WriteData(std::uint8_t v) override {
    log_.writes.emplace_back('D', v);
    if (module_) module_->WritePort(0x378, v);
  }
  void WriteControl(std::uint8_t v) override {
    log_.writes.emplace_back('C', v);
    if (module_) module_->WritePort(0x37A, v);
  }
  // Fixed, distinct answers, so a test can tell which register a read was sent to.
  std::uint8_t ReadData() override { return 0x5A; }
  std::uint8_t ReadStatus() override { return 0x78; }

 private:
  LinkLog& log_;
  Hd44780Emulator* module_;
};

// The returned opener keeps references to both logs; declare them before the LinuxPortIo that owns
// it.
ParportOpener RecordingOpener(LinkLog& log, std::vector<std::uint16_t>& opened,
                              Hd44780Emulator* module = nullptr) {
  return [&log, &opened, module](std::uint16_t base, std::string&) {
    opened.push_back(base);
    return std::make_unique<RecordingLink>(log, module);
  };
}

TEST(LinuxPortIo, ControlWritesKeepOnlyTheFourOutputLines) {
  struct Case {
    std::uint16_t address;
    std::uint8_t written;
    char reg;
    std::uint8_t sent;  // what reaches the port
  };
  // Control bytes are cut to their low four bits: 0xF7 becomes 0x07 and 0x18 becomes 0x08. The
  // same 0xF7 sent to the data register arrives whole.
  const Case cases[] = {
      {0x37A, 0xF7, 'C', 0x07},  // characters: bit 5 would reverse the data lines
      {0x37A, 0xDF, 'C', 0x0F},  // initialisation
      {0x37A, 0x18, 'C', 0x08},  // interrupt enable
      {0x37A, 0x08, 'C', 0x08}, {0x378, 0xF7, 'D', 0xF7},  // data bytes pass whole
      {0x378, 0x00, 'D', 0x00},
  };
  for (const auto& c : cases) {
    FakePrompts prompts;
    LinkLog log;
    std::vector<std::uint16_t> opened;
    LinuxPortIo io(prompts, RecordingOpener(log, opened));
    io.WritePort(c.address, c.written);
    ASSERT_EQ(log.writes.size(), 1u);
    EXPECT_EQ(log.writes[0].first, c.reg) << int(c.written);
    EXPECT_EQ(log.writes[0].second, c.sent) << int(c.written);
    if (c.reg == 'C') {
      // A control read gives back the cut value, 0x07 after a write of 0xF7, not the byte the
      // caller wrote.
      EXPECT_EQ(io.ReadPort(c.address), c.sent);
    }
  }
}

// The last part of the address picks the register and the rest the port: 0x27A is control of base
// 0x278, 0x37A control of base 0x378. Each port keeps its own control value, so 0x09 and 0x01 do
// not overwrite each other.
TEST(LinuxPortIo, RoutesRegistersByBaseAndReadsThroughTheLink) {
  FakePrompts prompts;
  LinkLog log;
  std::vector<std::uint16_t> opened;
  {
    LinuxPortIo io(prompts, RecordingOpener(log, opened));
    io.WritePort(0x379, 0x12);  // status is read-only
    EXPECT_TRUE(log.writes.empty());
    EXPECT_EQ(io.ReadPort(0x378), 0x5A);
    EXPECT_EQ(io.ReadPort(0x379), 0x78);
    io.WritePort(0x27A, 0x09);
    io.WritePort(0x37A, 0x01);
    EXPECT_EQ(io.ReadPort(0x27A), 0x09);
    EXPECT_EQ(io.ReadPort(0x37A), 0x01);
    EXPECT_EQ(opened, (std::vector<std::uint16_t>{0x378, 0x278}));  // each port once
  }
  // Both links are destroyed together with the LinuxPortIo, which is why it lives in an inner
  // scope.
  EXPECT_EQ(log.closed, 2);
  EXPECT_TRUE(prompts.messages.empty());
}

TEST(LinuxPortIo, DriverTextReachesAModuleOnABidirectionalPort) {
  // Straight from the driver, 0xF7 reverses such a port and the module reads floating lines;
  // through this layer the characters arrive.
  FakeClock clock;
  // Module and driver are given the same fake clock, so both go by one time.
  Hd44780Emulator module{{.bidirectional = true, .clock = &clock}};
  FakePrompts prompts;
  LinkLog log;
  std::vector<std::uint16_t> opened;
  LinuxPortIo io(prompts, RecordingOpener(log, opened, &module));
  ParallelHd44780Bus driver(io, clock);
  driver.Initialise();
  driver.Instruction(Hd44780CellAddress(1, 0));
  driver.Instruction(0x0C);
  driver.Characters("Pixelune");
  EXPECT_EQ(module.Screen(16, 2)[1], "Pixelune        ");
  EXPECT_EQ(module.Overruns(), 0);
  // Checks each control byte of the whole run, initialisation included, since a single one with an
  // upper bit set could turn the data lines round.
  for (const auto& [reg, value] : log.writes)
    if (reg == 'C') {
      EXPECT_EQ(value & 0xF0, 0) << int(value);
    }
}

// The GUI's message box runs an event loop, so a refresh tick may write to the port while it is
// open: `during` does that once.
class ReentrantPrompts : public FakePrompts {
 public:
  std::function<void()> during;
  PromptAnswer Message(const std::string& title, const std::string& text, PromptIcon icon,
                       PromptButtons buttons) override {
    // The message is recorded before the nested call, so a second message raised from inside it
    // would be counted too.
    auto answer = FakePrompts::Message(title, text, icon, buttons);
    if (during) {
      // Taken out and cleared before it runs. A nested message then finds nothing to call, which
      // rules out endless recursion, and the function stays alive in the local variable while it
      // executes.
      auto again = std::move(during);
      during = nullptr;
      again();
    }
    return answer;
  }
};

// The first write of Initialise finds no port and opens the message, and during that message the
// driver writes again. Neither that nested write nor the five later ticks may cause a second
// attempt or a second message, so the failure has to be noted before the message is shown.
TEST(LinuxPortIo, NoPortIsToldOnceNamingTheAddressAndTheDisplayGoesOn) {
  ReentrantPrompts prompts;
  int attempts = 0;
  // No link exists in this test, so the control value read back further down can only be one that
  // LinuxPortIo remembers itself.
  LinuxPortIo io(prompts, [&](std::uint16_t, std::string& why) -> std::unique_ptr<ParportLink> {
    ++attempts;
    why = "/dev/parport0 : Permission denied";
    return nullptr;
  });
  FakeClock clock;
  ParallelHd44780Bus driver(io, clock);
  prompts.during = [&] { driver.Characters("tick"); };

  driver.Initialise();
  for (int tick = 0; tick < 5; ++tick) {
    driver.Instruction(Hd44780CellAddress(0, 0));
    driver.Instruction(0x0C);
    driver.Characters("Pixelune");
  }
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(attempts, 1);
  const auto& m = prompts.messages[0];
  EXPECT_EQ(m.title, "Port parall\xE8le");
  EXPECT_NE(m.text.find("0x378"), std::string::npos) << m.text;
  EXPECT_NE(m.text.find("/dev/parport0 : Permission denied"), std::string::npos) << m.text;
  EXPECT_NE(m.text.find(".\n\r"), std::string::npos) << m.text;
  EXPECT_EQ(m.icon, PromptIcon::Critical);
  // The control register still reads back, so the driver's sequences stay consistent.
  EXPECT_EQ(io.ReadPort(0x37A), 0x0F);

  // Another port chosen on the LCD tab is another address to tell about.
  io.WritePort(0x27A, 0x08);
  // Failures are told once per base: 0x27A belongs to 0x278, which has not been reported yet.
  ASSERT_EQ(prompts.messages.size(), 2u);
  EXPECT_NE(prompts.messages[1].text.find("0x278"), std::string::npos);
}

// The files hold decimal numbers: 632 is 0x278, 888 is 0x378 and 956 is 0x3BC. Two badly named
// folders also hold 888, so a loose reading of the names could give something other than 1 for
// 0x378.
TEST(FindParport, MatchesTheKernelsDecimalBaseAddress) {
  TempDir proc;
  proc.Write("parport0/base-addr", "632\t1656\n");
  proc.Write("parport1/base-addr", "888\t1912\n");
  proc.Write("parport12/base-addr", "956\t-1\n");
  proc.Write("default/spintime", "500\n");
  proc.Write("parportx/base-addr", "888\n");
  proc.Write("parport2/base-addr", "garbage\n");
  proc.Write("parport3/autoprobe", "\n");               // no base-addr
  proc.Write("parport99999999999/base-addr", "888\n");  // no number a port can have

  EXPECT_EQ(FindParport(proc.Folder(), 0x278), 0);
  EXPECT_EQ(FindParport(proc.Folder(), 0x378), 1);
  EXPECT_EQ(FindParport(proc.Folder(), 0x3BC), 12);
  EXPECT_EQ(FindParport(proc.Folder(), 0x3F8), std::nullopt);
  EXPECT_EQ(FindParport(proc.Folder() + "missing", 0x378), std::nullopt);
}

// ppdev calls as the device would see them.
struct IoctlCall {
  unsigned long request;
  int value;
};
// RecordingIoctl is a plain function and can capture nothing, so its log and the request it should
// fail are globals. They outlast a test; each test that uses them sets both before opening a link.
std::vector<IoctlCall> g_ioctls;
unsigned long g_failRequest = 0;

// Stands in for ioctl. It reads the argument with the type each request uses, a byte for the
// registers and an int for the direction, and records -1 for requests whose argument it does not
// read. The call is logged before it may fail, so a failed request shows in the log as well.
int RecordingIoctl(int, unsigned long request, void* arg) {
  int value = -1;
  if (request == PPWDATA || request == PPWCONTROL) value = *static_cast<unsigned char*>(arg);
  if (request == static_cast<unsigned long>(PPDATADIR)) value = *static_cast<int*>(arg);
  if (request == PPRDATA || request == PPRSTATUS) *static_cast<unsigned char*>(arg) = 0x42;
  g_ioctls.push_back({request, value});
  if (request == g_failRequest) {
    errno = EBUSY;
    return -1;
  }
  return 0;
}

// The claim has to come first, as the other requests need a claimed port, and the release last,
// once LinuxPortIo is gone. No Initialise is called, so the log holds the writes of one character
// and nothing else.
TEST(PpdevLink, ClaimsTurnsDataLinesForwardAndNeverReversesThem) {
  TempDir dev;
  dev.Write("parport0", "");
  g_ioctls.clear();
  g_failRequest = 0;
  FakePrompts prompts;
  {
    LinuxPortIo io(prompts, [&](std::uint16_t, std::string& why) {
      return OpenPpdevLink(dev.Folder() + "parport0", why, RecordingIoctl);
    });
    FakeClock clock;
    ParallelHd44780Bus driver(io, clock);
    driver.Characters("A");
    EXPECT_EQ(io.ReadPort(0x378), 0x42);
  }
  ASSERT_GE(g_ioctls.size(), 4u);
  EXPECT_EQ(g_ioctls[0].request, PPCLAIM);
  EXPECT_EQ(g_ioctls[1].request, static_cast<unsigned long>(PPDATADIR));
  EXPECT_EQ(g_ioctls[1].value, 0);  // forward
  EXPECT_EQ(g_ioctls.back().request, PPRELEASE);
  std::vector<int> control, data;
  for (const auto& c : g_ioctls) {
    if (c.request == PPWCONTROL) control.push_back(c.value);
    if (c.request == PPWDATA) data.push_back(c.value);
    if (c.request == static_cast<unsigned long>(PPDATADIR)) {
      EXPECT_EQ(c.value, 0);
    }
  }
  // One character takes four control writes: bit 0 is set, cleared and set again, then 0x0F ends
  // the sequence. Control and data are collected apart, so their order relative to each other is
  // not checked here.
  EXPECT_EQ(control, (std::vector<int>{0x07, 0x06, 0x07, 0x0F}));
  EXPECT_EQ(data, (std::vector<int>{'A'}));
  EXPECT_TRUE(prompts.messages.empty());
}

// Three ways to fail: the claim, the direction, and a device file that does not exist. Each must
// return null and name the device in the reason.
TEST(PpdevLink, FailureNamesTheDevice) {
  TempDir dev;
  dev.Write("parport0", "");
  for (unsigned long failing :
       {static_cast<unsigned long>(PPCLAIM), static_cast<unsigned long>(PPDATADIR)}) {
    g_ioctls.clear();
    g_failRequest = failing;
    std::string why;
    EXPECT_EQ(OpenPpdevLink(dev.Folder() + "parport0", why, RecordingIoctl), nullptr);
    EXPECT_NE(why.find("parport0 : "), std::string::npos) << why;
    if (failing == static_cast<unsigned long>(PPDATADIR)) {
      // By the time the direction fails the port is already claimed, so it must be given back
      // before the error is returned.
      EXPECT_EQ(g_ioctls.back().request, PPRELEASE);
    }
  }
  g_failRequest = 0;
  std::string why;
  EXPECT_EQ(OpenPpdevLink(dev.Folder() + "parport9", why, RecordingIoctl), nullptr);
  EXPECT_NE(why.find("parport9 : "), std::string::npos) << why;
}

TEST(DefaultParportOpener, ExplainsWhyNoRouteWorked) {
  TempDir proc, dev, exe;
  proc.Write("parport0/base-addr", "888\t1912\n");
  dev.Write("parport0", "");     // a plain file: the claim fails as on a device without ppdev
  exe.Write("parport-378", "");  // a plain file of that name is no virtual module
  const ParportPaths paths{proc.Folder(), dev.path.string(), exe.Folder(), /*directIo=*/false};
  struct Case {
    std::uint16_t base;
    const char* reason;
  };
  // Base 0x378 is found in proc as parport0 and fails at the claim, so the reason names that
  // device. Base 0x278 has no entry in proc, so the reason is that there is no device for it.
  for (const Case& c : {Case{0x378, "parport0 : "}, Case{0x278, "aucun /dev/parport"}}) {
    std::string why;
    EXPECT_EQ(DefaultParportOpener(paths)(c.base, why), nullptr);
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
}

// A held port ends the search: direct access is allowed here, yet the reason names the holder and
// nothing else is tried.
TEST(DefaultParportOpener, APortAnotherProgramHoldsIsNotClaimed) {
  TempDir proc, dev, exe;
  proc.Write("parport0/base-addr", "888\t1912\n");
  proc.Write("parport0/devices/active", "lcdproc\n");
  dev.Write("parport0", "");
  const ParportPaths paths{proc.Folder(), dev.path.string(), exe.Folder(), /*directIo=*/true};
  std::string why;
  EXPECT_EQ(DefaultParportOpener(paths)(0x378, why), nullptr);
  EXPECT_EQ(why, "port occup\xE9 par lcdproc");  // neither claimed nor driven directly

  // The word "none" in this file means that nobody holds the port, so it must not be taken for a
  // program's name.
  proc.Write("parport0/devices/active", "none\n");
  EXPECT_EQ(ParportHolder(proc.Folder(), 0), std::nullopt);
  EXPECT_EQ(ParportHolder(proc.Folder(), 5), std::nullopt);  // unknown port: not busy
}

// Other addresses belong to other hardware, such as 0x3F8 to a serial port, so they are refused
// with a text that lists the three accepted bases.
TEST(OpenDirectLink, OnlyStandardParallelBases) {
  for (int address : {0x3F8, 0x2F8, 0x1F0, 0x100}) {
    const auto base = static_cast<std::uint16_t>(address);
    std::string why;
    EXPECT_EQ(OpenDirectLink(base, why), nullptr) << base;
    EXPECT_NE(why.find("0x378, 0x278 et 0x3BC"), std::string::npos) << why;
  }
}

// Everything a server receives until its writer leaves (or a second passes).
std::vector<std::uint8_t> ReceiveAll(ParportSocketServer& server) {
  std::vector<std::uint8_t> out;
  // Before the writer has been noticed, "not connected" means "not yet" rather than "gone".
  // Received bytes count as a sign of it too, since a writer may connect, write and leave within
  // one Read.
  bool seenWriter = false;
  // At most 100 waits of 10 ms, so a writer that never comes cannot hang the test.
  for (int i = 0; i < 100; ++i) {
    pollfd p{server.Fd(), POLLIN, 0};
    ::poll(&p, 1, 10);
    server.Read(out);
    seenWriter = seenWriter || server.Connected() || !out.empty();
    if (seenWriter && !server.Connected()) break;
  }
  return out;
}

// A raw writer, as LinuxPortIo would be.
int ConnectTo(const std::string& path) {
  // The caller closes the descriptor. A failed connect is reported with EXPECT, because ASSERT
  // cannot be used in a function that returns a value.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The structure is zeroed and one byte is left free, so the path stays terminated even if it is
  // cut.
  path.copy(addr.sun_path, sizeof addr.sun_path - 1);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << path;
  return fd;
}

// Neither proc nor dev exists and direct access is off, which leaves the socket as the route. The
// server must be listening before the first write opens the port.
TEST(VirtualLink, StreamsRegisterWritesToTheSocketBesideTheExecutable) {
  TempDir exe;
  const ParportPaths paths{exe.Folder() + "noproc", exe.Folder() + "nodev", exe.Folder(), false};
  EXPECT_EQ(VirtualParportName(0x378), "parport-378");
  std::string error;
  auto server = ParportSocketServer::Listen(exe.Folder() + "parport-378", error);
  ASSERT_TRUE(server) << error;
  FakePrompts prompts;
  FakeClock clock;
  {
    LinuxPortIo io(prompts, DefaultParportOpener(paths));
    ParallelHd44780Bus driver(io, clock);
    driver.Initialise();
    driver.Instruction(Hd44780CellAddress(1, 0));
    driver.Instruction(0x0C);
    driver.Characters("Bonjour \xE9t\xE9");
  }  // closing the port ends the stream
  const std::vector<std::uint8_t> stream = ReceiveAll(*server);
  EXPECT_TRUE(prompts.messages.empty());
  ASSERT_GE(stream.size(), 4u);
  // 0xDF, without its upper bits, then 0x08.
  EXPECT_EQ(std::vector<std::uint8_t>(stream.begin(), stream.begin() + 4),
            (std::vector<std::uint8_t>{'C', 0x0F, 'C', 0x08}));

  Hd44780Emulator lcd;
  // The stream is a row of two-byte records, the register letter and then the value. The decoder
  // replays them into a fresh emulator, whose screen shows whether the text survived the trip.
  RegisterLogDecoder decoder(lcd);
  decoder.Feed(reinterpret_cast<const char*>(stream.data()), stream.size());
  EXPECT_EQ(decoder.Unknown(), 0);
  EXPECT_EQ(lcd.Screen(16, 2),
            (std::vector<std::string>{std::string(16, ' '), "Bonjour \xE9t\xE9     "}));
}

TEST(VirtualLink, AModuleThatReadsLateStillGetsEveryWrite) {
  // Many tiny writes fill the socket long before the module reads; the last of them must not
  // wait for a next write that may never come.
  TempDir exe;
  const ParportPaths paths{exe.Folder() + "noproc", exe.Folder() + "nodev", exe.Folder(), false};
  std::string error;
  auto server = ParportSocketServer::Listen(exe.Folder() + "parport-378", error);
  ASSERT_TRUE(server) << error;
  FakePrompts prompts;
  FakeClock clock;
  // Receives the same calls as the real port, to learn how many writes the driver makes without
  // stating a number here.
  testkit::FakePortIo counter;
  LinuxPortIo io(prompts, DefaultParportOpener(paths));
  // The casts give both elements the same type, which the braced list needs. The real port gets
  // its whole run while the server reads nothing.
  for (PortIo* port : {static_cast<PortIo*>(&io), static_cast<PortIo*>(&counter)}) {
    ParallelHd44780Bus driver(*port, clock);
    driver.Initialise();
    for (int tick = 0; tick < 20; ++tick) {
      for (int line = 1; line <= 4; ++line) {
        driver.Instruction(Hd44780CellAddress(line - 1, 0));
        driver.Instruction(0x0C);
        driver.Characters("ligne " + std::to_string(tick) + "/" + std::to_string(line));
      }
    }
  }
  std::size_t writes = 0;
  for (const auto& a : counter.log) writes += a.isRead ? 0 : 1;

  std::vector<std::uint8_t> got;
  // LinuxPortIo is still open and makes no further write, so bytes it holds back must arrive
  // without help from a next write or a close. The wait is limited to about five seconds.
  for (int i = 0; i < 500 && got.size() < 2 * writes; ++i) {
    pollfd p{server->Fd(), POLLIN, 0};
    ::poll(&p, 1, 10);
    server->Read(got);
  }
  // Two bytes per write: a lost or doubled record changes the total.
  EXPECT_EQ(got.size(), 2 * writes);
  Hd44780Emulator lcd;
  RegisterLogDecoder decoder(lcd);
  decoder.Feed(reinterpret_cast<const char*>(got.data()), got.size());
  EXPECT_EQ(lcd.Screen(20, 4)[3], "ligne 19/4          ");
}

// Three cases of a name already in use: a live server keeps it, a dead socket is replaced, and an
// ordinary file is refused and left in place.
TEST(ParportSocketServer, TakesTheNameOnlyWhenFree) {
  TempDir dir;
  const std::string path = dir.Folder() + "parport-378";
  std::string error;
  {
    auto first = ParportSocketServer::Listen(path, error);
    ASSERT_TRUE(first) << error;
    EXPECT_EQ(ParportSocketServer::Listen(path, error), nullptr);
    EXPECT_NE(error.find("déjà utilisé par un autre module virtuel"), std::string::npos) << error;
  }
  EXPECT_FALSE(fs::exists(path));  // removed on the way out

  {  // left behind by a module that died: taken over
    // Bound but not listening, then closed: the socket file stays on disk with nobody behind it,
    // as after a crash.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    path.copy(addr.sun_path, sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(stale);
    EXPECT_TRUE(ParportSocketServer::Listen(path, error)) << error;
  }

  dir.Write("parport-278", "notes");
  EXPECT_EQ(ParportSocketServer::Listen(dir.Folder() + "parport-278", error), nullptr);
  EXPECT_NE(error.find("n'est pas une socket"), std::string::npos) << error;
  EXPECT_TRUE(fs::exists(dir.path / "parport-278"));
}

// The first writer leaves after "C", 0x08 and a lone "D". That half record must be dropped when it
// disconnects; if kept, the next "DA" would be read as the record "DD" followed by a stray "A".
TEST(ParportSocketServer, AWriterLeavingMidRecordDoesNotShiftTheNext) {
  TempDir dir;
  std::string error;
  auto server = ParportSocketServer::Listen(dir.Folder() + "parport-378", error);
  ASSERT_TRUE(server) << error;
  std::vector<std::uint8_t> got;
  // The first literal is split because D is a hexadecimal digit and would otherwise become part of
  // the \x08 escape.
  for (const std::string& sent : {std::string("C\x08"
                                              "D"),
                                  std::string("DA")}) {
    const int fd = ConnectTo(server->Path());
    ASSERT_EQ(::write(fd, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    ::close(fd);
    const auto part = ReceiveAll(*server);
    got.insert(got.end(), part.begin(), part.end());
  }
  EXPECT_EQ(got, (std::vector<std::uint8_t>{'C', 0x08, 'D', 'A'}));
}

// A socket file without a listener counts as a virtual port whose module is switched off: unlike a
// missing port it brings no message, and the control value still reads back.
TEST(VirtualLink, AbsentModuleLosesWritesQuietly) {
  TempDir exe;
  const ParportPaths paths{exe.Folder() + "noproc", exe.Folder() + "nodev", exe.Folder(), false};
  {  // a socket file left behind, nobody listening
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    (exe.Folder() + "parport-378").copy(addr.sun_path, sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(stale);
  }
  FakePrompts prompts;
  FakeClock clock;
  LinuxPortIo io(prompts, DefaultParportOpener(paths));
  ParallelHd44780Bus driver(io, clock);
  driver.Initialise();
  driver.Characters("x");
  EXPECT_TRUE(prompts.messages.empty());
  EXPECT_EQ(io.ReadPort(0x37A), 0x0F);
}

}  // namespace
}  // namespace pixelune
