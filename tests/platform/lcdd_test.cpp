// Pixelune as a client of the real LCDd (its text driver prints every frame), and of small
// servers of the test's own that stay silent or talk garbage.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <chrono>
#include <regex>
#include <thread>

#include "fakes/fakes.h"
#include "helpers/display_frame.h"
#include "helpers/temp_dir.h"
#include "linux_clock.h"
#include "linux_tcp_socket.h"
#include "output/big_digits.h"
#include "output/hd44780_charset.h"
#include "output/lcdd_display.h"
#include "platform/headless_process.h"
#include "platform/lcdd_peer.h"

namespace pixelune {
namespace {

using namespace testing;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The driver on a real socket, run by a loop of the test's own: a frame every periodMs, and
// between two frames a wait on what the driver asks for.
struct Client {
  explicit Client(int port, int columns = 20, int lines = 4)
      : settings{.TypeLCD = kLcdd,
                 .C = static_cast<std::int16_t>(columns),
                 .L = static_cast<std::int16_t>(lines),
                 .backlight = 10} {
    // The port is filled in before Open, since the address to reach is part of these settings.
    settings.lcdd_port = std::to_string(port);
    lcdd.Open(DisplayDriver::OpenKind::kStart);
  }
  // Runs for ms; returns how many frames went to the driver.
  int Run(int ms, const DisplayFrame& frame, int periodMs = 50) {
    // The first frame goes out at once, because nextTick starts at now. Later ticks are reckoned
    // from the tick before, not from the moment the frame was written, so a late pass is caught
    // up: 1200 ms at 50 ms comes to about 24 frames however the waits fall.
    int frames = 0;
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    auto nextTick = Clock::now();
    while (Clock::now() < end) {
      if (Clock::now() >= nextTick) {
        lcdd.WriteFrame(frame);
        ++frames;
        nextTick += std::chrono::milliseconds(periodMs);
      }
      waits.clear();
      lcdd.Waits(waits);
      auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - Clock::now());
      // Never below 0: poll() takes a negative timeout as "wait for ever", and a tick already past
      // gives a negative count.
      int timeout = static_cast<int>(std::max<long>(0, waitMs.count()));
      if (const std::int64_t due = lcdd.DeadlineNs(); due != kNeverNs) {
        // The driver's deadline can shorten the wait but not lengthen it. The division drops the
        // fraction, so 1 ms is added: with 2.5 ms left the wait is 3 ms, not 2, and the loop does
        // not spin on zero timeouts just before the deadline.
        const std::int64_t afterNs = std::max<std::int64_t>(due - clock.MonotonicNs(), 0);
        timeout = std::min(timeout, static_cast<int>(afterNs / 1'000'000) + 1);
      }
      // poll() ignores a negative descriptor, so when the driver asks for nothing this call is a
      // plain sleep until the timeout.
      pollfd fd{-1, 0, 0};
      for (const DescriptorWait& w : waits)
        fd = {w.descriptor, static_cast<short>((w.read ? POLLIN : 0) | (w.write ? POLLOUT : 0)), 0};
      ::poll(&fd, 1, timeout);
      // Pumped whether the descriptor became ready or the time ran out, since a deadline passes
      // without any event on the socket.
      lcdd.Pump();
    }
    return frames;
  }
  // Runs until the peer shows rows, or the time is up.
  bool RunUntil(const LcddPeer& peer, const std::vector<std::string>& rows, const DisplayFrame& f,
                int ms = 5000) {
    // Time is counted in slices of 100 ms given to Run, which sends a frame at the start of each
    // slice. The driver is therefore served while we wait; a bare WaitFor on the peer would leave
    // it without anyone to pump it.
    for (int waited = 0; waited < ms; waited += 100) {
      Run(100, f);
      if (peer.LastFrame() == rows) return true;
    }
    return false;
  }

  LcdSettings settings;
  LinuxTcpSocket socket;
  FakePrompts prompts;
  LinuxClock clock;
  // Declared after the four objects it is built from: members are constructed in the order of
  // their declaration, and destroyed in reverse.
  LcddDisplay lcdd{socket, settings, prompts, clock};
  std::vector<DescriptorWait> waits;  // reused from wait to wait
};

// Tests on the real LCDd, skipped where it is not installed. The LcddFaults tests do not use this
// fixture, as they bring their own server and run everywhere.
class LcddTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!LcddInstalled()) GTEST_SKIP() << "LCDd (paquet lcdproc) absent";
  }
  // GoogleTest builds a new fixture for each test, so configuration and output files are not
  // shared between them.
  TempDir tmp;
};

