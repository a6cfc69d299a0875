// pixelune-headless serving LCDproc clients on the virtual LCD: the real lcdproc client, LCDd
// answering the same script beside it, and hostile clients.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

#include "fakes/fakes.h"
#include "helpers/free_port.h"
#include "lcdproc/server.h"
#include "platform/headless_process.h"
#include "platform/lcdd_peer.h"
#include "platform/vlcd_process.h"

namespace pixelune {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// One client connection, blocking only within the timeouts given.
class Wire {
 public:
  explicit Wire(int port) {
    for (int tries = 0; tries < 200 && fd_ < 0; ++tries) {
      fd_ = ConnectLoopback(port);
      if (fd_ < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~Wire() {
    if (fd_ >= 0) ::close(fd_);
  }
  Wire(const Wire&) = delete;
  Wire& operator=(const Wire&) = delete;

  bool Connected() const { return fd_ >= 0; }
  // As much as the socket takes within the time.
  std::size_t Send(const std::string& bytes, int timeoutMs = 2000) {
    std::size_t sent = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (sent < bytes.size() && std::chrono::steady_clock::now() < end) {
      pollfd p{fd_, POLLOUT, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    return sent;
  }
  // What arrives until the peer has been quiet for quietMs, or has closed.
  std::string Read(int quietMs = 150, int maxMs = 3000) {
    std::string out;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, quietMs) <= 0) break;
      char buf[4096];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) {
        closed_ = true;
        break;
      }
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }
  bool Closed() const { return closed_; }
  // Each line sent, then its answers.
  std::string Converse(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) {
      Send(l + "\n");
      out += Read(80);
    }
    return out;
  }

 private:
  int fd_ = -1;
  bool closed_ = false;
};

std::string Param20x4(int port, const std::string& more = {}) {
  return "[parametres]\r\nTypeLCD=1\r\nCOM=1\r\nC=20\r\nL=4\r\ncontrast=10\r\nbacklight=10\r\n"
         "refresh=10\r\nscrolling=10\r\nrep_winamp=\r\nrep_seti=\r\n \r\n#\r\n \r\n"
         "lcdproc_serveur=1\r\nlcdproc_port=" +
         std::to_string(port) + "\r\n" + more;
}

// The virtual LCD, then pixelune-headless serving LCDproc clients on `port`.
struct Served {
  Served(const TempDir& tmp, int port, const std::vector<std::string>& lines)
      : vlcd(tmp.path, {"--type", "zarvik", "--cols", "20", "--lines", "4", "--link",
                        (tmp / "com1").string()}) {
    tmp.Write("param.ini", Param20x4(port));
    tmp.Write("lines.txt", Profile(lines));
    ready = WaitFor([&] { return fs::is_symlink(tmp / "com1"); });
    run.emplace(tmp.path, std::vector<std::string>{});
    ready = ready && WaitFor([&] {
              return run->Err().find("Clients LCDproc") != std::string::npos ||
                     !Screens(vlcd.Out()).empty();
            });  // The server listens before the first refresh: a port it could not take is said by
                 // then,
    // and the test's clients would talk to whoever holds it.
    ready = ready && run->Err().find("Impossible d'accepter les clients") == std::string::npos;
  }
  Vlcd vlcd;
  std::optional<Headless> run;
  bool ready = false;
};

std::int64_t RssKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6));
  return -1;
}

