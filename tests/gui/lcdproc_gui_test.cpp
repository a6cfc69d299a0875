// The window as an LCDproc server: its check box and port, the clients' count in the status
// bar, and a client's screen in the preview, over real sockets.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QSpinBox>
#include <QTimer>
#include <atomic>
#include <thread>
#include <vector>

#include "gui_rig.h"
#include "helpers/free_port.h"
#include "lcd_preview.h"
#include "linux_tcp_listener.h"

namespace pixelune {
namespace {

using namespace testing;

// Takes only what has already arrived: poll waits zero milliseconds, so the call never blocks. It
// returns an empty string when nothing is pending, and stops as well when the peer has closed or
// recv fails. One reply may be split over several calls, so the caller must join the pieces.
std::string Answers(int fd) {
  std::string out;
  char buf[1024];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return out;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return out;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

TEST(LcdprocGui, TheCheckBoxServesClientsAndTheStatusBarCountsThem) {
  GuiRig r(ParamFields{.type = 1, .com = 1, .c = 20, .l = 2});
  LinuxTcpListener listener;
  r.ctx->services.tcpListener = &listener;
  ASSERT_TRUE(r.Open());
  auto* panel = r.Find<QLabel>("PanelLcdproc");
  auto* box = r.Find<QCheckBox>("lcdproc_serveur");
  auto* port = r.Find<QSpinBox>("lcdproc_port");
  EXPECT_FALSE(box->isChecked());  // off by default
  EXPECT_FALSE(port->isEnabled());
  EXPECT_EQ(port->value(), 13666);
  EXPECT_TRUE(panel->isHidden());

  const int free = FreePort();
  box->setChecked(true);
  port->setValue(free);
  r.Click("Appliquer");
  EXPECT_EQ(r.ctx->settings.lcdproc_serveur, 1);
  EXPECT_EQ(r.ctx->settings.lcdproc_port, free);
  EXPECT_FALSE(panel->isHidden());
  EXPECT_EQ(panel->text(), QStringLiteral("Clients LCDproc : 0"));

  const int fd = ConnectLoopback(free);
  ASSERT_GE(fd, 0);
  const std::string script =
      "hello\nscreen_add s\nscreen_set s -priority foreground -heartbeat off\n"
      "widget_add s a string\nwidget_set s a 3 2 Bonjour\n";
  ASSERT_EQ(::send(fd, script.data(), script.size(), 0), static_cast<ssize_t>(script.size()));
  std::string answers;
  ASSERT_TRUE(SpinUntil([&] {
    answers += Answers(fd);
    return answers.find("listen s\n") != std::string::npos;
  })) << answers;
  EXPECT_EQ(answers.rfind("connect LCDproc 0.5.9 protocol 0.3 lcd wid 20 hgt 2 ", 0), 0u);
  EXPECT_EQ(panel->text(), QStringLiteral("Clients LCDproc : 1"));
  // No line of ours applied yet: the client's screen has the display and the preview.
  r.Tick();
  EXPECT_EQ(r.Find<LcdPreview>("LCDText")->text(),
            QString(20, QLatin1Char(' ')) + "\n  Bonjour" + QString(11, QLatin1Char(' ')));

  ::close(fd);
  EXPECT_TRUE(SpinUntil([&] { return panel->text() == QStringLiteral("Clients LCDproc : 0"); }));

  // Off again: nothing listens and the panel goes.
  box->setChecked(false);
  r.Click("Appliquer");
  EXPECT_TRUE(panel->isHidden());
  const int refused = ConnectLoopback(free);
  EXPECT_LT(refused, 0);
  if (refused >= 0) ::close(refused);
}

TEST(LcdprocGui, EveryInterfaceIsSaidBesideThePortOnlyWhenAskedFor) {
  const struct Case {
    const char* address;
    bool said;
  } cases[] = {{"", false}, {"127.0.0.1", false}, {"0.0.0.0", true}, {"::", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    LinuxTcpListener listener;  // outlives the window that listens on it
    GuiRig r(
        ParamFields{.keyed = "lcdproc_serveur=1\r\nlcdproc_port=" + std::to_string(FreePort()) +
                             "\r\nlcdproc_adresse=" + c.address + "\r\n"});
    r.ctx->services.tcpListener = &listener;
    ASSERT_TRUE(r.Open());
    auto* note = r.Find<QLabel>("LcdprocExposed");
    EXPECT_EQ(!note->isHidden(), c.said);
    // The server off, nothing is open.
    r.Find<QCheckBox>("lcdproc_serveur")->setChecked(false);
    EXPECT_TRUE(note->isHidden());
  }
}

TEST(LcdprocGui, APortTakenIsToldAndTheRunGoesOn) {
  LinuxTcpListener other;
  const int taken = FreePort();
  ASSERT_TRUE(other.Listen("127.0.0.1", static_cast<std::uint16_t>(taken)).Ok());
  GuiRig r(
      ParamFields{.keyed = "lcdproc_serveur=1\r\nlcdproc_port=" + std::to_string(taken) + "\r\n"});
  LinuxTcpListener listener;
  r.ctx->services.tcpListener = &listener;
  ASSERT_TRUE(r.Open());
  ASSERT_FALSE(r.prompts.messages.empty());
  EXPECT_EQ(r.prompts.messages.back().text,
            "Impossible d'accepter les clients LCDproc sur 127.0.0.1:" + std::to_string(taken) +
                " : d\xE9j\xE0 utilis\xE9 par un autre programme.");
  EXPECT_TRUE(r.Find<QLabel>("PanelLcdproc")->isHidden());
}

// 24 clients sending commands as fast as the sockets take them, and reading their answers:
// the window's own timers keep their time, as a click would be answered.
TEST(LcdprocGui, AFloodOfClientsNeverStallsTheWindow) {
  const int free = FreePort();
  LinuxTcpListener listener;  // outlives the window, whose server still listens at the end
  GuiRig r(
      ParamFields{.c = 20,
                  .l = 4,
                  .keyed = "lcdproc_serveur=1\r\nlcdproc_port=" + std::to_string(free) + "\r\n"});
  r.ctx->services.tcpListener = &listener;
  ASSERT_TRUE(r.Open());

  constexpr int kClients = 24;
  std::vector<int> fds;
  for (int i = 0; i < kClients; ++i) {
    const int fd = ConnectLoopback(free);
    ASSERT_GE(fd, 0);
    fds.push_back(fd);
  }
  // One thread feeds them all, so the flood does not also take the window's CPU.
  std::atomic<bool> stop{false};
  std::atomic<long> answered{0};
  std::thread flood([&] {
    std::string burst =
        "hello\nscreen_add s\nscreen_set s -priority foreground\nwidget_add s a string\n";
    const std::size_t setUp = burst.size();
    for (int i = 0; i < 200; ++i)
      burst += "widget_set s a 1 " + std::to_string(i % 4 + 1) + " \"ligne " + std::to_string(i) +
               "\"\nnoop\n";
    std::vector<std::size_t> at(kClients, 0);
    std::vector<pollfd> polls(kClients);
    char buf[65536];
    while (!stop) {
      for (int i = 0; i < kClients; ++i)
        polls[static_cast<std::size_t>(i)] = {fds[i], POLLIN | POLLOUT, 0};
      if (::poll(polls.data(), polls.size(), 50) <= 0) continue;
      for (std::size_t i = 0; i < polls.size(); ++i) {
        if (polls[i].revents & POLLIN) {
          const ssize_t n = ::recv(polls[i].fd, buf, sizeof buf, MSG_DONTWAIT);
          for (ssize_t k = 0; k < n; ++k) answered += buf[k] == '\n';
        }
        if (polls[i].revents & POLLOUT) {
          // After the first burst, the same commands again without the set-up.
          const std::size_t from = at[i];
          const ssize_t n = ::send(polls[i].fd, burst.data() + from, burst.size() - from,
                                   MSG_DONTWAIT | MSG_NOSIGNAL);
          if (n <= 0) continue;
          at[i] = from + static_cast<std::size_t>(n);
          if (at[i] == burst.size()) at[i] = setUp;
        }
      }
    }
  });

  // A timer every 10 ms, as the window's own timers and input are served: how late it comes.
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  QElapsedTimer clock;
  qint64 last = -1, worst = 0;
  int fired = 0;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    if (last >= 0) worst = std::max(worst, now - last - 10);
    last = now;
    ++fired;
  });
  clock.start();
  probe.start(10);
  SpinUntil([] { return false; }, 3000);
  probe.stop();
  stop = true;
  flood.join();
  for (int fd : fds) ::close(fd);

  EXPECT_GT(answered.load(), 10'000) << "the flood was served";
  EXPECT_GT(fired, 10);  // the probe ran
  // (Under AddressSanitizer every byte costs several times its work: only the flood's own
  // soundness is looked at there.)
#ifndef __SANITIZE_ADDRESS__
  EXPECT_LE(worst, 100) << "ms late at most, " << answered << " answers";
#else
  (void)worst;
#endif
}

}  // namespace
}  // namespace pixelune