TEST_F(LcddTest, ShowsTheLinesSafelyWhateverTheyHold) {
  LcddPeer peer(tmp.path, 20, 4);
  ASSERT_TRUE(peer.Started()) << peer.Err();
  Client c(peer.Port());
  // The length 11 is given because the second line holds a NUL, at which a plain literal would
  // end. Carriage return, newline and NUL must each come out as one space, while the quote and the
  // backslash must show as themselves: 11 characters, then 9 spaces to fill the 20 columns.
  const DisplayFrame frame =
      Frame({"Pixelune", std::string("a\"b\\c\rd\ne\0f", 11), "\xE9t\xE9", "12345678901234567890"});
  EXPECT_TRUE(c.RunUntil(peer,
                         {"Pixelune            ", "a\"b\\c d e f         ",
                          "\xE9t\xE9                 ", "12345678901234567890"},
                         frame))
      << peer.Err();
  // Some more frames after the right one has shown, so that a refusal arriving late is still seen
  // by the checks below.
  c.Run(300, frame);
  EXPECT_EQ(c.lcdd.Refused(), 0u);
  EXPECT_EQ(peer.Err().find("huh?"), std::string::npos) << peer.Err();
  EXPECT_TRUE(c.prompts.messages.empty());
  EXPECT_TRUE(c.prompts.notices.empty());
  // A line that changes alone goes alone.
  EXPECT_TRUE(
      c.RunUntil(peer,
                 {"Pixelune            ", "a\"b\\c d e f         ", "\xE9t\xE9                 ",
                  "fin                 "},
                 Frame({"Pixelune", std::string("a\"b\\c\rd\ne\0f", 11), "\xE9t\xE9", "fin"})));
}

// The client is set to 20 x 4 and LCDd has 16 x 2: the first line loses its last four letters, and
// the third and fourth lines are not shown.
TEST_F(LcddTest, ASmallerDisplayShowsTheCutLinesWithOneNotice) {
  LcddPeer peer(tmp.path, 16, 2);
  ASSERT_TRUE(peer.Started()) << peer.Err();
  Client c(peer.Port());
  EXPECT_TRUE(c.RunUntil(peer, {"ABCDEFGHIJKLMNOP", "deux            "},
                         Frame({"ABCDEFGHIJKLMNOPQRST", "deux", "trois", "quatre"})))
      << peer.Err();
  // Asserted, not expected, because the next line reads the first notice. The sign between the
  // sizes is Latin-1 here (D7); the headless program's stderr has it in UTF-8.
  ASSERT_EQ(c.prompts.notices.size(), 1u);
  EXPECT_NE(c.prompts.notices[0].find("16 \xD7 2"), std::string::npos);
  EXPECT_EQ(peer.Err().find("huh?"), std::string::npos) << peer.Err();
}

TEST_F(LcddTest, PlainAsciiReachesLcddAndAShorterLineLeavesNothingBehind) {
  LcddPeer peer(tmp.path, 20, 2);
  ASSERT_TRUE(peer.Started()) << peer.Err();
  Client c(peer.Port(), 20, 2);
  c.settings.jeu_caracteres = 1;
  // The accents are folded to plain letters and the degree sign to an "o". In the literal the C
  // stands apart from \xB0, because a hexadecimal escape takes every hex digit that follows it.
  EXPECT_TRUE(c.RunUntil(peer, {"Memoire a 45 oC     ", "Ete                 "},
                         Frame({"M\xE9moire \xE0 45 \xB0"
                                "C",
                                "\xC9t\xE9"})))
      << peer.Err();
  // "ok" replaces a line of 15 characters, so the 13 others must be blanked; the second line does
  // not change and must stay.
  EXPECT_TRUE(c.RunUntil(peer, {"ok                  ", "Ete                 "},
                         Frame({"ok", "\xC9t\xE9"})));
  EXPECT_EQ(peer.Err().find("huh?"), std::string::npos) << peer.Err();
}