TEST(LcdprocPeers, TheRealClientsScreensTakeTurnsWithOurLines) {
  if (!fs::exists("/usr/bin/lcdproc")) GTEST_SKIP() << "lcdproc absent";
  TempDir tmp;
  const int port = FreePort();
  Served s(tmp, port, {"Pixelune", "1", "en tour", "1", "", "1", "", "1"});
  ASSERT_TRUE(s.ready) << s.vlcd.Err() << s.run->Err();
  const std::string own = "Pixelune            \nen tour             \n" + std::string(20, ' ') +
                          "\n" + std::string(20, ' ');
  ASSERT_TRUE(WaitFor([&] { return Showed(s.vlcd, own); })) << s.vlcd.Out();
  // Its own configuration, so only the screens asked for run.
  tmp.Write("lcdproc.conf", "[lcdproc]\n");
  PeerProgram client("/usr/bin/lcdproc",
                     {"-f", "-c", (tmp / "lcdproc.conf").string(), "-s", "127.0.0.1", "-p",
                      std::to_string(port), "C", "M", "T"},
                     tmp / "lcdproc.out", tmp / "lcdproc.err");
  ASSERT_TRUE(client.Running());
  EXPECT_TRUE(WaitFor([&] {
    return s.run->Err().find("Clients LCDproc : 1") != std::string::npos;
  })) << s.run->Err();
  // Each screen in turn (32 frames of 1/8 s each), ours among them. Screens are told apart by
  // what does not depend on the machine's load: the CPU screen's title, not its bar, which stays
  // empty on an idle machine. A whole turn of four screens takes 16 s, longer on a loaded machine.
  const std::regex cpu(R"(^## CPU )");
  const std::regex clock(R"((^|\n).*\d\d:\d\d:\d\d)");
  const std::regex memory(R"(^## .*\n.*Totl)");
  auto saw = [&](const std::regex& r) {
    for (const auto& screen : Screens(s.vlcd.Out()))
      if (std::regex_search(screen, r)) return true;
    return false;
  };
  const std::size_t before = Screens(s.vlcd.Out()).size();
  EXPECT_TRUE(WaitFor([&] { return saw(cpu) && saw(clock) && saw(memory); }, 60000))
      << s.vlcd.Out();
  EXPECT_TRUE(WaitFor(
      [&] {
        const auto screens = Screens(s.vlcd.Out());
        return std::find(screens.begin() + static_cast<std::ptrdiff_t>(before), screens.end(),
                         own) != screens.end();
      },
      60000))
      << "our lines came back";
  client.Signal(SIGTERM);
  EXPECT_GE(client.Wait(3000), 0);
  EXPECT_TRUE(WaitFor([&] {
    return s.run->Err().find("Clients LCDproc : 0") != std::string::npos;
  })) << s.run->Err();
}

// The same script to LCDd and to Pixelune: the same answers, but for the turns (LCDd shows a
// client's screen at once where ours waits for its turn after our lines) and the driver's info.
TEST(LcdprocPeers, AnswersAsLcddDoesSideBySide) {
  std::string driverDir;
  for (const char* d : {"/usr/lib/x86_64-linux-gnu/lcdproc", "/usr/lib/aarch64-linux-gnu/lcdproc",
                        "/usr/lib/lcdproc", "/usr/lib64/lcdproc"})
    if (fs::exists(fs::path(d) / "text.so")) driverDir = d;
  if (!fs::exists("/usr/sbin/LCDd") || driverDir.empty()) GTEST_SKIP() << "LCDd absent";
  TempDir tmp;
  const int lcddPort = FreePort();
  tmp.Write("LCDd.conf", "[server]\nDriverPath=" + driverDir +
                             "/\nDriver=text\nBind=127.0.0.1\nPort=" + std::to_string(lcddPort) +
                             "\nReportToSyslog=no\nServerScreen=no\nHeartbeat=off\n"
                             "Foreground=yes\nHello=\"\"\nGoodBye=\"\"\n[text]\nSize=20x4\n");
  PeerProgram lcdd("/usr/sbin/LCDd", {"-c", (tmp / "LCDd.conf").string()}, tmp / "lcdd.out",
                   tmp / "lcdd.err");
  const int port = FreePort();
  Served s(tmp, port, {"", "1", "", "1", "", "1", "", "1"});
  ASSERT_TRUE(s.ready) << s.run->Err();

  const std::vector<std::string> script = {"noop",
                                           "hello",
                                           "client_set -name t",
                                           "screen_add s",
                                           "screen_add s",
                                           "screen_set s -priority bogus -duration 8 -bogus",
                                           "screen_set s -backlight x",
                                           "widget_add s t title",
                                           "widget_add s x nope",
                                           "widget_add s f frame",
                                           "widget_add s in string -in f",
                                           "widget_add s g string -in x",
                                           "widget_set s t",
                                           "widget_set s t \"a {b}\\\" c\"",
                                           "widget_set s in x 1 y",
                                           "widget_add s h hbar",
                                           "widget_set s h 1 x 3",
                                           "widget_add s n num",
                                           "widget_set s n 3 x",
                                           "widget_add s sc scroller",
                                           "widget_set s sc 1 1 20 1 q 1 t",
                                           "widget_del s f",
                                           "widget_del s in",
                                           "screen_set s name Nom",
                                           "screen_set s heartbeat off",
                                           "heartbeat on",
                                           "screen_add u",
                                           "screen_set u -timeout 1000 -cursor under -cursor_x 2",
                                           "widget_add s i icon",
                                           "widget_set s i 1 1 heart_open",
                                           "widget_set s i 2 1 Stop",
                                           "widget_set s i 3 1 NOSUCH",
                                           "backlight blink",
                                           "screen_set s -backlight flash",
                                           "screen_del nosuch",
                                           "client_add_key A",
                                           "menu_add_item \"\" a action \"x\"",
                                           "backlight",
                                           "sleep x",
                                           "noop",
                                           "bogus \x01\x02\xff",
                                           "{open",
                                           "screen_del s",
                                           "bye"};
  Wire theirs(lcddPort);
  Wire ours(port);
  ASSERT_TRUE(theirs.Connected());
  ASSERT_TRUE(ours.Connected());
  auto withoutTurns = [](std::string answers) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t end; (end = answers.find('\n', from)) != std::string::npos; from = end + 1) {
      const std::string line = answers.substr(from, end - from + 1);
      if (line.rfind("listen ", 0) != 0 && line.rfind("ignore ", 0) != 0) out += line;
    }
    return out;
  };
  const std::string reference = withoutTurns(theirs.Converse(script));
  ASSERT_NE(reference.find("connect LCDproc 0.5.9"), std::string::npos) << lcdd.Err();
  EXPECT_EQ(withoutTurns(ours.Converse(script)), reference);
  EXPECT_TRUE(ours.Closed());
  // The hello answers name each one's own size: both are 20x4 here.
}

