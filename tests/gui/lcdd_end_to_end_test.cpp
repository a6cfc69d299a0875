// The window on the LCDd type, against the real LCDd: what the preview shows is what LCDd's
// display shows.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>

#include "common/cp1252.h"
#include "gui_rig.h"
#include "helpers/temp_dir.h"
#include "lcd_preview.h"
#include "linux_file_system.h"
#include "linux_serial_port.h"
#include "linux_tcp_socket.h"
#include "output/lcdd_display.h"
#include "platform/lcdd_peer.h"

namespace pixelune {
namespace {

using namespace testing;

// The preview's text as rows that compare with LCDd's frame by plain equality. Windows-1252 makes
// one byte one cell, so the padding counts right for accented letters. With a width of 4, "ab\ncd"
// gives "ab  " and "cd  "; an empty text gives one blank row, and a longer row is cut.
std::vector<std::string> PreviewRows(const LcdPreview* lcd, int width) {
  std::vector<std::string> rows;
  const std::string text = Utf8ToCp1252(lcd->text().toStdString());
  std::size_t from = 0;
  for (;;) {
    const std::size_t end = text.find('\n', from);
    std::string row = text.substr(from, end == std::string::npos ? end : end - from);
    row.resize(static_cast<std::size_t>(width), ' ');
    rows.push_back(row);
    // Tested after the row is stored, so the last row, which no line feed ends, is kept.
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return rows;
}

// The window started on the LCDd type against a real LCDd of 20 x 4.
struct LcddWindow {
  // w stays null when LCDd did not start, param.ini could not be written or Begin() refused, so
  // the tests assert on it before using it. The file is written before Begin(), which starts the
  // window from it.
  LcddWindow() : peer(tmp.path, 20, 4) {
    App();
    if (!peer.Started()) return;
    LinuxFileSystem writer(dir);
    if (!writer
             .WriteFile(dir + "param.ini",
                        ParamIni({.type = kLcdd,
                                  .c = 20,
                                  .l = 4,
                                  .scrolling = 10,
                                  .keyed = "lcdd_port=" + std::to_string(peer.Port()) + "\r\n"}))
             .Ok())
      return;
    if (startup.Begin()) w = startup.Main();
  }
  // Applies these lines (UTF-8) and waits for LCDd to show the rows (Windows-1252).
  bool Shows(const std::vector<const char*>& texts, const std::vector<std::string>& rows) {
    // Boxes beyond the list keep the text they had, so a test passes four texts to set the whole
    // screen.
    for (std::size_t i = 0; i < texts.size(); ++i)
      w->findChild<QLineEdit*>(QStringLiteral("Text5_%1").arg(i))
          ->setText(QString::fromUtf8(texts[i]));
    w->findChild<QAbstractButton*>(QStringLiteral("Command1"))->click();
    // LCDd runs in its own process, so its frame is polled while the event loop turns, for 5
    // seconds at most.
    return SpinUntil([&] { return peer.LastFrame() == rows; }, 5000);
  }
  // The bars make trailing blanks visible in a failure message.
  std::string LcddShows() const {
    std::string out;
    for (const std::string& row : peer.LastFrame()) out += "|" + row + "|\n";
    return out;
  }

  // The order matters: members are built from top to bottom and destroyed in reverse. The peer
  // needs the folder, the services point at fs, port and tcp, and startup goes before all that its
  // window uses.
  TempDir tmp;
  const std::string dir = tmp.Folder();
  LcddPeer peer;
  LinuxFileSystem fs{dir};
  LinuxSerialPort port;
  LinuxTcpSocket tcp;
  FakeRest rest;
  // Called on the spot, so that the socket is in the services before ctx is built from them.
  Services services = [this] {
    Services s = rest.With(fs, port);
    s.tcp = &tcp;
    return s;
  }();
  AppContext ctx{services};
  Startup startup{ctx};
  MainWindow* w = nullptr;
};

// Counts bytes, so the row must already be Windows-1252: "\xE9t\xE9" is three cells and gets 17
// blanks.
std::string Padded(std::string row) {
  row.resize(20, ' ');
  return row;
}

TEST(LcddEndToEnd, ThePreviewAndLcddAgree) {
  if (!LcddInstalled()) GTEST_SKIP() << "LCDd (paquet lcdproc) absent";
  LcddWindow r;
  ASSERT_TRUE(r.w) << r.peer.Err();
  EXPECT_EQ(r.w->findChild<QLabel*>(QStringLiteral("Panel1"))->text(),
            QStringLiteral("Type : LCDd"));
  // Quotes and a backslash have a meaning of their own in LCDd's commands; they must arrive as
  // plain characters.
  const std::vector<std::string> expected = {Padded("Pixelune"), Padded("\xE9t\xE9 \"cit\xE9\""),
                                             Padded("a\\b"), Padded("fin")};
  EXPECT_TRUE(r.Shows({"Pixelune", "\xC3\xA9t\xC3\xA9 \"cit\xC3\xA9\"", "a\\b", "fin"}, expected))
      << r.LcddShows();
  EXPECT_EQ(PreviewRows(r.w->findChild<LcdPreview*>(QStringLiteral("LCDText")), 20),
            r.peer.LastFrame());
  EXPECT_TRUE(r.rest.prompts.messages.empty());
  EXPECT_EQ(r.peer.Err().find("huh?"), std::string::npos);
  EXPECT_EQ(dynamic_cast<LcddDisplay&>(*r.ctx.drivers.Of(kLcdd)).Refused(), 0u);
}

TEST(LcddEndToEnd, TheLcdTabOffersPlainAsciiAndThePreviewShowsWhatLcddGot) {
  if (!LcddInstalled()) GTEST_SKIP() << "LCDd (paquet lcdproc) absent";
  LcddWindow r;
  ASSERT_TRUE(r.w) << r.peer.Err();
  auto* charset = r.w->findChild<QComboBox*>(QStringLiteral("jeu_caracteres"));
  ASSERT_TRUE(charset);
  EXPECT_TRUE(charset->isVisibleTo(r.w->findChild<QWidget*>(QStringLiteral("Ze_LCD"))));
  ASSERT_EQ(charset->count(), 2);
  EXPECT_EQ(charset->itemText(0), QStringLiteral("Tel quel (page de code Windows)"));
  EXPECT_EQ(charset->itemText(1), QStringLiteral("ASCII seul (é devient e, ° devient o)"));
  EXPECT_EQ(charset->currentIndex(), 0);
  // The HD44780's ROMs come back with its type, and go again with LCDd's.
  r.w->findChild<QAbstractButton*>(QStringLiteral("Type_A_2"))->click();
  EXPECT_EQ(charset->count(), 3);
  r.w->findChild<QAbstractButton*>(QStringLiteral("Type_A_4"))->click();
  ASSERT_EQ(charset->count(), 2);

  charset->setCurrentIndex(1);
  r.w->findChild<QAbstractButton*>(QStringLiteral("Appliquer"))->click();
  EXPECT_EQ(r.ctx.settings.jeu_caracteres, 1);
  // One character gives one cell, which keeps the columns in place: "°" becomes "o", "Œ" a single
  // "O", "€" an "E", and the curly quotes straight ones.
  EXPECT_TRUE(r.Shows({"Mémoire à 45 °C", "Œuvre “€”", "", ""},
                      {Padded("Memoire a 45 oC"), Padded("Ouvre \"E\""), Padded(""), Padded("")}))
      << r.LcddShows();
  EXPECT_EQ(PreviewRows(r.w->findChild<LcdPreview*>(QStringLiteral("LCDText")), 20),
            r.peer.LastFrame());
  EXPECT_EQ(r.peer.Err().find("huh?"), std::string::npos);
}

// LCDd goes away while the window shows lines with a clock, and comes back while its error box
// is still open: the box is answered only at the end. The fake clock follows the real one while
// the loop runs, so the seconds shown, LCDd's deadlines and its next tries pass as they would.
TEST(LcddEndToEnd, LcddComesBackWhileItsErrorBoxIsStillOpen) {
  if (!LcddInstalled()) GTEST_SKIP() << "LCDd (paquet lcdproc) absent";
  LcddWindow r;
  ASSERT_TRUE(r.w) << r.peer.Err();
  FakePrompts& prompts = r.rest.prompts;
  prompts.queueTold = true;
  FakeClock& clock = r.rest.clock;
  const std::int64_t start = clock.now;
  QElapsedTimer real;
  real.start();
  // Starts at 13:05:09, the fake clock's own time; after 51 real seconds s is 60 and the time
  // 13:06:00.
  auto step = [&] {
    clock.now = start + real.nsecsElapsed();
    const int s = 9 + static_cast<int>((clock.now - start) / 1'000'000'000);
    clock.local = {2026, 12, 15, 13, 5 + s / 60, s % 60};
  };
  auto shown = [&](int second) {
    char row[32];
    std::snprintf(row, sizeof row, "13:%02d:%02d", 5 + second / 60, second % 60);
    return Padded(row);
  };
  auto* preview = r.w->findChild<LcdPreview*>(QStringLiteral("LCDText"));
  // step() has not run yet, so the clock still stands at second 9.
  ASSERT_TRUE(r.Shows({"%%time", "encore l\xC3\xA0", "", ""},
                      {shown(9), Padded("encore l\xE0"), Padded(""), Padded("")}))
      << r.LcddShows();

  bool opened = false, back = false;
  std::string clockBefore, clockAfter;
  // Runs inside the open box. The exchange lets the first box alone do the work; a later one
  // returns at once.
  prompts.whileOpen = [&] {
    if (std::exchange(opened, true)) return;
    clockBefore = PreviewRows(preview, 20)[0];
    r.peer.Start();
    back = SpinUntil(
        [&] {
          step();
          return r.peer.LastFrame() == PreviewRows(preview, 20);
        },
        10000);
    // Two seconds more of the box open: the preview's clock goes on.
    const std::int64_t until = clock.now + 2'000'000'000;
    SpinUntil(
        [&] {
          step();
          return clock.now >= until;
        },
        10000);
    // The fake clock stands still here: the wait only gives the preview time to draw the second
    // already reached.
    SpinUntil([&] { return PreviewRows(preview, 20)[0] != clockBefore; }, 2000);
    clockAfter = PreviewRows(preview, 20)[0];
  };
  // Killed once the hook is in place, or the box could open without it.
  r.peer.Kill();
  // The hook runs nested in this wait, so back and clockAfter are set by the time opened is seen
  // here.
  ASSERT_TRUE(SpinUntil(
      [&] {
        step();
        return opened;
      },
      10000))
      << "no box for the lost LCDd";
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].title, "LCDd");
  // A test of the beginning alone: the reason between the parentheses is left free.
  EXPECT_EQ(prompts.messages[0].text.rfind("Impossible de joindre LCDd (", 0), 0u)
      << prompts.messages[0].text;
  EXPECT_EQ(prompts.messages[0].icon, PromptIcon::Critical);
  EXPECT_TRUE(back) << r.LcddShows();
  EXPECT_NE(clockAfter, clockBefore);
  EXPECT_EQ(r.peer.LastFrame(), PreviewRows(preview, 20)) << r.LcddShows();
}

}  // namespace
}  // namespace pixelune
