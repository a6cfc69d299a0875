// Faults another local user or a hostile peer can cause: a FIFO or a planted object under a
// sensor segment's name, terminals and FIFOs named where a file is read, a session that takes
// the display's pseudo-terminal late, consoles given as serial ports, and a slow or crowded
// window-message peer. Every peer is a real process or a real kernel object.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "bridge.h"
#include "fakes/fakes.h"
#include "helpers/io_result_print.h"
#include "helpers/temp_dir.h"
#include "i2c_socket_wire.h"
#include "linux_file_system.h"
#include "linux_i2c_bus.h"
#include "linux_serial_port.h"
#include "linux_shared_memory.h"
#include "linux_window_messages.h"
#include "output/hd44780_display.h"
#include "output/pcf8574_bus.h"
#include "platform/headless_process.h"
#include "platform/pty.h"
#include "platform/sensors_process.h"
#include "platform/vlcd_process.h"
#include "platform/window_peer.h"
#include "segments.h"
#include "sources/mbm.h"
#include "sources/winamp.h"
#include "winamp_answers.h"
#include "window_message_server.h"

namespace pixelune {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Runs `body` in a child that is ended by SIGALRM should it block: a call that waits for ever
// gives an empty report.
std::string ReportWithin(unsigned seconds, const std::function<std::string()>& body) {
  return ReportFromChild([&] {
    ::alarm(seconds);
    return body();
  });
}

// A process blocked opening a FIFO for writing, as long as nobody opens it for reading.
class FifoWriter : public ChildProcess {
 public:
  explicit FifoWriter(const std::string& path)
      : ChildProcess([path](const std::function<void()>& ready) {
          ready();
          [[maybe_unused]] const int fd = ::open(path.c_str(), O_WRONLY);
        }) {}
  // Whether its open returned (someone opened the FIFO for reading).
  bool Released(int waitMs) { return Wait(waitMs) >= 0; }
};

TEST(HostileFiles, AFifoUnderASensorNameIsRefusedWithoutWaiting) {
  const std::string prefix = UniqueShmPrefix();
  const std::string fifo = "/dev/shm/" + prefix + kMbmDataSegment;
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string report = ReportWithin(5, [&] {
    LinuxSharedMemory shm(prefix);
    const bool held = shm.Hold(kMbmDataSegment);
    const bool read = shm.Read(kMbmDataSegment, kMbmDataCopy).has_value();
    return std::string(held ? "held" : "refused") + (read ? " read" : " unread");
  });
  ::unlink(fifo.c_str());
  EXPECT_EQ(report, "refused unread");
}

TEST(HostileFiles, ReadersOpenNothingButRegularFiles) {
  TempDir dir;
  const std::string fifo = dir.str() + "/playlist.m3u";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  LinuxFileSystem files{SettingsFolder{dir.str() + "/", true}};
  const struct {
    const char* what;
    std::function<bool()> read;
  } readers[] = {
      {"ReadFile", [&] { return files.ReadFile(fifo, 1024).has_value(); }},
      {"ReadTail", [&] { return files.ReadTail(fifo, 128).has_value(); }},
      {"ReadPieces",
       [&] { return files.ReadPieces(fifo, [](std::string_view) { return true; }).has_value(); }},
  };
  for (const auto& r : readers) {
    // Opening the FIFO to look at it would let a waiting writer through.
    FifoWriter writer(fifo);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(r.read()) << r.what;
    EXPECT_FALSE(writer.Released(200)) << r.what << " opened the FIFO";
  }
}

TEST(HostileTerminals, AFileNamingATerminalNeverBecomesTheControllingTerminal) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  const std::string slave = pty.Slave();
  // A session leader without a terminal, as a service started by systemd is.
  const std::string report = ReportWithin(5, [&] {
    if (::setsid() < 0) return std::string("skip: no setsid");
    LinuxFileSystem files{SettingsFolder{"/tmp/", true}};
    files.ReadTail(slave, 128);
    files.ReadFile(slave, 1024);
    files.ReadPieces(slave, [](std::string_view) { return true; });
    const int tty = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (tty >= 0) ::close(tty);
    return std::string(tty >= 0 ? "controlling terminal taken" : "no controlling terminal");
  });
  EXPECT_EQ(report, "no controlling terminal");
}

// --- planted segments ---

