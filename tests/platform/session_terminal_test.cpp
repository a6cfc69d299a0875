// A pseudo-terminal number freed by a display that died goes to the next terminal opened (an
// ssh login, a terminal window). The serial port must never open such a terminal, and after a
// loss it takes a pseudo-terminal again only through a link made anew.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "common/cp1252.h"
#include "fakes/engine_rig.h"
#include "linux_file_system.h"
#include "linux_serial_port.h"
#include "platform/headless_process.h"
#include "platform/pty.h"
#include "platform/vlcd_process.h"

namespace pixelune {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// A child that starts a session and takes the terminal as its controlling terminal, as a
// login shell does; ready only once it holds it.
class SessionOnTerminal : public ChildProcess {
 public:
  explicit SessionOnTerminal(const std::string& slave)
      : ChildProcess([&slave](const std::function<void()>& ready) {
          ::setsid();
          // Without O_NOCTTY: a session leader's first terminal becomes its controlling one.
          if (::open(slave.c_str(), O_RDWR) < 0) return;
          ready();
          for (;;) ::pause();
        }) {}
};

// Whether the terminal is still in its cooked (line) mode: nobody set it raw.
bool Cooked(const std::string& slave) {
  const int fd = ::open(slave.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  termios tio{};
  const bool cooked = ::tcgetattr(fd, &tio) == 0 && (tio.c_lflag & ICANON) != 0;
  ::close(fd);
  return cooked;
}

// Opens pseudo-terminals until the kernel hands out `name` again; null when someone else on
// the machine took it first.
std::unique_ptr<Pty> TakePtsNumber(const std::string& name) {
  std::vector<std::unique_ptr<Pty>> others;
  for (int i = 0; i < 64; ++i) {
    auto pty = std::make_unique<Pty>();
    if (!pty->Ok()) return nullptr;
    if (pty->Slave() == name) return pty;
    others.push_back(std::move(pty));
  }
  return nullptr;
}

TEST(SessionTerminal, FoundThroughTheProcessesAndNeverOpened) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  struct stat st {};
  ASSERT_EQ(::stat(pty.Slave().c_str(), &st), 0);
  EXPECT_TRUE(IsPseudoTerminal(st.st_rdev));
  EXPECT_EQ(SessionOfTerminal(st.st_rdev), 0);

  SessionOnTerminal login(pty.Slave());
  ASSERT_TRUE(login.Ready());
  EXPECT_EQ(SessionOfTerminal(st.st_rdev), login.Pid());

  LinuxSerialPort port;
  EXPECT_EQ(port.Open(pty.Slave()), IoResult::Failed(kSessionTerminalRefused));
  EXPECT_FALSE(port.Reopen(pty.Slave()).Ok());
  EXPECT_FALSE(port.IsOpen());
  EXPECT_TRUE(Cooked(pty.Slave()));
}

// Only the session leaders are looked at. That holds because the kernel takes the terminal
// back from every process of the session when its leader ends: a member left behind has no
// terminal, so no frame may be refused for it.
TEST(SessionTerminal, AMemberLeftBehindByItsLeaderHoldsNoTerminal) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  struct stat st {};
  ASSERT_EQ(::stat(pty.Slave().c_str(), &st), 0);
  int memberPipe[2];
  ASSERT_EQ(::pipe(memberPipe), 0);
  const std::string slave = pty.Slave();
  auto leader = std::make_unique<ChildProcess>([&](const std::function<void()>& ready) {
    ::setsid();
    if (::open(slave.c_str(), O_RDWR) < 0) return;
    const pid_t member = ::fork();
    if (member == 0) {
      for (;;) ::pause();
    }
    [[maybe_unused]] auto n = ::write(memberPipe[1], &member, sizeof member);
    ready();
    for (;;) ::pause();
  });
  ::close(memberPipe[1]);
  ASSERT_TRUE(leader->Ready());
  pid_t member = 0;
  ASSERT_EQ(::read(memberPipe[0], &member, sizeof member), static_cast<ssize_t>(sizeof member));
  ::close(memberPipe[0]);
  ASSERT_GT(member, 0);
  // Started here, so ended here by its pid whatever the outcome; its new parent reaps it.
  const struct EndMember {
    pid_t pid;
    ~EndMember() { ::kill(pid, SIGKILL); }
  } endMember{member};
  const pid_t session = leader->Pid();
  EXPECT_EQ(SessionOfTerminal(st.st_rdev), session);

  leader.reset();  // ends the leader alone; the member stays in its session
  ASSERT_EQ(::getsid(member), session);
  const std::string stat = Slurp("/proc/" + std::to_string(member) + "/stat");
  const auto close = stat.rfind(')');
  ASSERT_NE(close, std::string::npos);
  char state = 0;
  long ppid = 0, pgrp = 0, sid = 0, ttyNr = -1;
  ASSERT_EQ(std::sscanf(stat.c_str() + close + 1, " %c %ld %ld %ld %ld", &state, &ppid, &pgrp, &sid,
                        &ttyNr),
            5);
  EXPECT_EQ(ttyNr, 0) << "the member kept the terminal";
  EXPECT_EQ(SessionOfTerminal(st.st_rdev), 0);
}

