// pixelune-headless as a separate process: a copy of the binary in a folder of its own
// (the portable layout), a pseudo-terminal made by the virtual LCD as its com1.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/vlcd_process.h"

namespace pixelune {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// The program copied beside its files (the portable layout), with a configuration folder
// of its own should the rule ever pick one; output in files.
std::string CopiedBeside(const fs::path& dir) {
  const fs::path exe = dir / "pixelune-headless";
  if (!fs::exists(exe)) fs::copy_file(PIXELUNE_HEADLESS, exe);
  return exe.string();
}

struct HeadlessEnv {
  std::vector<std::string> env;
};

class Headless : private HeadlessEnv, public PeerProgram {
 public:
  Headless(const fs::path& dir, std::vector<std::string> args)
      : HeadlessEnv{{"XDG_CONFIG_HOME=" + (dir / "conf").string()}},
        PeerProgram(CopiedBeside(dir), std::move(args), dir / "headless.out",
                     dir / "headless.err", &env) {}
};

void Write(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Profile(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

const std::string kParam16x2 =
    "[parametres]\r\nTypeLCD=1\r\nCOM=1\r\nC=16\r\nL=2\r\ncontrast=10\r\nbacklight=10\r\n"
    "refresh=10\r\nscrolling=40\r\nrep_winamp=\r\nrep_seti=\r\n \r\n#\r\n \r\n";

// The screens the virtual LCD printed, each as its display lines joined by "\n".
std::vector<std::string> Screens(const std::string& out) {
  std::vector<std::string> screens;
  std::size_t from = 0;
  for (std::size_t end; (end = out.find("\n\n", from)) != std::string::npos; from = end + 2) {
    std::string block = out.substr(from, end - from);
    block = block.substr(0, block.rfind('\n'));  // without the status line
    screens.push_back(block);
  }
  return screens;
}

bool Showed(const Vlcd& vlcd, const std::string& screen) {
  for (const auto& s : Screens(vlcd.Out()))
    if (s == screen) return true;
  return false;
}

std::string LastScreen(const Vlcd& vlcd) {
  const auto screens = Screens(vlcd.Out());
  return screens.empty() ? "" : screens.back();
}

TEST(Headless, DrivesTheDisplayReloadsOnHupAndClearsOnTerm) {
  VlcdTempDir tmp;
  const fs::path com1 = tmp.path / "com1";
  Vlcd vlcd(tmp.path,
            {"--type", "zarvik", "--cols", "16", "--lines", "2", "--link", com1.string()});
  ASSERT_TRUE(WaitFor([&] { return fs::is_symlink(com1); })) << vlcd.Err();
  Write(tmp.path / "param.ini", kParam16x2);
  Write(tmp.path / "lines.txt",
        Profile({"ABCDEFGHIJKLMNOPQRS", "2", "Fixe", "0", "", "1", "", "1"}));

  Headless run(tmp.path, {});
  // The marquee runs: the display goes through several of its windows. The virtual LCD may
  // draw two ticks as one, so which ones is not fixed.
  const std::string text = "ABCDEFGHIJKLMNOPQRS", doubled = text + "     " + text;
  auto windowsShown = [&] {
    int shown = 0;
    for (int pos = 0; pos < 16 + 12; ++pos)
      shown +=
          Showed(vlcd, doubled.substr(static_cast<std::size_t>(pos), 16) + "\nFixe            ");
    return shown;
  };
  EXPECT_TRUE(WaitFor([&] { return windowsShown() >= 3; })) << vlcd.Out() << run.Err();

  // SIGHUP takes the new profile.
  Write(tmp.path / "lines.txt", Profile({"Nouveau", "0", "profil", "0", "", "1", "", "1"}));
  run.Signal(SIGHUP);
  EXPECT_TRUE(WaitFor([&] { return LastScreen(vlcd) == "Nouveau         \nprofil          "; }))
      << vlcd.Out() << run.Err();

  // A profile that has become bad keeps the lines on the display, and says why.
  Write(tmp.path / "lines.txt", Profile({"Trois", "0", "lignes"}));
  run.Signal(SIGHUP);
  EXPECT_TRUE(WaitFor([&] {
    return run.Err().find("Les lignes en cours sont gard") != std::string::npos;
  })) << run.Err();
  EXPECT_NE(run.Err().find("lines.txt est incomplet"), std::string::npos) << run.Err();
  // A bad settings file likewise keeps the running settings.
  Write(tmp.path / "param.ini", "[parametres]\r\nTypeLCD=x\r\n");
  run.Signal(SIGHUP);
  EXPECT_TRUE(WaitFor([&] {
    return run.Err().find("Les param\xC3\xA8tres en cours sont gard") != std::string::npos;
  })) << run.Err();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // several ticks
  EXPECT_EQ(LastScreen(vlcd), "Nouveau         \nprofil          ");
  EXPECT_EQ(Screens(vlcd.Out()).back().find("Trois"), std::string::npos);

  // SIGTERM leaves the display cleared and ends the run cleanly.
  run.Signal(SIGTERM);
  EXPECT_EQ(run.Wait(), 0) << run.Err();
  EXPECT_TRUE(WaitFor([&] {
    return LastScreen(vlcd) == std::string(16, ' ') + "\n" + std::string(16, ' ');
  })) << vlcd.Out();
  vlcd.Signal(SIGTERM);
  EXPECT_EQ(vlcd.Wait(), 0);
}

struct FailCase {
  const char* what;
  std::optional<std::string> param;
  std::optional<std::string> profile;
  std::vector<std::string> expected;  // pieces of the message
};

TEST(Headless, FailsWithItsMessageAndStatusTwo) {
  const std::string good = Profile({"a", "1", "b", "1", "", "1", "", "1"});
  const FailCase cases[] = {
      {"no param.ini",
       std::nullopt,
       good,
       {"param.ini est introuvable", "lancez une fois pixelune", "examples/param.ini"}},
      {"bad param.ini",
       "[parametres]\r\nTypeLCD=9\r\n",
       good,
       {"Le fichier de param\xC3\xA8tres comporte une erreur.", "param.ini)"}},
      {"no profile", kParam16x2, std::nullopt, {"Impossible de lire le profil", "lines.txt"}},
      {"short profile", kParam16x2, "a\r\n1\r\n", {"lines.txt est incomplet"}},
  };
  for (const FailCase& c : cases) {
    VlcdTempDir tmp;
    if (c.param) Write(tmp.path / "param.ini", *c.param);
    if (c.profile) Write(tmp.path / "lines.txt", *c.profile);
    Headless run(tmp.path, {});
    EXPECT_EQ(run.Wait(), 2) << c.what;
    const std::string err = run.Err();
    for (const auto& piece : c.expected)
      EXPECT_NE(err.find(piece), std::string::npos) << c.what << "\n" << err;
    // The folder is named so the user knows where to put the file.
    if (!c.param) {
      EXPECT_NE(err.find(tmp.str()), std::string::npos) << err;
    }
    EXPECT_EQ(run.Out(), "") << c.what;
  }
}

TEST(Headless, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* out;
    const char* err;
  };
  const Case cases[] = {
      {{"--version"}, 0, "pixelune-headless " PIXELUNE_VERSION "\n", ""},
      {{"--help"}, 0, "usage: pixelune-headless [--profile FICHIER]", ""},
      {{"--profile"}, 1, "", "--profile needs a file"},
      {{"--profile", "a", "--profile", "b"}, 1, "", "--profile given twice"},
      {{"--verbose"}, 1, "", "unknown argument --verbose"},
  };
  for (const Case& c : cases) {
    VlcdTempDir tmp;
    Headless run(tmp.path, c.args);
    EXPECT_EQ(run.Wait(), c.status) << c.args[0];
    EXPECT_NE(run.Out().find(c.out), std::string::npos) << c.args[0] << run.Out();
    EXPECT_NE(run.Err().find(c.err), std::string::npos) << c.args[0] << run.Err();
    if (c.status == 1) {
      EXPECT_NE(run.Err().find("usage:"), std::string::npos);
    }
  }
}

// The profile named on the command line is used in place of lines.txt.
TEST(Headless, ProfileFromTheCommandLine) {
  VlcdTempDir tmp;
  const fs::path com1 = tmp.path / "com1";
  Vlcd vlcd(tmp.path,
            {"--type", "zarvik", "--cols", "16", "--lines", "2", "--link", com1.string()});
  ASSERT_TRUE(WaitFor([&] { return fs::is_symlink(com1); })) << vlcd.Err();
  Write(tmp.path / "param.ini", kParam16x2);
  Write(tmp.path / "other.txt", Profile({"Autre", "1", "\xE9t\xE9", "1", "", "1", "", "1"}));
  Headless run(tmp.path, {"--profile", (tmp.path / "other.txt").string()});
  EXPECT_TRUE(WaitFor([&] {
    return Showed(vlcd, "Autre           \n\xC3\xA9t\xC3\xA9             ");
  })) << vlcd.Out()
      << run.Err();
  run.Signal(SIGINT);
  EXPECT_EQ(run.Wait(), 0) << run.Err();
}

}  // namespace
}  // namespace pixelune