struct PlantCase {
  const char* what;
  uid_t owner;  // kSelf: this process's uid
  mode_t mode;
  std::string account;  // mbm_uid_pont
  bool believed;
};
constexpr uid_t kSelf = static_cast<uid_t>(-1);
constexpr uid_t kOther = 54321;
constexpr uid_t kNobody = 65534;

TEST(HostileSegments, OnlySegmentsOfTrustedOwnersThatNobodyElseCanWriteAreRead) {
  const PlantCase cases[] = {
      {"own, 0644", kSelf, 0644, "", true},
      {"own, 0600", kSelf, 0600, "", true},
      {"own, writable by all", kSelf, 0666, "", false},
      {"own, writable by the group", kSelf, 0664, "", false},
      {"another user's", kOther, 0644, "", false},
      {"another user's, 0666", kOther, 0666, "", false},
      {"the named bridge's, by uid", kOther, 0644, "54321", true},
      {"the named bridge's, by name", kNobody, 0644, "nobody", true},
      {"the named bridge's, writable by all", kOther, 0666, "54321", false},
      {"another bridge's than the named one", kOther, 0644, "nobody", false},
      {"an unknown account named", kOther, 0644, "pas-de-tel-compte", false},
  };
  for (const PlantCase& c : cases) {
    if (c.owner != kSelf && ::geteuid() != 0) continue;  // only root can give a file away
    const std::string prefix = UniqueShmPrefix();
    const std::string path = "/dev/shm/" + prefix + kMbmDataSegment;
    const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "\x2A\0\0\0", 4), 4);
    ASSERT_EQ(::fchmod(fd, c.mode), 0);
    if (c.owner != kSelf) {
      ASSERT_EQ(::fchown(fd, c.owner, c.owner), 0);
    }
    ::close(fd);
    LinuxSharedMemory shm(prefix);
    EXPECT_EQ(shm.TrustAccount(c.account), c.account != "pas-de-tel-compte") << c.what;
    FakePrompts prompts;
    MbmReader reader(shm, prompts);
    EXPECT_EQ(reader.Probe(), c.believed) << c.what;
    EXPECT_EQ(reader.MbmSensorValue(1, MbmKind::Temp), c.believed ? 42 : 0) << c.what;
    ::unlink(path.c_str());
  }
}

TEST(HostileSegments, AHeldSegmentIsNotReplacedByAPlantedOne) {
  const std::string prefix = UniqueShmPrefix();
  sensors::SegmentWriter bridge(prefix);
  sensors::Published p;
  p.temp[0] = 47;
  ASSERT_EQ(bridge.Publish(kMbmDataSegment, sensors::DataImage(p)), "");
  LinuxSharedMemory shm(prefix);
  FakePrompts prompts;
  MbmReader reader(shm, prompts);
  ASSERT_TRUE(reader.Probe());
  // Another user takes the name over with false values, writable by anyone.
  bridge.Remove(kMbmDataSegment);
  const std::string path = "/dev/shm/" + prefix + kMbmDataSegment;
  p.temp[0] = 99;
  const auto image = sensors::DataImage(p);
  const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0666);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::fchmod(fd, 0666), 0);
  ASSERT_EQ(::write(fd, image.data(), image.size()), static_cast<ssize_t>(image.size()));
  ::close(fd);
  EXPECT_EQ(reader.MbmSensorValue(1, MbmKind::Temp), 47);
  ::unlink(path.c_str());
}

TEST(HostileSegments, TheBridgeSaysWhoHoldsANameItCannotReplace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
  const std::string prefix = UniqueShmPrefix();
  const std::string path = "/dev/shm/" + prefix + kMbmDataSegment;
  // Planted by root; the bridge runs as nobody, so the sticky folder keeps it.
  const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0666);
  ASSERT_GE(fd, 0);
  ::close(fd);
  const std::string report = ReportWithin(5, [&] {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return std::string("skip: no setuid");
    sensors::SegmentWriter writer(prefix);
    const std::string error = writer.Publish(kMbmDataSegment, std::vector<std::uint8_t>(200, 1));
    writer.Remove(kMbmDataSegment);
    return error;
  });
  ::unlink(path.c_str());
  if (report.rfind("skip:", 0) == 0) GTEST_SKIP() << report;
  EXPECT_NE(report.find("impossible de publier " + path), std::string::npos) << report;
  EXPECT_NE(report.find("root (uid 0)"), std::string::npos) << report;
  EXPECT_NE(report.find("sudo rm '" + path + "'"), std::string::npos) << report;
  for (const auto& entry : fs::directory_iterator("/dev/shm"))
    EXPECT_NE(entry.path().filename().string().rfind(prefix, 0), 0u) << entry.path();
}