// The same sessions drawn by LCDd's text driver, one frame a tick of its timer, and by our server
// on a fake clock: LCDd's run of frames is a run of ours, from some frame on. Long titles
// resting, the marquee's gap, a tall frame wrapping, the heartbeat and the icons' forms.
TEST(LcdprocPeers, DrawsAsLcddDoesSideBySide) {
  if (!LcddInstalled()) GTEST_SKIP() << "LCDd absent";
  struct Case {
    const char* name;
    int width, height;
    std::vector<std::string> session;
  } cases[] = {
      {"20x4",
       20,
       4,
       {"screen_add s",
        "screen_set s -priority foreground",
        "widget_add s t title",
        "widget_set s t \"Une longue ligne de titre qui defile\"",
        "widget_add s m scroller",
        "widget_set s m 1 2 8 2 m 1 \"ABCDEFGHIJKL\"",
        "widget_add s i icon",
        "widget_set s i 10 2 stop",
        "widget_add s j icon",
        "widget_set s j 13 2 Ff",
        "widget_add s f frame",
        "widget_set s f 1 3 10 4 10 5 v 8",
        "widget_add s a string -in f",
        "widget_set s a 1 1 row1",
        "widget_add s b string -in f",
        "widget_set s b 1 2 row2",
        "widget_add s c string -in f",
        "widget_set s c 1 3 row3",
        "widget_add s d string -in f",
        "widget_set s d 1 4 row4",
        "widget_add s e string -in f",
        "widget_set s e 1 5 row5"}},
      {"16x2",
       16,
       2,
       {"screen_add s", "screen_set s -priority foreground", "widget_add s t title",
        "widget_set s t \"Charge moyenne 1.25\"", "widget_add s p icon",
        "widget_set s p 1 2 pause"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    LcddPeer lcdd(tmp.path, c.width, c.height, 0, true);
    ASSERT_TRUE(lcdd.Started()) << lcdd.Err();
    Wire wire(lcdd.Port());
    ASSERT_TRUE(wire.Connected());
    std::vector<std::string> lines = {"hello"};
    lines.insert(lines.end(), c.session.begin(), c.session.end());
    std::string script;
    for (const auto& l : lines) script += l + "\n";
    wire.Send(script);
    ASSERT_TRUE(WaitFor([&] { return wire.Read(50, 200).find("listen s") != std::string::npos; }));
    // A few frames for the last commands to land, then the run to compare.
    const std::size_t from = lcdd.Frames().size() + 4;
    constexpr std::size_t kRun = 48;
    ASSERT_TRUE(WaitFor([&] { return lcdd.Frames().size() >= from + kRun; }, 20000));
    const auto all = lcdd.Frames();
    const std::vector<std::vector<std::string>> theirs(
        all.begin() + static_cast<std::ptrdiff_t>(from),
        all.begin() + static_cast<std::ptrdiff_t>(from + kRun));

    FakeClock clock;
    LcdSettings settings{.C = static_cast<std::int16_t>(c.width),
                         .L = static_cast<std::int16_t>(c.height),
                         .barFill = "#",
                         .barEmpty = " "};
    lcdproc::Server server(clock, settings);
    const int client = server.Connect();
    server.Receive(client, script);
    // Every phase of every widget comes round within this many frames.
    constexpr std::int64_t kCycle = 2 * 3 * 5 * 7 * 8 * 16 * 19;
    auto ours = [&](std::int64_t frame) {
      clock.now = frame * lcdproc::kFrameNs;
      DisplayFrame f;
      server.Compose(f, false);
      server.Sent(client, server.Pending(client).size());  // a client that reads
      return std::vector<std::string>(f.text.begin(), f.text.begin() + f.count);
    };
    std::vector<std::vector<std::string>> drawn;
    for (std::int64_t f = 0; f < kCycle + static_cast<std::int64_t>(kRun); ++f)
      drawn.push_back(ours(f));
    // The phase that matches longest; where it parts, both frames are told.
    std::size_t best = 0, bestAt = 0;
    for (std::size_t k = 0; k < static_cast<std::size_t>(kCycle) && best < kRun; ++k) {
      std::size_t n = 0;
      while (n < kRun && drawn[k + n] == theirs[n]) ++n;
      if (n > best) best = n, bestAt = k;
    }
    auto text = [](const std::vector<std::string>& frame) {
      std::string out;
      for (const auto& row : frame) out += "|" + row + "|\n";
      return out;
    };
    const std::size_t parted = std::min(best, kRun - 1);
    EXPECT_EQ(best, kRun) << "LCDd's frame " << best << ":\n"
                          << text(theirs[parted]) << "ours:\n"
                          << text(drawn[bestAt + parted]);
  }
}

// A client's backlight wish reaches a module whose backlight Pixelune drives (the virtual I2C
// module here), while its screen shows; the user's level comes back when it leaves.
TEST(LcdprocPeers, AClientsBacklightReachesTheModule) {
  TempDir tmp;
  const fs::path link = tmp / "i2c-virtuel";
  Vlcd vlcd(tmp.path, {"--type", "hd44780-i2c", "--cols", "20", "--lines", "4", "--address", "39",
                       "--link", link.string()});
  ASSERT_TRUE(WaitFor([&] { return fs::is_symlink(link); })) << vlcd.Err();
  const int port = FreePort();
  tmp.Write("param.ini",
            "[parametres]\r\nTypeLCD=4\r\nCOM=1\r\nC=20\r\nL=4\r\ncontrast=10\r\n"
            "backlight=10\r\nrefresh=10\r\nscrolling=10\r\nrep_winamp=\r\nrep_seti=\r\n"
            " \r\n#\r\n \r\ni2c_bus=" +
                link.string() +
                "\r\ni2c_adresse=39\r\ni2c_cablage=0\r\ni2c_retro_inverse=0\r\n"
                "lcdproc_serveur=1\r\nlcdproc_port=" +
                std::to_string(port) + "\r\n");
  tmp.Write("lines.txt", Profile({"Pixelune", "1", "", "1", "", "1", "", "1"}));
  Headless run(tmp.path, {});
  auto lit = [&](bool on) {
    const std::string out = vlcd.Out();
    const std::size_t at = out.rfind("clairage ");
    return at != std::string::npos && out.compare(at + 9, 3, on ? "oui" : "non") == 0;
  };
  ASSERT_TRUE(WaitFor([&] { return lit(true); })) << vlcd.Out() << run.Err();
  {
    Wire client(port);
    ASSERT_TRUE(client.Connected());
    client.Converse(
        {"hello", "backlight off", "screen_add s", "screen_set s -priority foreground"});
    EXPECT_TRUE(WaitFor([&] { return lit(false); })) << vlcd.Out();
  }
  EXPECT_TRUE(WaitFor([&] { return lit(true); })) << vlcd.Out();
}

// The server turned on by a reload: its listener, then its client's connection, join the
// one wait of a run that had neither, and the client's screen reaches the display.
TEST(LcdprocPeers, AServerTurnedOnMidRunTakesItsClients) {
  TempDir tmp;
  const int port = FreePort();
  Vlcd vlcd(tmp.path, {"--type", "zarvik", "--cols", "20", "--lines", "4", "--link",
                       (tmp / "com1").string()});
  ASSERT_TRUE(WaitFor([&] { return fs::is_symlink(tmp / "com1"); })) << vlcd.Err();
  std::string off = Param20x4(port);
  off.replace(off.find("lcdproc_serveur=1"), 17, "lcdproc_serveur=0");
  tmp.Write("param.ini", off);
  tmp.Write("lines.txt", Profile({"Pixelune", "1", "", "1", "", "1", "", "1"}));
  Headless run(tmp.path, {});
  ASSERT_TRUE(WaitFor([&] {
    for (const auto& screen : Screens(vlcd.Out()))
      if (screen.rfind("Pixelune", 0) == 0) return true;
    return false;
  })) << vlcd.Out()
      << run.Err();
  EXPECT_FALSE(Accepts(port));

  tmp.Write("param.ini", Param20x4(port));
  run.Signal(SIGHUP);
  ASSERT_TRUE(WaitFor([&] { return Accepts(port); })) << run.Err();
  Wire client(port);
  ASSERT_TRUE(client.Connected());
  EXPECT_EQ(client.Converse({"hello"}).rfind("connect LCDproc", 0), 0u);
  client.Converse({"screen_add s", "screen_set s -priority foreground", "widget_add s w string",
                   "widget_set s w 1 1 Bonjour"});
  EXPECT_TRUE(WaitFor([&] {
    for (const auto& screen : Screens(vlcd.Out()))
      if (screen.rfind("Bonjour", 0) == 0) return true;
    return false;
  })) << vlcd.Out()
      << run.Err();
  run.Signal(SIGTERM);
  EXPECT_EQ(run.Wait(), 0) << run.Err();
}

// A burst far past what the answers' bound holds at once is answered whole: the server reads
// no more from a client than it has taken answers for. One that reads only later loses nothing.
TEST(LcdprocPeers, ABurstOfCommandsIsAnsweredWhole) {
  TempDir tmp;
  const int port = FreePort();
  Served s(tmp, port, {"", "1", "", "1", "", "1", "", "1"});
  ASSERT_TRUE(s.ready) << s.run->Err();
  std::string burst;
  for (int i = 0; i < 10'000; ++i) burst += "noop\n";
  auto count = [](const std::string& answers, const std::string& line) {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = answers.find(line, at)) != std::string::npos; at += line.size())
      ++n;
    return n;
  };
  for (const bool readsLate : {false, true}) {
    SCOPED_TRACE(readsLate ? "reads only after the burst" : "reads as it sends");
    Wire w(port);
    ASSERT_EQ(w.Converse({"hello"}).rfind("connect LCDproc", 0), 0u);
    std::string answers;
    std::thread reader;
    if (!readsLate) reader = std::thread([&] { answers = w.Read(1000, 20000); });
    // Late, only what the sockets' buffers take is sent before the reading begins.
    const std::size_t sent = w.Send(burst, readsLate ? 1000 : 20000);
    if (readsLate) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      reader = std::thread([&] { answers = w.Read(1000, 20000); });
      EXPECT_EQ(w.Send(burst.substr(sent), 20000), burst.size() - sent);
    } else {
      EXPECT_EQ(sent, burst.size());
    }
    reader.join();
    EXPECT_EQ(count(answers, "noop complete\n"), 10'000u);
    EXPECT_EQ(answers.find("huh?"), std::string::npos);
    EXPECT_FALSE(w.Closed());
  }
}

// Connections that never say hello are let go after ten seconds, so a crowd of them keeps the
// places only that long; one that said hello stays however quiet it is.
TEST(LcdprocPeers, ConnectionsThatNeverSayHelloAreLetGo) {
  TempDir tmp;
  const int port = FreePort();
  Served s(tmp, port, {"", "1", "", "1", "", "1", "", "1"});
  ASSERT_TRUE(s.ready) << s.run->Err();
  Wire greeted(port);
  ASSERT_EQ(greeted.Converse({"hello"}).rfind("connect LCDproc", 0), 0u);
  std::vector<std::unique_ptr<Wire>> idle;
  for (int i = 0; i < 63; ++i) idle.push_back(std::make_unique<Wire>(port));
  {
    Wire refused(port);
    EXPECT_NE(refused.Read(100, 2000).find("huh? Too many clients"), std::string::npos);
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto& w : idle)
    EXPECT_TRUE(WaitFor(
        [&] {
          w->Read(50, 100);
          return w->Closed();
        },
        20000));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
  Wire newcomer(port);
  EXPECT_EQ(newcomer.Converse({"hello"}).rfind("connect LCDproc", 0), 0u);
  EXPECT_EQ(greeted.Converse({"noop"}), "noop complete\n");
}

// A storm of connections is told at most once a second, and the count ends right.
TEST(LcdprocPeers, AStormOfConnectionsIsToldOnceASecond) {
  TempDir tmp;
  const int port = FreePort();
  Served s(tmp, port, {"", "1", "", "1", "", "1", "", "1"});
  ASSERT_TRUE(s.ready) << s.run->Err();
  auto told = [&] {
    std::vector<std::string> lines;
    const std::string err = s.run->Err();
    for (std::size_t at = 0; (at = err.find("Clients LCDproc : ", at)) != std::string::npos; ++at)
      lines.push_back(err.substr(at, err.find('\n', at) - at));
    return lines;
  };
  const std::size_t before = told().size();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 500; ++i) Wire w(port);
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
          .count();
  EXPECT_TRUE(WaitFor([&] {
    const auto lines = told();
    return lines.size() > before && lines.back() == "Clients LCDproc : 0";
  })) << s.run->Err();
  EXPECT_LE(told().size() - before, static_cast<std::size_t>(seconds) + 3) << s.run->Err();
}