// LCDd's text driver has no user characters: it draws its bars with '-' and its big digits
// from '_' and '|', which the frames it prints show.
TEST_F(LcddTest, SmoothBarsBigDigitsAndIconsAreDrawnByLcddsOwnWidgets) {
  struct Case {
    const char* what;
    int columns, lines;
    DisplayFrame frame;
    std::vector<std::string> shown;
  };
  // The pieces go column by column with the text. Where LCDd draws its bar the "#" must be gone;
  // the rest of the gauge is "-" in the text as well, so the row expected below reads as ten
  // dashes.
  DisplayFrame bar = Frame({"CPU [#####-----]", "", "", ""});
  // Five whole cells and two pixels of the next: 27 pixels from column 6.
  bar.pieces[0] = std::string(5, static_cast<char>(kNoPiece)) +
                  std::string(5, static_cast<char>(kBarColumns5)) + static_cast<char>(2);
  DisplayFrame digits = Frame({std::string(16, ' '), std::string(16, ' ')});
  digits.pieces = {std::string(16, static_cast<char>(kNoPiece)),
                   std::string(16, static_cast<char>(kNoPiece))};
  // x is the column where the next character starts. Text and pieces are replaced by strings of
  // the same length at the same place, so both rows stay 16 wide and in step.
  std::size_t x = 0;
  for (char c : std::string("12:7")) {
    const BigDigit d = BigDigitOf(c, 2);
    for (std::size_t r = 0; r < 2; ++r) {
      digits.text[r].replace(x, d.text[r].size(), d.text[r]);
      digits.pieces[r].replace(x, d.pieces[r].size(), d.pieces[r]);
    }
    x += static_cast<std::size_t>(d.width);
  }
  // A bar up of two whole cells and five pixels of a third, its bottom at column 3 of the
  // third line, and an icon beside it: LCDd draws them as '|' and '^', not as the "#" beneath.
  DisplayFrame up = Frame({"  #", "  #", "  #  #", ""});
  // Rows are listed from the top, so the unfinished cell comes first and the two full ones below
  // it. On the third row the bar is at index 2 and the icon at index 5, with two empty pieces
  // between. The last row has no pieces at all, which is allowed.
  up.pieces = {std::string(2, static_cast<char>(kNoPiece)) + static_cast<char>(kBarRows1 + 4),
               std::string(2, static_cast<char>(kNoPiece)) + static_cast<char>(kDigitFull),
               std::string(2, static_cast<char>(kNoPiece)) + static_cast<char>(kDigitFull) +
                   std::string(2, static_cast<char>(kNoPiece)) +
                   static_cast<char>(IconPiece("ARROW_UP")),
               ""};
  const std::vector<Case> cases = {
      {"bar up and icon",
       20,
       4,
       up,
       {"  |                 ", "  |                 ", "  |  ^              ",
        std::string(20, ' ')}},
      {"bar",
       20,
       4,
       bar,
       {"CPU [----------]    ", std::string(20, ' '), std::string(20, ' '), std::string(20, ' ')}},
      // LCDd's own two-line digits, not Pixelune's plain forms beneath the pieces.
      {"digits", 16, 2, digits, {"    _   _       ", "  | _|.  |      "}},
  };
  for (const Case& k : cases) {
    // Each case has its own folder, LCDd and client, so a widget, a refusal or a "huh?" from one
    // case cannot be counted in the next.
    TempDir dir;
    LcddPeer peer(dir.path, k.columns, k.lines);
    ASSERT_TRUE(peer.Started()) << peer.Err();
    Client c(peer.Port(), k.columns, k.lines);
    EXPECT_TRUE(c.RunUntil(peer, k.shown, k.frame))
        << k.what << "\n"
        << ::testing::PrintToString(peer.LastFrame()) << peer.Err();
    // Without its pictures the frame is text again, and no widget is left behind.
    DisplayFrame plain = k.frame;
    // Only the pieces are cleared. The text beneath them stays, so the "#" hidden by the widgets
    // must come back, and a "|" or "^" left over would make the rows differ.
    for (std::string& p : plain.pieces) p.clear();
    std::vector<std::string> text;
    for (int i = 0; i < k.lines; ++i) {
      std::string line = plain.text[static_cast<std::size_t>(i)];
      // LCDd prints full rows, so the expected text is padded to the width: "  #" on 20 columns
      // gets 17 spaces.
      line.resize(static_cast<std::size_t>(k.columns), ' ');
      text.push_back(line);
    }
    EXPECT_TRUE(c.RunUntil(peer, text, plain)) << k.what << "\n"
                                               << ::testing::PrintToString(peer.LastFrame());
    EXPECT_EQ(c.lcdd.Refused(), 0u) << k.what;
    EXPECT_EQ(peer.Err().find("huh?"), std::string::npos) << peer.Err();
  }
}