#ifdef PIXELUNE_SENSORS
TEST(HostileSegments, ATemporaryNameAKilledBridgeLeftIsClearedByTheNextRun) {
  const std::string prefix = UniqueShmPrefix();
  // What a bridge killed between naming its new image and renaming it leaves.
  const std::string left = "/dev/shm/" + prefix + kMbmDataSegment + ".new";
  const int fd = ::open(left.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ::close(fd);
  Bridge bridge(PIXELUNE_SENSORS, {"--shm-prefix", prefix, "--interval", "100"});
  ASSERT_TRUE(WaitFor([&] { return ShmExists("/" + prefix + kMbmDataSegment); }));
  bridge.Signal(SIGTERM);
  EXPECT_EQ(bridge.Wait(), 0);
  for (const auto& entry : fs::directory_iterator("/dev/shm"))
    EXPECT_NE(entry.path().filename().string().rfind(prefix, 0), 0u) << entry.path();
}
#endif

#ifdef PIXELUNE_HEADLESS
// pixelune-headless in a private mount namespace whose /dev/shm holds a FIFO under the data
// segment's name, from the start or from a moment in the run. It must go on and end on
// SIGTERM.
TEST(HostileFiles, TheHeadlessRunIsNotFrozenByAFifoUnderTheSensorName) {
  for (const bool fromStart : {true, false}) {
    TempDir tmp;
    Write(tmp.path / "param.ini", kParam16x2);
    Write(tmp.path / "lines.txt", Profile({"T %%temp1", "0", "x", "0", "", "1", "", "1"}));
    const std::string report = ReportWithin(20, [&]() -> std::string {
      if (::unshare(CLONE_NEWNS) != 0) return "skip: no mount namespace";
      if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return "skip: cannot make the mounts private";
      if (::mount("tmpfs", "/dev/shm", "tmpfs", 0, "size=64k,mode=1777") != 0)
        return "skip: cannot mount /dev/shm";
      const std::string segment = std::string("/dev/shm/") + kMbmDataSegment;
      if (fromStart) {
        if (::mkfifo(segment.c_str(), 0644) != 0) return "no fifo";
      } else {
        const int fd = ::open(segment.c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd < 0 || ::ftruncate(fd, 200) != 0) return "no segment";
        ::close(fd);
      }
      Headless run(tmp.path, {});
      std::this_thread::sleep_for(std::chrono::milliseconds(400));  // ten ticks
      if (!fromStart) {
        ::unlink(segment.c_str());
        if (::mkfifo(segment.c_str(), 0644) != 0) return "no fifo";
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
      }
      run.Signal(SIGTERM);
      return "exit " + std::to_string(run.Wait(5000)) + "\n" + run.Err();
    });
    if (report.rfind("skip:", 0) == 0) GTEST_SKIP() << report;
    EXPECT_EQ(report.substr(0, report.find('\n')), "exit 0") << fromStart << "\n" << report;
    // The fifo is no segment: the machine's own sensors answer instead, silently.
    EXPECT_EQ(report.find("Vous n'avez pas lancer motherBoard Monitor"), std::string::npos)
        << fromStart << "\n"
        << report;
  }
}
#endif

// --- terminals ---

// A child that makes the pseudo-terminal its controlling one after the display was opened:
// setsid, then TIOCSCTTY on a descriptor that it opens then, or that it held from before the
// display's open. A shell taking a terminal also sets its modes. The child holds its
// descriptor from the start, and takes the terminal when Take() is called.
class LateSession {
 public:
  enum class Way { kOpensIt, kHeldItAndSetsModes, kHeldIt };

  LateSession(const std::string& slave, Way way) {
    if (::pipe(go_) != 0) return;
    child_ = std::make_unique<ChildProcess>([=, this](const std::function<void()>& ready) {
      ::close(go_[1]);
      int fd = way == Way::kOpensIt ? -1 : ::open(slave.c_str(), O_RDWR | O_NOCTTY);
      ready();
      char c = 0;
      if (::read(go_[0], &c, 1) != 1) ::_exit(1);
      if (way == Way::kOpensIt) fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
      if (fd < 0 || ::setsid() < 0 || ::ioctl(fd, TIOCSCTTY, 0) != 0) ::_exit(1);
      if (way == Way::kHeldItAndSetsModes) {
        termios tio{};
        ::tcgetattr(fd, &tio);
        tio.c_lflag |= ICANON | ECHO | ISIG;
        ::tcsetattr(fd, TCSANOW, &tio);
      }
      ready();
      ServeForever();
    });
    ::close(go_[0]);
  }
  ~LateSession() { ::close(go_[1]); }

  bool Ok() const { return child_ && child_->Ready(); }
  // Tells the child to take the terminal, and waits until it has.
  bool Take() {
    const char c = 1;
    return ::write(go_[1], &c, 1) == 1 && child_->WaitReady();
  }

 private:
  int go_[2] = {-1, -1};
  std::unique_ptr<ChildProcess> child_;
};

TEST(HostileTerminals, ASessionThatTakesThePseudoTerminalLateGetsNoFrame) {
  constexpr std::int64_t kSweepNs = 100'000'000;
  const struct {
    LateSession::Way way;
    bool seenAtOnce;  // else at the next sweep
  } cases[] = {
      {LateSession::Way::kOpensIt, true},
      {LateSession::Way::kHeldItAndSetsModes, true},
      {LateSession::Way::kHeldIt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.way));
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    LateSession session(pty.Slave(), c.way);
    ASSERT_TRUE(session.Ok());
    LinuxSerialPort port(kSweepNs);
    ASSERT_EQ(port.Open(pty.Slave()), IoResult::Moved());
    const std::uint8_t frame[] = {'F', 'R', 'A', 'M', 'E'};
    ASSERT_EQ(port.Write(frame, sizeof frame), IoResult::Moved(5));
    ASSERT_EQ(port.Write(frame, sizeof frame), IoResult::Moved(5));
    EXPECT_EQ(pty.Read(10).size(), 10u);

    ASSERT_TRUE(session.Take());
    if (!c.seenAtOnce) {
      // Nothing told the port: frames may go until the sweep, and none after it.
      EXPECT_EQ(port.Write(frame, sizeof frame), IoResult::Moved(5));
      std::this_thread::sleep_for(std::chrono::nanoseconds(kSweepNs));
      pty.Read(5, 200);
    }
    EXPECT_EQ(port.Write(frame, sizeof frame), IoResult::Failed(kSessionTerminalRefused));
    EXPECT_TRUE(pty.Read(1, 200).empty());
    port.Close();
    // Nor is it taken back on a reconnect while the session holds it.
    EXPECT_FALSE(port.Reopen(pty.Slave()).Ok());
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.Open(pty.Slave()), IoResult::Failed(kSessionTerminalRefused));
  }
}