TEST(SessionTerminal, PseudoTerminalComesBackOnlyThroughALinkMadeAnew) {
  LinkIdentity opened{
      .isLink = true, .dev = 1, .ino = 10, .ctime = {100, 5}, .target = "/dev/pts/3"};
  LinkIdentity sameTime = opened;
  sameTime.ino = 11;
  LinkIdentity retargeted = opened;
  retargeted.target = "/dev/pts/4";
  LinkIdentity later = opened;
  later.ctime.tv_nsec = 6;
  const struct {
    const char* what;
    LinkIdentity whenOpened, now;
    bool reopen;
  } cases[] = {
      {"the link left behind", opened, opened, false},
      {"no link: the device named directly", {}, {}, false},
      {"the link removed", opened, {}, false},
      {"a new link, same target and time", opened, sameTime, true},
      {"the link moved to another terminal", opened, retargeted, true},
      {"the link made again later", opened, later, true},
      {"a link where the device was named directly", {}, opened, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MayReopenPseudoTerminal(c.whenOpened, c.now), c.reopen) << c.what;
}

TEST(SessionTerminal, LinkIdentityTellsALinkMadeAgain) {
  TempDir tmp;
  const fs::path link = tmp.path / "com1";
  fs::create_symlink("/dev/pts/7", link);
  const LinkIdentity first = LinkIdentityOf(link.string());
  ASSERT_TRUE(first.isLink);
  EXPECT_EQ(first.target, "/dev/pts/7");
  EXPECT_EQ(LinkIdentityOf(link.string()), first);
  fs::remove(link);
  fs::create_symlink("/dev/pts/7", link);
  EXPECT_FALSE(LinkIdentityOf(link.string()) == first);
  EXPECT_FALSE(LinkIdentityOf((tmp.path / "none").string()).isLink);
}

// Anything that is not a pseudo-terminal comes back by itself: here a capture file.
TEST(SessionTerminal, OtherDevicesReopenWithoutANewLink) {
  TempDir tmp;
  const fs::path file = tmp.path / "capture";
  std::ofstream(file) << "";
  LinuxSerialPort port;
  ASSERT_EQ(port.Open(file.string()), IoResult::Moved());
  port.Close();
  EXPECT_EQ(port.Reopen(file.string()), IoResult::Moved());
  EXPECT_TRUE(port.IsOpen());
}

#ifdef PIXELUNE_VLCD

// The whole story: a virtual display on com1 is killed, its link stays, its pts number goes
// to a login; the once-a-second retry and "Appliquer" leave that terminal alone; a display
// started again makes its link anew and the stream follows it.
TEST(SessionTerminal, KilledDisplayWhosePtsGoesToALogin) {
  TempDir tmp;
  const fs::path com1 = tmp.path / "com1";
  const std::vector<std::string> args = {"--type",  "zarvik", "--cols", "16",
                                         "--lines", "2",      "--link", com1.string()};
  auto first = std::make_unique<Vlcd>(tmp.path, args);
  ASSERT_TRUE(WaitFor([&] { return fs::is_symlink(com1); })) << first->Err();
  const std::string pts = fs::read_symlink(com1).string();
  const LinkIdentity stale = LinkIdentityOf(com1.string());

  BasicEngineRig<LinuxSerialPort, LinuxFileSystem> r(
      {.TypeLCD = kZarvik, .COM = 1, .C = 16, .L = 2}, tmp.Folder());
  r.serial.Open(r.settings);
  ASSERT_TRUE(r.serial.IsOpen()) << (r.prompts.messages.empty() ? "" : r.prompts.messages[0].text);
  r.engine.ApplyLines({"avant", "", "", ""}, {"1", "1", "1", "1"});
  r.engine.RefreshTick();
  ASSERT_TRUE(WaitFor([&] {
    r.serial.Pump();
    return first->Out().find("avant") != std::string::npos;
  })) << first->Out();

  first->Signal(SIGKILL);
  first.reset();
  ASSERT_TRUE(fs::is_symlink(com1));  // a killed display leaves its link
  // The next frame finds the device gone and lets go of it: the number is free.
  r.engine.RefreshTick();
  r.serial.Pump();
  ASSERT_EQ(r.serial.State(), SerialChannel::Link::kLost);
  auto reused = TakePtsNumber(pts);
  if (!reused) GTEST_SKIP() << pts << " went to another program of the machine";
  SessionOnTerminal login(reused->Slave());
  ASSERT_TRUE(login.Ready());
  for (int i = 0; i < 3; ++i) {
    r.clock.now += SerialChannel::kRetryIntervalNs;
    r.serial.Pump();
    r.engine.RefreshTick();
  }
  EXPECT_EQ(r.serial.State(), SerialChannel::Link::kLost);
  EXPECT_TRUE(r.prompts.messages.empty());

  // "Appliquer" asks for the port again: refused, and said once.
  r.serial.Open(r.settings);
  EXPECT_FALSE(r.serial.IsOpen());
  ASSERT_EQ(r.prompts.messages.size(), 1u);
  EXPECT_EQ(r.prompts.messages[0].title, "Port s\xE9rie");
  EXPECT_NE(r.prompts.messages[0].text.find(kSessionTerminalRefused), std::string::npos);
  EXPECT_TRUE(reused->Read(1, 200).empty()) << "bytes reached the login's terminal";
  EXPECT_TRUE(Cooked(reused->Slave()));

  // The display starts again and makes its link anew: the next "Appliquer" or, after a
  // loss, the retry follows it.
  Vlcd second(tmp.path, args);
  ASSERT_TRUE(WaitFor([&] { return !(LinkIdentityOf(com1.string()) == stale); })) << second.Err();
  r.serial.Open(r.settings);
  ASSERT_TRUE(r.serial.IsOpen());
  r.engine.Lines()[0].text = "retour";
  r.engine.Lines()[0].length = 6;
  r.engine.RefreshTick();
  EXPECT_TRUE(WaitFor([&] {
    r.serial.Pump();
    return second.Out().find("retour") != std::string::npos;
  })) << second.Out();
  EXPECT_TRUE(reused->Read(1, 100).empty());
}

// After a loss, a display started again behind the same link is found by the retry alone.
TEST(SessionTerminal, RestartedDisplayIsFoundByTheRetry) {
  TempDir tmp;
  const fs::path com1 = tmp.path / "com1";
  const std::vector<std::string> args = {"--type",  "zarvik", "--cols", "16",
                                         "--lines", "2",      "--link", com1.string()};
  auto first = std::make_unique<Vlcd>(tmp.path, args);
  ASSERT_TRUE(WaitFor([&] { return fs::is_symlink(com1); })) << first->Err();
  const LinkIdentity stale = LinkIdentityOf(com1.string());
  BasicEngineRig<LinuxSerialPort, LinuxFileSystem> r(
      {.TypeLCD = kZarvik, .COM = 1, .C = 16, .L = 2}, tmp.Folder());
  r.serial.Open(r.settings);
  ASSERT_TRUE(r.serial.IsOpen());
  r.engine.ApplyLines({"un", "", "", ""}, {"1", "1", "1", "1"});
  first->Signal(SIGKILL);
  first.reset();
  r.engine.RefreshTick();
  r.serial.Pump();
  ASSERT_EQ(r.serial.State(), SerialChannel::Link::kLost);

  Vlcd second(tmp.path, args);
  // Most likely on the very pts number the first one had.
  ASSERT_TRUE(WaitFor([&] { return !(LinkIdentityOf(com1.string()) == stale); })) << second.Err();
  ASSERT_TRUE(WaitFor([&] {
    r.clock.now += SerialChannel::kRetryIntervalNs;
    r.serial.Pump();
    return r.serial.IsOpen();
  }));
  r.engine.RefreshTick();
  EXPECT_TRUE(WaitFor([&] {
    r.serial.Pump();
    return second.Out().find("un") != std::string::npos;
  })) << second.Out();
  EXPECT_TRUE(r.prompts.messages.empty());
}

#ifdef PIXELUNE_HEADLESS
// pixelune-headless loses its virtual display, whose pts number then goes to another
// program's pseudo-terminal (no session on it); a SIGHUP must not send the stream there.
TEST(SessionTerminal, AReloadFollowsTheReconnectRule) {
  TempDir tmp;
  const fs::path com1 = tmp.path / "com1";
  auto vlcd = std::make_unique<Vlcd>(
      tmp.path, std::vector<std::string>{"--type", "zarvik", "--cols", "16", "--lines", "2",
                                         "--link", com1.string()});
  ASSERT_TRUE(WaitFor([&] { return fs::is_symlink(com1); })) << vlcd->Err();
  const std::string pts = fs::read_symlink(com1).string();
  Write(tmp.path / "param.ini", kParam16x2);
  Write(tmp.path / "lines.txt", testing::Profile({"avant", "0", "", "0", "", "1", "", "1"}));
  Headless run(tmp.path, {});
  ASSERT_TRUE(WaitFor([&] { return vlcd->Out().find("avant") != std::string::npos; }))
      << vlcd->Out() << run.Err();
  vlcd->Signal(SIGKILL);
  vlcd.reset();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the next frames fail
  auto reused = TakePtsNumber(pts);
  if (!reused) GTEST_SKIP() << pts << " went to another program of the machine";
  run.Signal(SIGHUP);
  ASSERT_TRUE(WaitFor([&] { return run.Err().find("Configuration relue.") != std::string::npos; }))
      << run.Err();
  EXPECT_TRUE(reused->Read(1, 1500).empty()) << "bytes reached another program's terminal";
  run.Signal(SIGTERM);
  EXPECT_EQ(run.Wait(), 0) << run.Err();
}
#endif

#endif

}  // namespace
}  // namespace pixelune
