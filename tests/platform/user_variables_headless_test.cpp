// pixelune-headless with the user's variables: the file read at start and on SIGHUP, a
// command's value on the virtual LCD, its failure said once on stderr.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/headless_process.h"
#include "platform/vlcd_process.h"

namespace pixelune {
namespace {

using namespace testkit;
namespace fs = std::filesystem;

void WriteVariables(const fs::path& dir, const std::string& bytes) {
  const fs::path path = dir / "variables.ini";
  Write(path, bytes);
  ::chmod(path.c_str(), 0600);
}

TEST(HeadlessUserVariables, ACommandOnTheDisplayFollowedAndReloadedOnHangup) {
  TempDir tmp;
  const fs::path com1 = tmp.path / "com1";
  Vlcd vlcd(tmp.path,
            {"--type", "zarvik", "--cols", "16", "--lines", "2", "--link", com1.string()});
  ASSERT_TRUE(WaitFor([&] { return fs::is_symlink(com1); })) << vlcd.Err();
  Write(tmp.path / "param.ini", kParam16x2);
  Write(tmp.path / "lines.txt", Profile({"T=%%u_t", "0", "%%u_n!", "0", "", "1", "", "1"}));
  Write(tmp.path / "value", "21.46\n");
  WriteVariables(tmp.path, "[t]\r\ntype=commande\r\ncommande=cat " + (tmp.path / "value").string() +
                               "\r\nintervalle=1\r\ndecimales=1\r\nunite=C\r\n"
                               "[n]\r\ntype=fichier\r\nfichier=" +
                               (tmp.path / "value").string() + "\r\n");

  Headless run(tmp.path, {}, {}, {"LC_ALL=C.UTF-8"});  // "." as the decimal separator
  EXPECT_TRUE(
      WaitFor([&] { return LastScreen(vlcd) == "T=21.5C         \n21.46!          "; }, 10000))
      << vlcd.Out() << run.Err();
  // The command runs again at its interval and fails: the mark, and one line for it.
  Write(tmp.path / "value", "oops");
  WriteVariables(tmp.path,
                 "[t]\r\ntype=commande\r\ncommande=cat /nonexistent/x\r\n"
                 "intervalle=1\r\n");
  run.Signal(SIGHUP);
  EXPECT_TRUE(
      WaitFor([&] { return LastScreen(vlcd) == "T=?             \n%%u_n!          "; }, 10000))
      << vlcd.Out() << run.Err();
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // two more failed runs
  EXPECT_EQ(LinesWith(run.Err(), "La variable %%u_t n'a pas de valeur"), 1) << run.Err();
  EXPECT_NE(run.Err().find("/nonexistent/x"), std::string::npos) << run.Err();

  // A file others may change is refused, and what runs goes on.
  ::chmod((tmp.path / "variables.ini").c_str(), 0666);
  run.Signal(SIGHUP);
  EXPECT_TRUE(WaitFor([&] { return run.Err().find("chmod go-w") != std::string::npos; }))
      << run.Err();
  EXPECT_EQ(LastScreen(vlcd), "T=?             \n%%u_n!          ");
  run.Signal(SIGTERM);
  EXPECT_EQ(run.Wait(), 0) << run.Err();
}

}  // namespace
}  // namespace pixelune