TEST(HostileTerminals, ConsolesAndThePseudoTerminalMultiplexerAreRefusedAsSerialPorts) {
  TempDir tmp;
  fs::create_symlink("/dev/tty1", tmp.path / "com1");
  fs::create_symlink("/dev/ptmx", tmp.path / "com2");
  const struct Case {
    std::string path;
    const char* reason;
  } cases[] = {
      {"/dev/tty0", kConsoleRefused},
      {"/dev/tty1", kConsoleRefused},
      {"/dev/tty63", kConsoleRefused},
      {"/dev/console", kConsoleRefused},
      {"/dev/tty", kConsoleRefused},
      {(tmp.path / "com1").string(), kConsoleRefused},
      {"/dev/ptmx", kPtmxRefused},
      {"/dev/pts/ptmx", kPtmxRefused},
      {(tmp.path / "com2").string(), kPtmxRefused},
  };
  for (const Case& c : cases) {
    struct stat st {};
    if (::stat(c.path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) continue;  // not here
    LinuxSerialPort port;
    EXPECT_EQ(port.Open(c.path), IoResult::Failed(c.reason)) << c.path;
    EXPECT_FALSE(port.IsOpen()) << c.path;
  }
  // The serial ports beside them on the same major stay open to use.
  struct stat st {};
  if (::stat("/dev/ttyS0", &st) == 0) {
    EXPECT_FALSE(IsConsole(st.st_rdev));
  }
}

// --- another user's socket named as the I2C bus ---

TEST(HostileSockets, AnotherUsersSocketNamedAsTheI2cBusGetsNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
  TempDir tmp;
  // A folder both users reach, as /tmp is.
  const fs::path shared = tmp / "shared";
  fs::create_directory(shared);
  fs::permissions(tmp.path, fs::perms(0711));
  fs::permissions(shared, fs::perms(0777));
  const std::string path = (shared / "i2c").string();
  const std::string count = (shared / "count").string();
  // As nobody: a socket anyone may connect to, acknowledging whatever comes and counting it.
  ChildProcess other([&](const std::function<void()>& ready) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return ready();
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return ready();
    ::chmod(path.c_str(), 0777);
    ::listen(listener, 4);
    ready();
    long total = 0;
    for (int fd; (fd = ::accept(listener, nullptr, nullptr)) >= 0;) {
      char buf[4096];
      for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) {
        total += n;
        (void)!::write(fd, std::string(static_cast<std::size_t>(n), i2c_wire::kAck).data(),
                       static_cast<std::size_t>(n));
        std::ofstream(count, std::ios::trunc) << total;
      }
      ::close(fd);
    }
  });
  ASSERT_TRUE(other.Ready());
  if (!fs::is_socket(path)) GTEST_SKIP() << "cannot act as nobody";

  LinuxI2cBus bus;
  const std::string refused =
      "le module virtuel qui y r\xE9pond est celui d'un autre utilisateur (uid 65534)";
  EXPECT_EQ(bus.Open(path, 0x27), IoResult::Failed(refused));
  const std::uint8_t byte = 0x08;
  EXPECT_TRUE(bus.Write({&byte, 1}).Lost());
  std::vector<int> found;
  EXPECT_EQ(bus.Probe(path, kPcf8574Addresses, found), IoResult::Failed(refused));
  EXPECT_EQ(found, std::vector<int>{});
  // Through the driver too: one message, and no byte reached the socket.
  LcdSettings s{.TypeLCD = kHd44780I2c, .C = 16, .L = 2};
  s.i2c_bus = path;
  FakeClock clock;
  FakePrompts prompts;
  Pcf8574Bus expander(bus, s, clock, prompts);
  Hd44780Display display(expander, clock, s);
  display.Open(DisplayDriver::OpenKind::kStart);
  display.WriteFrame({.count = 2, .text = {"secret", "I2C"}, .written = {true, true}});
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_NE(prompts.messages[0].text.find(refused), std::string::npos) << prompts.messages[0].text;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(fs::exists(count));
}

