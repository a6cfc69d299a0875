// The window wakes for its refresh timer and for nothing else unless bytes really wait for
// the port; the preview is repainted only when its text or colours change.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <QLineEdit>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>

#include "gui_rig.h"
#include "helpers/temp_dir.h"
#include "lcd_preview.h"
#include "linux_file_system.h"
#include "linux_network_adapters.h"
#include "linux_serial_port.h"
#include "platform/peer_program.h"
#include "platform/pty.h"
#include "platform_kit.h"
#include "wait_pump.h"

namespace pixelune {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Counts, for every object, the timer firings, socket-notifier activations and paints that
// reach it while it is installed.
class WakeupCounter : public QObject {
 public:
  WakeupCounter() { QCoreApplication::instance()->installEventFilter(this); }
  ~WakeupCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
  std::map<const QObject*, int> timers, sockets, paints;

  int TimersBesides(const QObject* allowed) const {
    int n = 0;
    for (const auto& [o, count] : timers)
      if (o != allowed) n += count;
    return n;
  }
  int Sockets() const {
    int n = 0;
    for (const auto& [o, count] : sockets) n += count;
    return n;
  }
  void Clear() {
    timers.clear();
    sockets.clear();
    paints.clear();
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Timer) ++timers[o];
    if (e->type() == QEvent::SockAct) ++sockets[o];
    if (e->type() == QEvent::Paint) ++paints[o];
    return false;
  }
};

// The window on a serial display behind a real pseudo-terminal ("com1" beside the program).
struct PtyWindow : FakeRest {
  Pty pty;
  testing::TempDir tmp;
  const fs::path& dir = tmp.path;
  std::unique_ptr<LinuxFileSystem> files;
  LinuxSerialPort port;
  std::unique_ptr<AppContext> ctx;
  std::unique_ptr<MainWindow> window;
  std::string received;

  explicit PtyWindow(int scrollingMs, int columns = 20, int lines = 4) {
    App();
    fs::create_symlink(pty.Slave(), dir / "com1");
    files = std::make_unique<LinuxFileSystem>(dir.string() + "/");
    files->WriteFile(
        (dir / "param.ini").string(),
        ParamIni({.type = 1, .com = 1, .c = columns, .l = lines, .scrolling = scrollingMs}));
    ctx = std::make_unique<AppContext>(With(*files, port));
    window = std::make_unique<MainWindow>(*ctx);
  }
  ~PtyWindow() {
    window.reset();
    fs::remove_all(dir);
  }
  void Apply(const char* line1) {
    window->findChild<QLineEdit*>(QStringLiteral("Text5_0"))->setText(QString::fromUtf8(line1));
    window->findChild<QAbstractButton*>(QStringLiteral("Command1"))->click();
  }
  // Runs the event loop for ms, reading the display's side when asked.
  void Run(int ms, bool read) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      if (read) Drain();
    }
  }
  void Drain() {
    const auto got = pty.Read(1 << 16, 3);
    received.append(got.begin(), got.end());
  }
};

TEST(NoPolling, IdleOrMinimisedTheRefreshTimerIsTheOnlyWakeup) {
  PtyWindow w(20);
  ASSERT_TRUE(w.window->Load());
  ASSERT_TRUE(w.port.IsOpen()) << (w.prompts.messages.empty() ? "" : w.prompts.messages[0].text);
  w.window->show();
  w.Run(100, true);
  w.received.clear();  // the saved levels, sent at the opening

  // No active line: only Timer1 ticks, and finds nothing to do.
  WakeupCounter count;
  w.Run(400, true);
  EXPECT_GT(count.timers[w.window->RefreshTimer()], 5);
  EXPECT_EQ(count.TimersBesides(w.window->RefreshTimer()), 0);
  EXPECT_EQ(count.Sockets(), 0);
  EXPECT_TRUE(w.received.empty());

  // Lines applied, window minimised: every frame goes straight to the port. (The line
  // scrolls: a frame equal to the last one sent would stay home.)
  w.Apply(
      "Pixelune, un texte qui d\xC3\xA9"
      "file");
  w.window->showMinimized();
  w.Run(100, true);
  w.received.clear();
  count.Clear();
  w.Run(400, true);
  EXPECT_GT(count.timers[w.window->RefreshTimer()], 5);
  EXPECT_EQ(count.TimersBesides(w.window->RefreshTimer()), 0);
  EXPECT_EQ(count.Sockets(), 0);
  EXPECT_NE(w.received.find("\x1E\x01t\x1E\x01"
                            "e\x1E\x01x"),
            std::string::npos);
}

// A display that stops reading: the bytes wait, the loop watches the port's descriptor (and
// nothing on a timer), and the queue drains as soon as the reader comes back.
TEST(NoPolling, QueueDrainsWhenThePortTurnsWritable) {
  PtyWindow w(1000);
  ASSERT_TRUE(w.window->Load());
  w.window->RefreshTimer()->stop();                   // frames come from the test
  w.Apply("stalled reader, a line that scrolls on");  // every frame differs
  WaitPump* pump = w.window->Pump();
  // The kernel moves a little more to the reader's side for a while after the first refusal:
  // frames go on until the queue stays.
  for (int i = 0; i < 1000; ++i) {
    w.ctx->engine.RefreshTick();
    if (!w.ctx->serial.HasPending()) continue;
    w.Run(100, false);
    if (w.ctx->serial.HasPending()) break;
  }
  ASSERT_TRUE(w.ctx->serial.HasPending()) << "the pseudo-terminal took everything";
  ASSERT_TRUE(pump->Notifier(QSocketNotifier::Write));
  EXPECT_TRUE(pump->Notifier(QSocketNotifier::Write)->isEnabled());
  EXPECT_FALSE(pump->Timer()->isActive());

  WakeupCounter count;
  w.Run(200, false);
  EXPECT_TRUE(w.ctx->serial.HasPending());
  EXPECT_EQ(count.Sockets(), 0);  // not writable: no wakeup
  EXPECT_EQ(count.TimersBesides(nullptr), 0);

  EXPECT_TRUE(SpinUntil([&] {
    w.Drain();
    return !w.ctx->serial.HasPending();
  }));
  EXPECT_GT(count.Sockets(), 0);
  EXPECT_FALSE(pump->Notifier(QSocketNotifier::Write)->isEnabled());
  count.Clear();
  w.Run(200, true);
  EXPECT_EQ(count.Sockets(), 0);
}