TEST_F(LcddTest, ComesBackWithinASecondAfterLcddRestarts) {
  LcddPeer peer(tmp.path, 20, 4);
  ASSERT_TRUE(peer.Started()) << peer.Err();
  Client c(peer.Port());
  const DisplayFrame frame = Frame({"avant", "", "", ""});
  const std::vector<std::string> shown = {"avant               ", std::string(20, ' '),
                                          std::string(20, ' '), std::string(20, ' ')};
  ASSERT_TRUE(c.RunUntil(peer, shown, frame));
  peer.Kill();
  // Long enough for the driver to notice the broken connection and report it before LCDd is back.
  c.Run(300, frame);
  ASSERT_EQ(c.prompts.messages.size(), 1u);
  EXPECT_NE(c.prompts.messages[0].text.find("127.0.0.1:" + std::to_string(peer.Port())),
            std::string::npos);
  peer.Start();
  ASSERT_TRUE(peer.Started()) << peer.Err();
  // The clock starts once LCDd listens again, so its own starting time is not counted.
  const auto back = Clock::now();
  // Each start of the peer writes to a new output file, so the same rows printed before the kill
  // cannot satisfy this.
  EXPECT_TRUE(c.RunUntil(peer, shown, frame, 3000));
  // The retry interval plus the greeting; the text driver prints as soon as it is told.
  EXPECT_LT(Clock::now() - back, std::chrono::milliseconds(1500));
  // Coming back adds no message to the one about the loss.
  EXPECT_EQ(c.prompts.messages.size(), 1u);
}

TEST_F(LcddTest, NobodyListeningIsToldOnceAndTheFramesGoOn) {
  const int port = FreePort();
  Client c(port);
  // 1200 ms at 50 ms a frame would give 24; 15 leaves room for a loaded machine, yet fails if a
  // connection attempt blocks the loop.
  EXPECT_GE(c.Run(1200, Frame({"a"})), 15);
  ASSERT_EQ(c.prompts.messages.size(), 1u);
  EXPECT_EQ(c.prompts.messages[0].text,
            "Impossible de joindre LCDd (127.0.0.1:" + std::to_string(port) +
                ") : connexion refus\xE9"
                "e.\n\rL'aper\xE7u continue sans l'afficheur.");
}

// A server of the test's own: accepts, then plays `behaviour` on each connection.
class FakeServer {
 public:
  // The port is left at 0, so the kernel picks a free one and getsockname reads it back. The
  // socket is listening before the thread starts, so a client can connect as soon as the
  // constructor returns.
  explicit FakeServer(std::function<void(int)> behaviour) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_, 8);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this, behaviour] {
      for (;;) {
        pollfd p{listener_, POLLIN, 0};
        // The short timeout lets the thread see stop_ within about 50 ms; it is looked at when no
        // connection is waiting.
        if (::poll(&p, 1, 50) <= 0) {
          if (stop_) return;
          continue;
        }
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++connections_;
        // Runs on the server's thread, so a behaviour that blocks holds back the next accept. It
        // must not close fd, which the destructor closes; to end a connection it calls shutdown
        // instead.
        behaviour(fd);
        held_.push_back(fd);  // silent servers keep the connection open
      }
    });
  }
  ~FakeServer() {
    stop_ = true;
    // Joined before anything is closed: until then the thread still polls listener_ and adds to
    // held_, which has no lock.
    thread_.join();
    for (int fd : held_) ::close(fd);
    ::close(listener_);
  }
  int Port() const { return port_; }
  int Connections() const { return connections_; }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::vector<int> held_;
  std::thread thread_;
};