// --- a slow or crowded window-message peer ---

// A media player bridge whose answers take `delayMs`.
class SlowPlayer {
 public:
  explicit SlowPlayer(const std::string& root) {
    std::string error;
    server_ = WindowMessageServer::Start(
        kWinampWindowClass,
        [this](const wire::Request& r) -> std::int32_t {
          std::this_thread::sleep_for(std::chrono::milliseconds(delayMs.load()));
          if (r.lParam == kWinampGetTime) return r.wParam == 0 ? 61000 : 200;
          if (r.lParam == kWinampPlaylistLength) return 7;
          if (r.lParam == kWinampGetInfo) return r.wParam == 0 ? 44100 : 320;
          return 2;
        },
        error, {.root = root});
  }
  bool Ok() const { return server_ != nullptr; }
  std::uint64_t Answered() const { return server_->Answered(); }
  std::atomic<int> delayMs{0};

 private:
  std::unique_ptr<WindowMessageServer> server_;
};

const WinampField kNumbers[] = {WinampField::PlaylistLength, WinampField::PlaylistPosition,
                                WinampField::SampleRate,     WinampField::Bitrate,
                                WinampField::TotalTime,      WinampField::ElapsedTime,
                                WinampField::RemainingTime,  WinampField::TotalSeconds,
                                WinampField::ElapsedSeconds, WinampField::RemainingSeconds};

