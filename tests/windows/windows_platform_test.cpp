// The Win32 platform layer against real peers under wine (or Windows): a window of Winamp's
// class, Motherboard Monitor's segments, files, COM ports and a port I/O library.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "helpers/io_result_print.h"
#include "helpers/temp_dir.h"
#include "platform/peer_program.h"
#include "sources/mbm_wire.h"
#include "sources/winamp_wire.h"
#include "win_api.h"
#include "win_text.h"
#include "windows_drives.h"
#include "windows_file_system.h"
#include "windows_network_adapters.h"
#include "windows_port_io.h"
#include "windows_regional_settings.h"
#include "windows_serial_port.h"
#include "windows_shared_memory.h"
#include "windows_window_messages.h"

namespace pixelune {
namespace {

using testing::TempDir;
using testing::WindowsPeer;

// Peer programs are started from the path built here, so both peer executables must sit in the
// folder RunningExecutableDir gives; the slash operator adds a separator where one is missing.
std::filesystem::path Beside(const std::string& program) {
  return std::filesystem::path(RunningExecutableDir()) / program;
}

// A name no other test run of the machine uses at the same time.
std::string UniquePrefix() {
  // The process id is unique only among running processes, which is enough for names that go away
  // with their owners. Tests of one process all get the same prefix, so those that could collide
  // add their own ending, such as "held-" or "open-".
  return "pxt" + std::to_string(::GetCurrentProcessId()) + "-";
}

// Counts the messages it is told, and keeps the last.
class TellCounter : public Prompts {
 public:
  // Answers at once, so no dialog can block an unattended run. Tests call ShowTold() before they
  // look at the count and the text.
  PromptAnswer Message(const std::string&, const std::string& text, PromptIcon,
                       PromptButtons) override {
    ++messages;
    last = text;
    return PromptAnswer::Ok;
  }
  std::optional<std::string> Input(const std::string&, const std::string&,
                                   const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> OpenFile(const std::string&, int) override { return std::nullopt; }
  std::optional<std::string> SaveFile(const std::string&, int) override { return std::nullopt; }
  int messages = 0;
  std::string last;
};

// --- Window messages --------------------------------------------------------------------

TEST(WindowsWindowMessages, AnswersEachCommandOfItsTable) {
  TempDir dir;
  WindowsPeer peer;
  // Each argument is COMMAND:ARGUMENT=ANSWER and fills the peer's table: "105:1=240" makes it
  // answer 240 to command 105 with argument 1.
  ASSERT_TRUE(
      peer.Start(Beside("pixelune-winamp-peer.exe"),
                 {L"105:0=61000", L"105:1=240", L"124:0=12", L"125:0=3", L"126:1=320", L"126:0=-1"},
                 dir / "out.txt"));
  // The peer prints "pret" only after its window is created, so the FindWindow below cannot run
  // too early.
  ASSERT_TRUE(peer.WaitForOutput("pret")) << peer.Output();
  WindowsWindowMessages windows;
  ASSERT_TRUE(windows.FindWindow(kWinampWindowClass));
  // The named commands must equal the plain numbers given to the peer above, or the lookup there
  // misses and the answer is 0. That 0 is still a real answer, not nullopt. The -1 must come back
  // as -1, not as 4294967295, which is what a 32-bit value widened without its sign would give.
  const struct {
    int command;
    std::int64_t argument;
    std::int64_t answer;
  } cases[] = {
      {kWinampGetTime, 0, 61000},     {kWinampGetTime, 1, 240},
      {kWinampPlaylistLength, 0, 12}, {kWinampPlaylistPosition, 0, 3},
      {kWinampGetInfo, 1, 320},       {kWinampGetInfo, 0, -1},  // a 32-bit answer keeps its sign
      {kWinampGetInfo, 2, 0},                                   // one the table lacks
  };
  for (const auto& c : cases) {
    windows.BeginTick();
    EXPECT_EQ(windows.SendUserMessage(kWinampWindowClass, c.command, c.argument), c.answer)
        << c.command << ":" << c.argument;
  }
  EXPECT_FALSE(windows.Slow(kWinampWindowClass));
}

TEST(WindowsWindowMessages, AHungWindowCostsOneDeadlineThenCountsAsSlow) {
  TempDir dir;
  WindowsPeer peer;
  // With --hang the window exists and can be found, but its procedure sleeps forever on the first
  // WM_USER, so only the sender's own time limit ends the wait.
  ASSERT_TRUE(peer.Start(Beside("pixelune-winamp-peer.exe"), {L"--hang"}, dir / "out.txt"));
  ASSERT_TRUE(peer.WaitForOutput("pret")) << peer.Output();
  // Deadline and budget are equal, so one unanswered message may use up a whole tick. The absence
  // of 60 seconds is far longer than the test lasts, so the window must still count as absent in
  // the second tick.
  WindowsWindowMessages windows({.deadline = std::chrono::milliseconds(100),
                                 .budget = std::chrono::milliseconds(100),
                                 .absence = std::chrono::milliseconds(60'000)});
  windows.BeginTick();
  // No answer in time is nullopt, which callers can tell from the 0 the peer gives for a command
  // it does not know.
  EXPECT_EQ(windows.SendUserMessage(kWinampWindowClass, kWinampGetTime, 0), std::nullopt);
  EXPECT_TRUE(windows.Slow(kWinampWindowClass));
  // Counted absent meanwhile: the next ticks do not wait on it again.
  windows.BeginTick();
  // The peer's window still exists here; false comes from the absence period, not from a search
  // that found nothing.
  EXPECT_FALSE(windows.FindWindow(kWinampWindowClass));
  EXPECT_EQ(windows.SendUserMessage(kWinampWindowClass, kWinampGetTime, 0), std::nullopt);
}

TEST(WindowsWindowMessages, NoWindowOfTheClassIsNoAnswer) {
  WindowsWindowMessages windows;
  // The process id in the name keeps a window of this class from existing by chance.
  const std::string absent = "Pixelune absent " + UniquePrefix();
  EXPECT_FALSE(windows.FindWindow(absent));
  EXPECT_EQ(windows.SendUserMessage(absent, kWinampGetTime, 0), std::nullopt);
  // A missing window is not a slow one: Slow stays false although the query before it got no
  // answer.
  EXPECT_FALSE(windows.Slow(absent));
}

TEST(WindowsWindowMessages, OwnWindowsAreThisUsers) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = ::DefWindowProcA;
  windowClass.hInstance = ::GetModuleHandleA(nullptr);
  const std::string name = "pxt own " + UniquePrefix();
  // The structure only points at the text, so the string has to live until RegisterClassA returns;
  // a temporary here would dangle.
  windowClass.lpszClassName = name.c_str();
  ASSERT_TRUE(::RegisterClassA(&windowClass));
  // Created by this very process, so its owner is the account running the test. It is never shown
  // and needs no message loop.
  HWND window = ::CreateWindowExA(0, name.c_str(), "", 0, 0, 0, 1, 1, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(WindowOfThisUser(window));
  ::DestroyWindow(window);
  EXPECT_FALSE(WindowOfThisUser(window));  // gone: no owner to tell
}

// --- Shared memory ----------------------------------------------------------------------

TEST(WindowsSharedMemory, ReadsTheSegmentsATrustedPeerPublishes) {
  TempDir dir;
  // The same prefix goes to the peer and to the reader, since each puts it before the segment
  // names.
  const std::string prefix = UniquePrefix();
  WindowsPeer peer;
  ASSERT_TRUE(peer.Start(Beside("pixelune-mbm-peer.exe"), {Wide(prefix)}, dir / "out.txt"));
  ASSERT_TRUE(peer.WaitForOutput("pret")) << peer.Output();
  WindowsSharedMemory shm(prefix);
  const auto data = shm.Read(mbm_wire::kDataSegment, mbm_wire::kDataCopy);
  ASSERT_TRUE(data.has_value());
  std::int32_t temperature = 0, speed = 0;
  double load = 0;
  // The segment is plain bytes, so values are copied out instead of read through a cast pointer,
  // which might be misaligned. Sizes 4 and 8 match the int32 and double the peer writes; with no
  // slot offset added, this is slot 0, the one holding 42.
  std::memcpy(&temperature, data->data() + mbm_wire::kTemperatureAt, 4);
  std::memcpy(&speed, data->data() + mbm_wire::kCpuSpeedAt, 4);
  std::memcpy(&load, data->data() + mbm_wire::kCpuLoadAt, 8);
  EXPECT_EQ(temperature, 42);
  EXPECT_EQ(speed, 2400);
  // Exact comparison is fine: 12.5 has an exact binary form and is copied bit for bit.
  EXPECT_EQ(load, 12.5);
  const auto names = shm.Read(mbm_wire::kNamesSegment, mbm_wire::kNamesSize);
  ASSERT_TRUE(names.has_value());
  // The peer fills the segment with blanks and copies "CPU" without a terminator, so only three
  // characters are compared.
  EXPECT_EQ(std::string(names->begin(), names->begin() + 3), "CPU");
  // Past the segment's end come zeros, never a fault.
  const auto longer = shm.Read(mbm_wire::kNamesSegment, 64 * 1024);
  ASSERT_TRUE(longer.has_value());
  // The peer's own filler is a blank, 0x20, so a zero in the last of the 65536 bytes cannot be
  // part of the names it wrote.
  EXPECT_EQ(longer->back(), 0);
}

TEST(WindowsSharedMemory, AHeldSegmentOutlivesItsWriter) {
  TempDir dir;
  const std::string prefix = UniquePrefix() + "held-";
  // Declared outside the block below so that it outlives the peer, which is destroyed at the
  // closing brace.
  WindowsSharedMemory shm(prefix);
  {
    WindowsPeer peer;
    ASSERT_TRUE(peer.Start(Beside("pixelune-mbm-peer.exe"), {Wide(prefix)}, dir / "out.txt"));
    ASSERT_TRUE(peer.WaitForOutput("pret")) << peer.Output();
    // The hold must be taken while the peer still runs. Windows keeps a named mapping as long as
    // some handle or view of it is open, so this one keeps the data after the writer has gone.
    ASSERT_TRUE(shm.Hold(mbm_wire::kDataSegment));
  }
  const auto data = shm.Read(mbm_wire::kDataSegment, mbm_wire::kDataCopy);
  ASSERT_TRUE(data.has_value());
  std::int32_t temperature = 0;
  std::memcpy(&temperature, data->data() + mbm_wire::kTemperatureAt, 4);
  EXPECT_EQ(temperature, 42);
  // A name never held is gone with its writer.
  EXPECT_EQ(shm.Read(mbm_wire::kNamesSegment, 4), std::nullopt);
}

TEST(WindowsSharedMemory, RefusesWhatAnyoneMayRewriteAndWhatIsNotThere) {
  TempDir dir;
  const std::string prefix = UniquePrefix() + "open-";
  WindowsPeer peer;
  // With --open the peer publishes under a null list of rights, so every account may write the
  // segments.
  ASSERT_TRUE(
      peer.Start(Beside("pixelune-mbm-peer.exe"), {Wide(prefix), L"--open"}, dir / "out.txt"));
  ASSERT_TRUE(peer.WaitForOutput("pret")) << peer.Output();
  WindowsSharedMemory shm(prefix);
  // The segment exists, as "pret" confirmed, so the refusal is about who may write it. Read must
  // refuse it as well, without relying on an earlier Hold.
  EXPECT_FALSE(shm.Hold(mbm_wire::kDataSegment));
  EXPECT_EQ(shm.Read(mbm_wire::kDataSegment, 8), std::nullopt);
  // No peer publishes under this prefix; a segment that is not there gives the same nullopt as a
  // refused one.
  WindowsSharedMemory elsewhere(UniquePrefix() + "none-");
  EXPECT_EQ(elsewhere.Read(mbm_wire::kDataSegment, 8), std::nullopt);
}

TEST(WindowsSharedMemory, TrustsAccountsByNameOrSidOnly) {
  WindowsSharedMemory shm;
  EXPECT_TRUE(shm.TrustAccount(""));
  // S-1-5-18 is the well-known identifier of the Local System account. Unlike account names, it
  // does not change with the system's language.
  EXPECT_TRUE(shm.TrustAccount("S-1-5-18"));
  EXPECT_FALSE(shm.TrustAccount("pas-un-compte-" + UniquePrefix()));
}

// --- Files ------------------------------------------------------------------------------

TEST(WindowsFileSystem, ReadsOnlyRegularFilesWithinTheirLimit) {
  TempDir dir;
  dir.Write("petit.txt", "abc");
  std::filesystem::create_directory(dir / "dossier");
  WindowsFileSystem fs(SettingsFolder{dir.Folder(), true});
  // The limit is inclusive: "petit.txt" holds 3 bytes, so limit 3 reads it and limit 2 refuses the
  // whole file instead of cutting it short. NUL is listed because Windows opens it like a file
  // although it is a device.
  const struct {
    std::string path;
    std::size_t limit;
    std::optional<std::string> content;
    std::string failure;
  } cases[] = {
      {dir.Folder() + "petit.txt", 3, "abc", ""},
      {dir.Folder() + "petit.txt", 2, std::nullopt, "fichier trop grand"},
      {dir.Folder() + "dossier", 100, std::nullopt, "ce n'est pas un fichier ordinaire"},
      {"NUL", 100, std::nullopt, "ce n'est pas un fichier ordinaire"},
      {dir.Folder() + "absent.txt", 100, std::nullopt, "fichier ou dossier absent"},
  };
  for (const auto& c : cases) {
    // ReadFile only says that there is no content; ReadFailure gives the reason for the same path
    // and limit, so each case checks the pair.
    EXPECT_EQ(fs.ReadFile(c.path, c.limit), c.content) << c.path;
    EXPECT_EQ(fs.ReadFailure(c.path, c.limit), c.failure) << c.path;
  }
  EXPECT_TRUE(fs.IsFile(dir.Folder() + "petit.txt"));
  EXPECT_FALSE(fs.IsFile(dir.Folder() + "dossier"));
  EXPECT_FALSE(fs.IsFile("COM1"));
}

TEST(WindowsFileSystem, DeviceNamesAreDevicesInEveryFolder) {
  // Only the last path component counts, without regard to case, extension or trailing blank:
  // "d:/x/Nul.txt" comes down to "Nul" and is a device, while "C:\\COM1\\a.ini" comes down to "a"
  // and is not. COM takes a single digit from 1, so COM0 and COM10 are ordinary names.
  const struct {
    std::string path;
    bool device;
  } cases[] = {
      {"COM1", true},         {"C:\\dossier\\com9", true},
      {"d:/x/Nul.txt", true}, {"lpt3.ini", true},
      {"CON ", true},         {"aux", true},
      {"COM10", false},       {"COM0", false},
      {"com1x", false},       {"C:\\COM1\\a.ini", false},
      {"console", false},     {"param.ini", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsReservedDeviceName(c.path), c.device) << c.path;
}

TEST(WindowsFileSystem, AccentsAndBlanksGoThroughEveryCall) {
  TempDir dir;
  WindowsFileSystem fs(SettingsFolder{dir.Folder(), true});
  // UTF-8, as the core keeps paths: "Mes réglages\\é è.ini".
  const std::string folder = dir.Folder() + "Mes r\xC3\xA9glages";
  // Converted to wide characters first, because on Windows a path built from a narrow string is
  // read in the system code page, which would garble UTF-8.
  std::filesystem::create_directory(std::filesystem::path(Wide(folder)));
  // A hex escape swallows every hex digit that follows it. Here a backslash, a blank or a dot ends
  // each one; a letter from a to f right after would change the byte.
  const std::string path = folder + "\\\xC3\xA9 \xC3\xA8.ini";
  ASSERT_TRUE(fs.WriteFileAtomic(path, "un\r\n").Ok());
  ASSERT_TRUE(fs.WriteFileAtomic(path, "deux\r\n").Ok());  // over the old one
  EXPECT_EQ(fs.ReadFile(path, 100), "deux\r\n");
  // The last 3 of the 6 bytes "deux\r\n": the tail is counted in bytes and line ends are kept as
  // they are.
  EXPECT_EQ(fs.ReadTail(path, 3), "x\r\n");
  const auto entries = fs.List(folder);
  ASSERT_EQ(entries.size(), 1u);  // no temporary file left beside it
  EXPECT_EQ(entries[0].name, "\xC3\xA9 \xC3\xA8.ini");
  const auto before = fs.Stamp(path);
  ASSERT_TRUE(before.has_value());
  EXPECT_EQ(before->size, 6u);
  // This text is 7 bytes against 6 before, so the stamps differ by size even if both writes fall
  // within one step of the file clock.
  ASSERT_TRUE(fs.WriteFileAtomic(path, "trois\r\n").Ok());
  EXPECT_NE(fs.Stamp(path), before);
}

TEST(WindowsFileSystem, AMissingSettingsFolderIsMadeOnSave) {
  TempDir dir;
  // Neither level exists yet, so the save has to create two nested folders, not just one.
  const std::string settings = dir.Folder() + "a\\b\\";
  WindowsFileSystem fs(SettingsFolder{settings, false});
  EXPECT_TRUE(fs.WriteFileAtomic(settings + "param.ini", "x").Ok());
  EXPECT_EQ(fs.ReadFile(settings + "param.ini", 10), "x");
  // Anywhere else a missing folder is the reason.
  EXPECT_EQ(fs.WriteFileAtomic(dir.Folder() + "c\\d.ini", "x"),
            IoResult::Failed("fichier ou dossier absent"));
}

TEST(WindowsSettingsFolder, BesideTheProgramOnlyWithItsSettings) {
  TempDir dir;
  // Asked before and after param.ini is written: the presence of that file alone turns the answer
  // to portable.
  EXPECT_FALSE(RunningSettingsFolder(dir.Folder()).portable);
  dir.Write("param.ini", "");
  const SettingsFolder beside = RunningSettingsFolder(dir.Folder());
  EXPECT_TRUE(beside.portable);
  EXPECT_EQ(beside.dir, dir.Folder());
}

// --- Serial ports -----------------------------------------------------------------------

TEST(WindowsSerialPort, OpenFailuresSayWhy) {
  TempDir dir;
  std::filesystem::create_directory(dir / "dossier");
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {"\\\\.\\COM250", "fichier ou dossier absent"},
      {"NUL", "ce n'est pas un port s\xE9rie"},
  };
  for (const auto& c : cases) {
    WindowsSerialPort port;
    EXPECT_EQ(port.Open(c.path), IoResult::Failed(c.reason)) << c.path;
    EXPECT_FALSE(port.IsOpen());
    // Writing after a failed Open must report a lost port, not a successful write of nothing.
    EXPECT_TRUE(port.Write(reinterpret_cast<const std::uint8_t*>("x"), 1).Lost());
  }
}

TEST(WindowsSerialPort, ACaptureFileTakesEveryByteInOrder) {
  TempDir dir;
  dir.Write("capture.bin", "");
  WindowsSerialPort port;
  ASSERT_EQ(port.Open(dir.Folder() + "capture.bin"), IoResult::Moved());
  std::string all;
  // All 256 values are sent so that any text-mode handling shows: a line feed turned into two
  // bytes, or a stop at 0 or 0x1A, would change the count or the content.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(port.Write(reinterpret_cast<const std::uint8_t*>(all.data()), all.size()),
            IoResult::Moved(256));
  // A second writer would interleave its frames with ours... on a COM port; a capture may be
  // read while it is written.
  port.Close();
  EXPECT_EQ(testing::Slurp(dir / "capture.bin"), all);
}

// --- Port I/O ---------------------------------------------------------------------------

TEST(WindowsPortIo, WritesReachTheLibraryInOrder) {
  TempDir dir;
  const std::string log = dir.Folder() + "ports.log";
  ::SetEnvironmentVariableA("PIXELUNE_PORT_LOG", log.c_str());
  TellCounter prompts;
  WindowsPortIo io(prompts, {{"pixelune-dlportio-standin.dll", "DlPortWritePortUchar",
                              "DlPortReadPortUchar", false}});
  io.WritePort(0x378, 0x41);
  // Only the low four bits pass: 0xFF & 0x0F = 0x0F, hence "37A 0F" in the log.
  io.WritePort(0x37A, 0xFF);  // the control lines that would turn the port around stay off
  io.WritePort(0x379, 0x12);  // status is read-only: never written
  io.WritePort(0x378, 0x00);
  EXPECT_EQ(io.ReadPort(0x379), 0x5A);
  // The library would have answered 0x5A here too; 0x0F shows the value comes from what was
  // written, after masking.
  EXPECT_EQ(io.ReadPort(0x37A), 0x0F);  // as last written
  EXPECT_EQ(io.LibraryName(), "pixelune-dlportio-standin.dll");
  // Four writes leave three lines, as the one to 0x379 is dropped. Writing 0 is still a write and
  // must appear.
  EXPECT_EQ(testing::Slurp(log), "378 41\n37A 0F\n378 00\n");
  prompts.ShowTold();
  EXPECT_EQ(prompts.messages, 0);
}

TEST(WindowsPortIo, NoLibraryIsOneMessageNamingThem) {
  TellCounter prompts;
  WindowsPortIo io(prompts,
                   {{"pxt-absent-a.dll", "W", "R", false}, {"pxt-absent-b.dll", "W", "R", true}});
  // Two writes and a read all fail for want of a library, yet the user must be told once, not
  // three times.
  io.WritePort(0x378, 1);
  io.WritePort(0x37A, 1);
  // With no library the read still returns a value, all bits set, instead of failing.
  EXPECT_EQ(io.ReadPort(0x379), 0xFF);
  prompts.ShowTold();
  EXPECT_EQ(prompts.messages, 1);
  EXPECT_NE(prompts.last.find("pxt-absent-a.dll ni pxt-absent-b.dll"), std::string::npos)
      << prompts.last;
  EXPECT_EQ(io.LibraryName(), "");
}

// --- Drives, adapters, regional settings -------------------------------------------------

TEST(WindowsDrives, TheSystemDriveComesFirstWithItsSpace) {
  WindowsDrives drives;
  const auto volumes = drives.FixedVolumes();
  ASSERT_FALSE(volumes.empty());
  // This expects a system installed on C:, as wine sets it up.
  EXPECT_EQ(volumes[0].mountPoint, "C:\\");
  const auto space = drives.Space(volumes[0].mountPoint);
  ASSERT_TRUE(space.has_value());
  EXPECT_GT(space->totalBytes, 0u);
  EXPECT_LE(space->freeBytes, space->totalBytes);
  EXPECT_EQ(drives.Space("pas un lecteur"), std::nullopt);
}

TEST(WindowsNetworkAdapters, FirstUsableAddressOfEachAdapterUpInIndexOrder) {
  const std::vector<AdapterEntry> list = {
      {7, true, false, {"0.0.0.0", "192.0.2.7"}},  // waiting for a lease first
      {1, true, true, {"127.0.0.1"}},              // loopback
      {3, true, false, {"198.51.100.3", "198.51.100.4"}},
      {4, false, false, {"203.0.113.4"}},  // down
      {5, true, false, {"0.0.0.0"}},       // nothing yet
      {6, true, false, {}},
  };
  // In index order: 1 is loopback, 3 gives the first of its two addresses, 4 is down, 5 and 6 have
  // nothing usable, and 7 skips its all-zero entry and gives the second. Adapter 7 is listed first
  // in the input to show that the result is sorted.
  EXPECT_EQ(FirstIpv4PerAdapter(list), (std::vector<std::string>{"198.51.100.3", "192.0.2.7"}));
  WindowsNetworkAdapters adapters;
  const auto real = adapters.FirstIpv4PerAdapter();
  // The reading itself must succeed, but the list may be empty: on a machine without a network the
  // loop below checks nothing.
  ASSERT_TRUE(real.has_value());
  for (const std::string& ip : *real) EXPECT_NE(ip, "0.0.0.0");
}

TEST(WindowsNetworkAdapters, AWatchingLoopAloneSaysWhenToReadAgain) {
  WindowsNetworkAdapters adapters;
  const HANDLE changed = adapters.ChangeEvent();
  if (!changed) GTEST_SKIP() << "the system announces no change of addresses";
  // This first query reads the list once; the counts further down start from it.
  ASSERT_TRUE(adapters.FirstIpv4PerAdapter().has_value());
  EXPECT_TRUE(adapters.Unchanged());
  // The system's announcement: the loop takes it, queries do not look on their own.
  ASSERT_TRUE(::SetEvent(changed));
  EXPECT_TRUE(adapters.Unchanged());
  // Still served from the kept list: the event is set, but nobody has called TakeChanges yet, so
  // the count stays at 1.
  adapters.FirstIpv4PerAdapter();
  EXPECT_EQ(adapters.ListReads(), 1);
  adapters.TakeChanges();
  EXPECT_FALSE(adapters.Unchanged());
  // After TakeChanges the first query reads the list again and the second reuses it, so two
  // queries raise the count only from 1 to 2.
  adapters.FirstIpv4PerAdapter();
  adapters.FirstIpv4PerAdapter();
  EXPECT_EQ(adapters.ListReads(), 2);
  // Watched again, with the event clear for the next announcement.
  const HANDLE again = adapters.ChangeEvent();
  ASSERT_NE(again, nullptr);
  // A zero timeout only looks at the event without waiting; WAIT_TIMEOUT means it is not set.
  EXPECT_EQ(::WaitForSingleObject(again, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_TRUE(adapters.Unchanged());
}

TEST(WindowsRegionalSettings, GroupingAndFourDigitYears) {
  // A final 0 in the Windows form repeats the last group, which the C++ form does by itself;
  // without it, CHAR_MAX must end the grouping. So 1234567 becomes 1,234,567 with "3;0", 1234,567
  // with "3", and 12,34,567 with "3;2;0".
  const struct {
    std::string locale;
    std::string grouping;
  } groupings[] = {
      {"3;0", "\3"},     {"3", std::string("\3") + static_cast<char>(CHAR_MAX)},
      {"3;2;0", "\3\2"}, {"0", ""},
      {"", ""},          {"x", ""},
  };
  for (const auto& g : groupings) EXPECT_EQ(GroupingFromLocale(g.locale), g.grouping) << g.locale;
  // One or two y become four, and a year already at four stays as it is.
  const struct {
    std::wstring picture, widened;
  } dates[] = {
      {L"dd/MM/yy", L"dd/MM/yyyy"},
      {L"M/d/yyyy", L"M/d/yyyy"},
      {L"yy-MM-dd", L"yyyy-MM-dd"},
      {L"d 'yy' MM y", L"d 'yy' MM yyyy"},  // quoted text stays
  };
  for (const auto& d : dates) EXPECT_EQ(FourDigitYears(d.picture), d.widened);
  WindowsRegionalSettings regional;
  // Only the year is checked, since the order and separators depend on the settings of the user
  // running the test.
  EXPECT_EQ(regional.ShortDate({2026, 12, 31, 8, 5, 9}).find("2026") != std::string::npos, true);
}

}  // namespace
}  // namespace pixelune
