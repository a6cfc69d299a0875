// pixelune-headless with a page file: its pages take turns on the virtual LCD, a page whose
// profile is gone is left out with one message, and SIGHUP rereads the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless_process.h"
#include "platform/vlcd_process.h"

namespace pixelune {
namespace {

using namespace testkit;
namespace fs = std::filesystem;

// Whether the virtual LCD showed these screens in this order (others may come between).
bool ShowedInOrder(const Vlcd& vlcd, const std::vector<std::string>& wanted) {
  std::size_t next = 0;
  for (const std::string& s : Screens(vlcd.Out()))
    if (next < wanted.size() && s == wanted[next]) ++next;
  return next == wanted.size();
}

TEST(HeadlessPages, PagesTakeTurnsWithoutALinesFileAndAHangupRereadsThem) {
  TempDir tmp;
  const fs::path com1 = tmp.path / "com1";
  Vlcd vlcd(tmp.path,
            {"--type", "zarvik", "--cols", "16", "--lines", "2", "--link", com1.string()});
  ASSERT_TRUE(WaitFor([&] { return fs::is_symlink(com1); })) << vlcd.Err();
  Write(tmp.path / "param.ini", kParam16x2);
  Write(tmp.path / "deux.ini", Profile({"Page deux", "0", "de deux", "0", "", "1", "", "1"}));
  Write(tmp.path / "pages.ini",
        "[page]\r\nnom=Un\r\nligne1=Page un\r\nmode1=0\r\nduree=1\r\n"
        "[page]\r\nnom=Perdue\r\nprofil=absent.ini\r\n"
        "[page]\r\nnom=Deux\r\nprofil=deux.ini\r\nduree=1\r\n");

  Headless run(tmp.path, {});
  const std::string un = "Page un         \n                ";
  const std::string deux = "Page deux       \nde deux         ";
  EXPECT_TRUE(WaitFor(
      [&] {
        return ShowedInOrder(vlcd, {un, deux, un, deux});
      },
      15000))
      << vlcd.Out() << run.Err();
  EXPECT_EQ(LinesWith(run.Err(), "absent.ini"), 1) << run.Err();

  Write(tmp.path / "pages.ini", "[page]\r\nligne1=Relue\r\nligne2=seule\r\n");
  run.Signal(SIGHUP);
  EXPECT_TRUE(WaitFor([&] { return LastScreen(vlcd) == "Relue           \nseule           "; }))
      << vlcd.Out() << run.Err();

  run.Signal(SIGTERM);
  EXPECT_EQ(run.Wait(), 0) << run.Err();
  vlcd.Signal(SIGTERM);
  EXPECT_EQ(vlcd.Wait(), 0);
}

}  // namespace
}  // namespace pixelune
