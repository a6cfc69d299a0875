// The window on the LCDd type, against the real LCDd: what the preview shows is what LCDd's
// display shows.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "common/cp1252.h"
#include "gui_rig.h"
#include "helpers/temp_dir.h"
#include "lcd_preview.h"
#include "linux_file_system.h"
#include "linux_serial_port.h"
#include "linux_tcp_socket.h"
#include "platform/lcdd_peer.h"

namespace pixelune {
namespace {

using namespace testing;

// Splits the preview text into rows of exactly width bytes, padding short ones and cutting long
// ones. Converting to CP1252 first makes an accented letter one byte, hence one cell. With width
// 3, "ab\ncd" gives "ab " and "cd ", and an empty text gives one blank row.
std::vector<std::string> PreviewRows(const LcdPreview* lcd, int width) {
  std::vector<std::string> rows;
  const std::string text = Utf8ToCp1252(lcd->text().toStdString());
  std::size_t from = 0;
  for (;;) {
    const std::size_t end = text.find('\n', from);
    // Without a further newline, end is npos, which makes substr take all that remains.
    std::string row = text.substr(from, end == std::string::npos ? end : end - from);
    row.resize(static_cast<std::size_t>(width), ' ');
    rows.push_back(row);
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return rows;
}

TEST(LcddEndToEnd, ThePreviewAndLcddAgree) {
  // Needs the real daemon, so it is skipped rather than failed where LCDd is not installed.
  if (!LcddInstalled()) GTEST_SKIP() << "LCDd (paquet lcdproc) absent";
  App();
  TempDir tmp;
  LcddPeer peer(tmp.path, 20, 4);
  ASSERT_TRUE(peer.Started()) << peer.Err();
  const std::string dir = tmp.Folder();
  {
    LinuxFileSystem writer(dir);
    // The peer's port is known only at run time, so it is written into the file as an extra key.
    ASSERT_EQ(
        writer.WriteFile(dir + "param.ini",
                         ParamIni({.type = kLcdd,
                                   .c = 20,
                                   .l = 4,
                                   .scrolling = 10,
                                   .keyed = "lcdd_port=" + std::to_string(peer.Port()) + "\r\n"})),
        "");
  }
  LinuxFileSystem fs(dir);
  LinuxSerialPort port;
  LinuxTcpSocket tcp;
  FakeRest rest;
  Services services = rest.With(fs, port);
  // Set before the context is built, so that the LCDd driver talks over a real socket.
  services.tcp = &tcp;
  AppContext ctx(services);
  Startup startup(ctx);
  ASSERT_TRUE(startup.Begin());
  MainWindow* w = startup.Main();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("Panel1"))->text(), QStringLiteral("Type : LCDd"));

  // Accents, quotes and a backslash test the encoding and the quoting of text on its way to LCDd.
  const char* texts[] = {"Pixelune", "\xC3\xA9t\xC3\xA9 \"cit\xC3\xA9\"", "a\\b", "fin"};
  for (int i = 0; i < 4; ++i)
    w->findChild<QLineEdit*>(QStringLiteral("Text5_%1").arg(i))
        ->setText(QString::fromUtf8(texts[i]));
  w->findChild<QAbstractButton*>(QStringLiteral("Command1"))->click();
  auto* lcd = w->findChild<LcdPreview*>(QStringLiteral("LCDText"));
  auto padded = [](std::string row) {
    row.resize(20, ' ');
    return row;
  };
  // Expected rows are CP1252 bytes padded to 20, the form in which the frame is compared.
  const std::vector<std::string> expected = {padded("Pixelune"), padded("\xE9t\xE9 \"cit\xE9\""),
                                             padded("a\\b"), padded("fin")};
  // Bars around each row make trailing blanks visible in the failure message.
  auto shown = [&] {
    std::string out;
    for (const std::string& row : peer.LastFrame()) out += "|" + row + "|\n";
    return out;
  };
  EXPECT_TRUE(SpinUntil([&] { return peer.LastFrame() == expected; }, 5000)) << shown();
  EXPECT_EQ(PreviewRows(lcd, 20), peer.LastFrame());
  EXPECT_TRUE(rest.prompts.messages.empty());
  // LCDd answers "huh?" to a command it cannot accept, so finding none means that no such reply
  // was logged.
  EXPECT_EQ(peer.Err().find("huh?"), std::string::npos);
  EXPECT_EQ(ctx.drivers.lcdd.Refused(), 0u);
}

}  // namespace
}  // namespace pixelune
