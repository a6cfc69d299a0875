// The window as an LCDproc server: its check box and port, the clients' count in the status
// bar, and a client's screen in the preview, over real sockets.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>

#include "gui_rig.h"
#include "helpers/free_port.h"
#include "lcd_preview.h"
#include "linux_tcp_listener.h"

namespace pixelune {
namespace {

using namespace testing;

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
      "hello\nscreen_add s\nscreen_set s -priority foreground\nwidget_add s a string\n"
      "widget_set s a 3 2 Bonjour\n";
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
  ASSERT_EQ(other.Listen("127.0.0.1", static_cast<std::uint16_t>(taken)), "");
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

}  // namespace
}  // namespace pixelune