TEST(LcddFaults, ASilentOrBabblingServerNeverStallsTheFrames) {
  const struct Case {
    const char* name;
    std::function<void(int)> behaviour;
    const char* reason;
  } cases[] = {
      {"never answers hello", [](int) {}, "pas de r\xE9ponse \xE0 hello"},
      {"answers garbage",
       [](int fd) {
         // The terminating NUL is not sent, hence sizeof less one.
         const char junk[] = "\x01\x02 bonjour \xFF\n";
         (void)!::write(fd, junk, sizeof junk - 1);
       },
       "r\xE9ponse inattendue \xE0 hello"},
      // Anyone who takes LCDd's port while it is down can say this.
      {"announces a billion columns",
       [](int fd) {
         const char greeting[] =
             "connect LCDproc 0.5.9 protocol 0.3 lcd wid 1000000000 hgt 4 cellwid 5 cellhgt 8\n";
         (void)!::write(fd, greeting, sizeof greeting - 1);
       },
       "LCDd annonce 1000000000 \xD7 4 caract\xE8res"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The server is declared before the client, so the client goes first and has stopped
    // connecting when the server is told to stop.
    FakeServer server(c.behaviour);
    Client client(server.Port());
    // 3 s at 20 frames a second: the refresh keeps its pace while the server fails it.
    const int frames = client.Run(3000, Frame({"a", "b", "c", "d"}));
    // 60 frames are due in the 3 s; three quarters of them are required.
    EXPECT_GE(frames, 45);
    ASSERT_EQ(client.prompts.messages.size(), 1u);
    EXPECT_NE(client.prompts.messages[0].text.find(c.reason), std::string::npos)
        << client.prompts.messages[0].text;
    EXPECT_GE(server.Connections(), 2);  // tried again, without another message
  }
  // No line was ever made as wide as the server said.
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in KiB, so the limit is 512 MiB, while a single line of a billion
  // columns would take about 1 GB. It is the peak of the whole test process, so what ran earlier
  // in it counts too.
  EXPECT_LT(usage.ru_maxrss, 512L * 1024) << "KiB at the peak";
}

TEST(LcddFaults, HeadlessTellsAServerThatClosesAfterEachGreetingOnce) {
  // The greeting is valid, so each attempt gets as far as a connection before it is cut. Such a
  // success must not make the next loss a new event to report: six connections or more, one
  // message.
  FakeServer server([](int fd) {
    const char greeting[] = "connect LCDproc 0.5.9 protocol 0.3 lcd wid 20 hgt 4\n";
    (void)!::write(fd, greeting, sizeof greeting - 1);
    ::shutdown(fd, SHUT_RDWR);
  });
  TempDir tmp;
  // No host is given here, and the program is still expected to reach the server on the loopback
  // address.
  Write(tmp.path / "param.ini",
        "[parametres]\r\nTypeLCD=5\r\nCOM=1\r\nC=20\r\nL=4\r\ncontrast=10\r\nbacklight=10\r\n"
        "refresh=10\r\nscrolling=40\r\nrep_winamp=\r\nrep_seti=\r\n \r\n#\r\n \r\n"
        "lcdd_port=" +
            std::to_string(server.Port()) + "\r\n");
  Write(tmp.path / "lines.txt", Profile({"a", "0", "b", "0", "c", "0", "d", "0"}));
  Headless run(tmp.path, {});
  EXPECT_TRUE(WaitFor([&] { return server.Connections() >= 6; }, 10000)) << run.Err();
  run.Signal(SIGTERM);
  // Waiting for the exit first means the count below is made on all the program wrote.
  EXPECT_EQ(run.Wait(), 0);
  EXPECT_EQ(LinesWith(run.Err(), "Impossible de joindre LCDd"), 1) << run.Err();
}

TEST_F(LcddTest, HeadlessShowsItsLinesFollowsAMarqueeAndAClock) {
  LcddPeer peer(tmp.path, 20, 4);
  ASSERT_TRUE(peer.Started()) << peer.Err();
  Write(tmp.path / "param.ini",
        "[parametres]\r\nTypeLCD=5\r\nCOM=1\r\nC=20\r\nL=4\r\ncontrast=10\r\nbacklight=10\r\n"
        "refresh=10\r\nscrolling=40\r\nrep_winamp=\r\nrep_seti=\r\n \r\n#\r\n \r\n"
        "lcdd_hote=127.0.0.1\r\nlcdd_port=" +
            std::to_string(peer.Port()) + "\r\n");
  Write(tmp.path / "lines.txt", Profile({"Pixelune via LCDd", "0", "%%time", "1",
                                         "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "2", "fin", "0"}));
  Headless run(tmp.path, {});
  // LCDd shows its own screen until its first client's comes.
  ASSERT_TRUE(WaitFor([&] {
    const auto f = peer.LastFrame();
    // The size is checked before the row is read, since LastFrame is empty until a first whole
    // frame is printed.
    return f.size() == 4 && f[0] == "Pixelune via LCDd   ";
  })) << run.Err()
      << peer.Err();
  EXPECT_EQ(peer.LastFrame()[3], "fin                 ");
  // The clock's seconds and the marquee's window both move.
  std::set<std::string> clocks, marquees;
  // The condition also collects: each look adds the rows it sees to the sets, which keep distinct
  // ones. Two different times and three different windows prove movement without fixing which ones
  // are caught.
  EXPECT_TRUE(WaitFor(
      [&] {
        const auto f = peer.LastFrame();
        if (f.size() == 4) {
          if (std::regex_search(f[1], std::regex("[0-9]+:[0-9]+:[0-9]+"))) clocks.insert(f[1]);
          marquees.insert(f[2]);
        }
        return clocks.size() >= 2 && marquees.size() >= 3;
      },
      4000))
      << run.Err();
  run.Signal(SIGTERM);
  EXPECT_EQ(run.Wait(), 0);
  EXPECT_EQ(peer.Err().find("huh?"), std::string::npos) << peer.Err();
  // The sizes agree and LCDd stays up until the program ends, so there is nothing to say about it.
  EXPECT_EQ(run.Err().find("LCDd"), std::string::npos) << run.Err();
}

TEST_F(LcddTest, HeadlessSaysOnceThatTheSizesDifferAndOnceThatLcddWentAway) {
  LcddPeer peer(tmp.path, 16, 2);
  ASSERT_TRUE(peer.Started()) << peer.Err();
  Write(tmp.path / "param.ini",
        "[parametres]\r\nTypeLCD=5\r\nCOM=1\r\nC=20\r\nL=4\r\ncontrast=10\r\nbacklight=10\r\n"
        "refresh=10\r\nscrolling=40\r\nrep_winamp=\r\nrep_seti=\r\n \r\n#\r\n \r\n"
        "lcdd_port=" +
            std::to_string(peer.Port()) + "\r\n");
  Write(tmp.path / "lines.txt",
        Profile({"12345678901234567890", "0", "deux", "0", "trois", "0", "quatre", "0"}));
  Headless run(tmp.path, {});
  ASSERT_TRUE(peer.Shows({"1234567890123456", "deux            "})) << run.Err() << peer.Err();
  peer.Kill();
  // Restarted on the same port, which the program goes on trying. The rows awaited next can come
  // from the new LCDd alone, as its output is read from a new file.
  peer.Start();
  ASSERT_TRUE(peer.Started());
  EXPECT_TRUE(peer.Shows({"1234567890123456", "deux            "}, 3000)) << run.Err();
  run.Signal(SIGTERM);
  EXPECT_EQ(run.Wait(), 0);
  const std::string err = run.Err();
  // Counts the occurrences in the program's stderr, going on after each one found, so they do not
  // overlap.
  auto count = [&](const std::string& piece) {
    int n = 0;
    for (std::size_t at = 0; (at = err.find(piece, at)) != std::string::npos; at += piece.size())
      ++n;
    return n;
  };
  // Still one notice, though the program met the smaller size twice, before and after the restart.
  EXPECT_EQ(count("16 \xC3\x97 2 caract\xC3\xA8res"), 1) << err;
  EXPECT_EQ(count("Impossible de joindre LCDd (127.0.0.1:" + std::to_string(peer.Port()) + ")"), 1)
      << err;
}

}  // namespace
}  // namespace pixelune