// Hostile clients, all at once, with one calm client beside them: the calm one gets its
// answers, the refresh keeps its pace, and the memory stays within a bound.
TEST(LcdprocPeers, HostileClientsLeaveTheOthersAlone) {
  TempDir tmp;
  const int port = FreePort();
  // A marquee, so every refresh draws a new screen.
  Served s(tmp, port, {"Pixelune tourne en rond sans fin", "2", "", "1", "", "1", "", "1"});
  ASSERT_TRUE(s.ready) << s.run->Err();
  const std::int64_t rssBefore = RssKb(s.run->Pid());

  Wire calm(port);
  ASSERT_EQ(calm.Converse({"hello"}).rfind("connect LCDproc", 0), 0u);

  // 200 connections: those past the bound are told and closed.
  std::vector<std::unique_ptr<Wire>> crowd;
  for (int i = 0; i < 200; ++i) crowd.push_back(std::make_unique<Wire>(port));
  int refused = 0;
  for (auto& w : crowd)
    if (w->Read(20, 200).find("huh? Too many clients") != std::string::npos) ++refused;
  EXPECT_GE(refused, 200 - 64);
  crowd.clear();

  // A 10 MB line: cut off past 8 KiB, with a huh? and the end.
  {
    Wire longLine(port);
    longLine.Send(std::string(10 * 1024 * 1024, 'x'), 3000);
    EXPECT_NE(longLine.Read(150, 3000).find("huh? Line too long"), std::string::npos);
    EXPECT_TRUE(longLine.Closed());
  }
  // 100 000 widgets on one screen: the bound answers, the server goes on.
  {
    Wire widgets(port);
    std::string flood = "hello\nscreen_add s\n";
    for (int i = 0; i < 100'000; ++i) flood += "widget_add s w" + std::to_string(i) + " string\n";
    std::thread reader([&] { widgets.Read(500, 20000); });
    widgets.Send(flood, 20000);
    reader.join();
  }
  // A client that never reads while asking for answers, and binary garbage.
  Wire deaf(port);
  std::string noops;
  for (int i = 0; i < 50'000; ++i) noops += "noop\n";
  deaf.Send(noops, 3000);
  Wire garbage(port);
  std::string junk;
  for (int i = 0; i < 64 * 1024; ++i) junk.push_back(static_cast<char>((i * 7919) & 0xFF));
  garbage.Send(junk, 3000);

  // The calm client is answered at once and its screen shows; the refresh goes on.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(calm.Converse({"noop"}), "noop complete\n");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  const std::size_t screensBefore = Screens(s.vlcd.Out()).size();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  // 100 ms a refresh: 20 in two seconds; half of that is a stalled loop's very most.
  EXPECT_GE(Screens(s.vlcd.Out()).size() - screensBefore, 10u);
  EXPECT_EQ(calm.Converse({"noop"}), "noop complete\n");

  // Every bound together: 64 clients, each at most 256 KiB of screens and 64 KiB of answers.
  // (Under AddressSanitizer, freed blocks wait in its quarantine: the resident size then says
  // nothing of the program's own memory.)
#ifndef __SANITIZE_ADDRESS__
  const std::int64_t rss = RssKb(s.run->Pid());
  EXPECT_LT(rss - rssBefore, 48 * 1024) << rssBefore << " KiB before, " << rss << " after";
#else
  (void)rssBefore;
#endif
}

}  // namespace
}  // namespace pixelune