TEST(NoPolling, PreviewRepaintsOnlyForNewTextOrColours) {
  PtyWindow w(1000, 16, 2);
  ASSERT_TRUE(w.window->Load());
  w.window->RefreshTimer()->stop();
  w.window->show();
  auto* preview = w.window->findChild<LcdPreview*>(QStringLiteral("LCDText"));
  w.Apply("fixe");
  const auto tick = [&] {
    QMetaObject::invokeMethod(w.window->RefreshTimer(), "timeout");
    w.Run(30, true);
  };
  tick();
  EXPECT_EQ(preview->text().left(4), QStringLiteral("fixe"));

  WakeupCounter count;
  for (int i = 0; i < 5; ++i) tick();
  w.window->UpdateIndicators(Indicator::StatusBar);  // same colours
  w.Run(30, true);
  EXPECT_EQ(count.paints[preview], 0);

  // A line that scrolls changes the text on every tick.
  w.Apply("un texte plus long que la ligne");
  count.Clear();
  for (int i = 0; i < 3; ++i) tick();
  EXPECT_GE(count.paints[preview], 3);
}

// The retry timer runs while the device is lost, and only then.
TEST(NoPolling, RetryTimerRunsOnlyWhileTheDeviceIsLost) {
  PtyWindow w(1000);
  ASSERT_TRUE(w.window->Load());
  w.window->RefreshTimer()->stop();
  w.Apply("perdu");
  WaitPump* pump = w.window->Pump();
  w.ctx->engine.RefreshTick();
  EXPECT_FALSE(pump->Timer()->isActive());

  w.pty.CloseMaster();  // the display goes away
  w.ctx->engine.RefreshTick();
  ASSERT_EQ(w.ctx->serial.State(), SerialChannel::Link::kLost);
  EXPECT_TRUE(pump->Timer()->isActive());
  EXPECT_TRUE(!pump->Notifier(QSocketNotifier::Write) ||
              !pump->Notifier(QSocketNotifier::Write)->isEnabled());

  // A display behind a new link, and the second gone by: the timer's next firing finds it.
  Pty back;
  ASSERT_TRUE(back.Ok());
  fs::remove(w.dir / "com1");
  fs::create_symlink(back.Slave(), w.dir / "com1");
  w.clock.now += SerialChannel::kRetryIntervalNs;
  EXPECT_TRUE(SpinUntil([&] { return w.ctx->serial.IsOpen(); }, 3000));
  EXPECT_FALSE(pump->Timer()->isActive());
  w.ctx->engine.RefreshTick();
  EXPECT_FALSE(back.Read(4, 1000).empty());
}

// Run in a child of this test program, in a network namespace of its own: the desktop
// platform takes the kernel's address announcements in the event loop, so a refresh asks
// nothing of the network until one comes, and then shows the new address.
TEST(NoPollingNetnsChild, AddressChangesReachTheWindowThroughTheEventLoop) {
  if (!std::getenv("PIXELUNE_NETNS_CHILD")) GTEST_SKIP() << "run by its parent test";
  ASSERT_EQ(::unshare(CLONE_NEWNET), 0) << std::strerror(errno);
  ASSERT_EQ(std::system("ip link add px0 type veth peer name px1 && ip link set px0 up && "
                        "ip link set px1 up"),
            0);
  App();
  DesktopPlatform platform;
  NetworkAdapters& adapters = platform.Get().adapters;
  auto& kernel = static_cast<LinuxNetworkAdapters&>(adapters);
  EXPECT_EQ(adapters.FirstIpv4PerAdapter(), std::vector<std::string>{});
  QCoreApplication::processEvents();
  EXPECT_EQ(adapters.FirstIpv4PerAdapter(), std::vector<std::string>{});
  EXPECT_EQ(kernel.ListReads(), 1);

  ASSERT_EQ(std::system("ip addr add 10.9.8.7/24 dev px0"), 0);
  QElapsedTimer waited;
  waited.start();
  std::optional<std::vector<std::string>> seen;
  while (waited.elapsed() < 2000 && seen != std::vector<std::string>{"10.9.8.7"}) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    seen = adapters.FirstIpv4PerAdapter();
  }
  EXPECT_EQ(seen, std::vector<std::string>{"10.9.8.7"});
  const int reads = kernel.ListReads();
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::processEvents();
    adapters.FirstIpv4PerAdapter();
  }
  EXPECT_EQ(kernel.ListReads(), reads);
}

TEST(NoPolling, AddressChangesReachTheWindowThroughTheEventLoop) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for a network namespace of its own";
  testing::TempDir tmp;
  std::vector<std::string> env = {"PIXELUNE_NETNS_CHILD=1"};
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  PeerProgram child("/proc/self/exe", {"--gtest_filter=NoPollingNetnsChild.*"},
                    tmp.path / "child.out", tmp.path / "child.err", &env);
  ASSERT_EQ(child.Wait(20000), 0) << child.Out() << child.Err();
  EXPECT_NE(child.Out().find("[  PASSED  ] 1 test"), std::string::npos) << child.Out();
}

}  // namespace
}  // namespace pixelune