TEST(SlowPeer, ATickCostsOneBudgetAndShowsTheLastAnswersMeanwhile) {
  TempDir root;
  SlowPlayer player(root.str());
  ASSERT_TRUE(player.Ok());
  LinuxWindowMessages windows({.root = root.str()});
  FakeFileSystem files;
  LcdSettings settings;
  FakeRegional regional;
  WinampLink link(windows, files, settings, regional);
  const auto tick = [&] {
    link.BeginTick();
    link.LoadWinampTrackInfo();
    std::vector<std::string> values;
    for (WinampField f : kNumbers) values.push_back(link.Value(f));
    return values;
  };
  const auto fast = tick();
  EXPECT_EQ(fast[0], "7");
  EXPECT_EQ(fast[5], "01:01");

  // Each answer now takes 45 ms: under the old deadline per call, all of them came, one
  // after the other, and the tick took most of a second.
  player.delayMs = 45;
  const auto before = player.Answered();
  const auto slow = tick();
  EXPECT_EQ(slow, fast);
  // Absent for a while: nothing is asked, and the last answers still show.
  EXPECT_EQ(tick(), fast);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a late answer lands
  // The first question was answered in time, the second missed the budget.
  EXPECT_LE(player.Answered() - before, 2u);
}

TEST(SlowPeer, IdleConnectionsNeverKeepARealClientOut) {
  TempDir root;
  std::string error;
  auto server = WindowMessageServer::Start(
      "idle", [](const wire::Request&) { return 5; }, error,
      {.root = root.str(), .maxClients = 4, .idleTimeout = std::chrono::milliseconds(300)});
  ASSERT_TRUE(server) << error;
  const auto connectIdle = [&] {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, server->Path().c_str(), sizeof addr.sun_path - 1);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    char hello[4];
    EXPECT_EQ(::recv(fd, hello, sizeof hello, MSG_WAITALL), 4);
    return fd;
  };
  std::vector<int> idle;
  for (int i = 0; i < 4; ++i) idle.push_back(connectIdle());
  LinuxWindowMessages windows({.root = root.str()});
  EXPECT_TRUE(windows.FindWindow("idle"));
  EXPECT_EQ(windows.SendUserMessage("idle", 1, 0), 5);
  // An idle connection is closed by the server after its time.
  timeval wait{3, 0};
  ::setsockopt(idle.back(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  char byte;
  EXPECT_EQ(::recv(idle.back(), &byte, 1, 0), 0);
  for (int fd : idle) ::close(fd);
}

TEST(SlowPeer, APlaylistRequestFloodWritesNothing) {
  TempDir dir;
  mpris::WinampAnswers answers(dir.str());
  mpris::PlayerView view;
  view.entries = {{"file:///music/a.mp3", "A", 1000000}, {"file:///music/b.mp3", "B", 2000000}};
  answers.Publish(view);
  ASSERT_TRUE(answers.WaitWritten(std::chrono::seconds(5)));
  const int first = answers.WriteCount();
  for (int i = 0; i < 50; ++i) EXPECT_EQ(answers.Answer({wire::kUserMessage, 0, 120}), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(answers.WriteCount(), first) << "command 120 wrote the playlist";
  // At most one write per change of track or list, whatever is asked meanwhile.
  view.current = 1;
  view.positionUs = 5000;
  answers.Publish(view);
  ASSERT_TRUE(answers.WaitWritten(std::chrono::seconds(5)));
  for (int i = 0; i < 50; ++i) EXPECT_EQ(answers.Answer({wire::kUserMessage, 0, 120}), 1);
  view.entries.push_back({"file:///music/c.mp3", "C", 3000000});
  answers.Publish(view);
  ASSERT_TRUE(answers.WaitWritten(std::chrono::seconds(5)));
  EXPECT_LE(answers.WriteCount(), first + 2);
  EXPECT_NE(Slurp(dir.str() + "/winamp.m3u").find("/music/c.mp3"), std::string::npos);
}

TEST(HostileFiles, APrivateFolderTakenByAnotherUserSaysWhatToRemove) {
  TempDir dir;
  const std::string why = wire::PreparePrivateDir(dir.str(), dir.str(), ::getuid() + 1, false);
  EXPECT_NE(
      why.find("appartient \xC3\xA0 un autre utilisateur (uid " + std::to_string(::getuid()) + ")"),
      std::string::npos)
      << why;
  EXPECT_NE(why.find("sudo rm -r '" + dir.str() + "'"), std::string::npos) << why;
}

}  // namespace
}  // namespace pixelune
