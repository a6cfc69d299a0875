// pixelune-headless as a separate process: a copy of the binary in a folder of its own
// (the portable layout), a pseudo-terminal made by the virtual LCD as its com1.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <fstream>

#include "platform/headless_process.h"
#include "platform/vlcd_process.h"

namespace pixelune {
namespace {

using namespace testkit;
namespace fs = std::filesystem;

// A 16x2 Zarvik virtual LCD that makes `link` its pseudo-terminal.
Vlcd ZarvikOn(const fs::path& link) {
  return Vlcd(link.parent_path(),
              {"--type", "zarvik", "--cols", "16", "--lines", "2", "--link", link.string()});
}

TEST(Headless, DrivesTheDisplayReloadsOnHupAndClearsOnTerm) {
  TempDir tmp;
  const fs::path com1 = tmp.path / "com1";
  Vlcd vlcd = ZarvikOn(com1);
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

  // With the settings still bad, a good profile is taken, and the run says only that.
  Write(tmp.path / "lines.txt", Profile({"Repris", "0", "", "0", "", "1", "", "1"}));
  run.Signal(SIGHUP);
  EXPECT_TRUE(WaitFor([&] { return run.Err().find("Profil relu.") != std::string::npos; }))
      << run.Err();
  EXPECT_EQ(LinesWith(run.Err(), "Configuration relue."), 1) << run.Err();

  // SIGTERM leaves the display cleared and ends the run cleanly.
  run.Signal(SIGTERM);
  EXPECT_EQ(run.Wait(), 0) << run.Err();
  EXPECT_TRUE(WaitFor([&] {
    return LastScreen(vlcd) == std::string(16, ' ') + "\n" + std::string(16, ' ');
  })) << vlcd.Out();
  vlcd.Signal(SIGTERM);
  EXPECT_EQ(vlcd.Wait(), 0);
}

// A storm of SIGHUP costs one reload per refresh at most; the refresh goes on meanwhile.
TEST(Headless, AStormOfHangupsIsCoalescedIntoOneReloadPerTick) {
  TempDir tmp;
  const fs::path com1 = tmp.path / "com1";
  Vlcd vlcd = ZarvikOn(com1);
  ASSERT_TRUE(WaitFor([&] { return fs::is_symlink(com1); })) << vlcd.Err();
  // Ticks of 100 ms.
  std::string param = kParam16x2;
  param.replace(param.find("scrolling=40"), 12, "scrolling=100");
  Write(tmp.path / "param.ini", param);
  Write(tmp.path / "lines.txt", Profile({"Tempete", "0", "%%time", "0", "", "1", "", "1"}));
  Headless run(tmp.path, {});
  ASSERT_TRUE(WaitFor([&] { return LastScreen(vlcd).rfind("Tempete", 0) == 0; }))
      << vlcd.Out() << run.Err();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 1000; ++i) {
    run.Signal(SIGHUP);
    std::this_thread::sleep_for(std::chrono::microseconds(800));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the last one is taken
  const auto elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();
  const std::string err = run.Err();
  std::size_t reloads = 0;
  for (std::size_t at = 0; (at = err.find("Configuration relue.", at)) != std::string::npos; ++at)
    ++reloads;
  EXPECT_GE(reloads, 1u);
  EXPECT_LE(reloads, static_cast<std::size_t>(elapsedMs / 100 + 2)) << elapsedMs << " ms";
  run.Signal(SIGTERM);
  EXPECT_EQ(run.Wait(), 0) << run.Err();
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
    TempDir tmp;
    if (c.param) Write(tmp.path / "param.ini", *c.param);
    if (c.profile) Write(tmp.path / "lines.txt", *c.profile);
    Headless run(tmp.path, {});
    EXPECT_EQ(run.Wait(), 2) << c.what;
    const std::string err = run.Err();
    for (const auto& piece : c.expected)
      EXPECT_NE(err.find(piece), std::string::npos) << c.what << "\n" << err;
    // The folder is named so the user knows where to put the file, and the example to copy
    // is one that exists.
    if (!c.param) {
      EXPECT_NE(err.find(tmp.Folder()), std::string::npos) << err;
      const std::string lead = "copiez l'exemple ";
      const auto from = err.find(lead) + lead.size();
      ASSERT_NE(from, std::string::npos + lead.size()) << err;
      EXPECT_TRUE(fs::is_regular_file(err.substr(from, err.find(" dans ", from) - from))) << err;
    }
    EXPECT_EQ(run.Out(), "") << c.what;
  }
}

// Without a window there is no preview to speak of: the message says what the run does.
TEST(Headless, APortThatCannotBeOpenedIsSaidInItsOwnWords) {
  TempDir tmp;
  fs::create_symlink(tmp.path / "no-such-device", tmp.path / "com1");
  Write(tmp.path / "param.ini", kParam16x2);
  Write(tmp.path / "lines.txt", Profile({"a", "0", "b", "0", "", "1", "", "1"}));
  Headless run(tmp.path, {});
  EXPECT_TRUE(WaitFor([&] {
    return run.Err().find("Impossible d'ouvrir le port COM1") != std::string::npos;
  })) << run.Err();
  EXPECT_NE(run.Err().find(": fichier ou dossier absent. Le programme continue sans l'afficheur ; "
                           "SIGHUP (systemctl reload) réessaie de l'ouvrir."),
            std::string::npos)
      << run.Err();
  EXPECT_EQ(run.Err().find("aper\xC3\xA7u"), std::string::npos) << run.Err();
  run.Signal(SIGTERM);
  EXPECT_EQ(run.Wait(), 0) << run.Err();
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
      {{"--help"}, 0, "Utilisation : pixelune-headless [--profile FICHIER]", ""},
      {{"--profile"}, 1, "", "l'option --profile demande une valeur"},
      {{"--profile="}, 1, "", "l'option --profile demande une valeur"},
      {{"--profile", "a", "--profile", "b"}, 1, "", "l'option --profile est donnée deux fois"},
      {{"--verbose"}, 1, "", "option inconnue : « --verbose »"},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    Headless run(tmp.path, c.args);
    EXPECT_EQ(run.Wait(), c.status) << c.args[0];
    EXPECT_NE(run.Out().find(c.out), std::string::npos) << c.args[0] << run.Out();
    EXPECT_NE(run.Err().find(c.err), std::string::npos) << c.args[0] << run.Err();
    if (c.status == 1) {
      EXPECT_NE(run.Err().find("Utilisation :"), std::string::npos);
    }
  }
}

// The profile named on the command line is used in place of lines.txt.
TEST(Headless, ProfileFromTheCommandLine) {
  TempDir tmp;
  const fs::path com1 = tmp.path / "com1";
  Vlcd vlcd = ZarvikOn(com1);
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

// An HD44780 with the Japanese ROM on the virtual parallel port: the accented letters it lacks
// reach the glass as defined glyphs, the degree sign as the ROM's own.
TEST(Headless, FrenchTextOnAModuleWithTheJapaneseRom) {
  TempDir tmp;
  const fs::path link = tmp.path / "parport-378";
  Vlcd vlcd(tmp.path, {"--type", "hd44780", "--cols", "20", "--lines", "2", "--rom", "a00",
                       "--link", link.string()});
  ASSERT_TRUE(WaitFor([&] { return fs::is_symlink(link); })) << vlcd.Err();
  Write(tmp.path / "param.ini",
        "[parametres]\r\nTypeLCD=3\r\nCOM=888\r\nC=20\r\nL=2\r\ncontrast=10\r\nbacklight=10\r\n"
        "refresh=10\r\nscrolling=40\r\nrep_winamp=\r\nrep_seti=\r\n \r\n#\r\n \r\n"
        "jeu_caracteres=1\r\n");
  Write(tmp.path / "lignes.txt", Profile({"M\xE9moire \xE0 45 \xB0"
                                          "C",
                                          "1", "Temp\xE9rature", "1", "", "1", "", "1"}));
  Headless run(tmp.path, {"--profile", (tmp.path / "lignes.txt").string()});
  EXPECT_TRUE(WaitFor([&] {
    return Showed(vlcd,
                  "M\xC3\xA9moire \xC3\xA0 45 \xC2\xB0"
                  "C     \nTemp\xC3\xA9rature         ");
  })) << vlcd.Out()
      << run.Err();
  run.Signal(SIGINT);
  EXPECT_EQ(run.Wait(), 0) << run.Err();
  vlcd.Signal(SIGTERM);
  EXPECT_EQ(vlcd.Wait(), 0);
}

TEST(Headless, ASmoothBarOnTheVirtualModule) {
  TempDir tmp;
  const fs::path link = tmp.path / "parport-378";
  Vlcd vlcd(tmp.path,
            {"--type", "hd44780", "--cols", "20", "--lines", "2", "--link", link.string()});
  ASSERT_TRUE(WaitFor([&] { return fs::is_symlink(link); })) << vlcd.Err();
  Write(tmp.path / "param.ini",
        "[parametres]\r\nTypeLCD=3\r\nCOM=888\r\nC=20\r\nL=2\r\ncontrast=10\r\nbacklight=10\r\n"
        "refresh=10\r\nscrolling=40\r\nrep_winamp=\r\nrep_seti=\r\n \r\n#\r\n \r\n"
        "barres_lisses=1\r\n");
  Write(tmp.path / "lignes.txt", Profile({"0 100 50", "4", "Charge", "1", "", "1", "", "1"}));
  Headless run(tmp.path, {"--profile", (tmp.path / "lignes.txt").string()});
  // 8.5 cells of 17: eight full cells and one of two fifths, read back from the module's
  // user-defined characters.
  const std::string screen = "[########|         ]\nCharge              ";
  EXPECT_TRUE(WaitFor([&] { return Showed(vlcd, screen); })) << vlcd.Out() << run.Err();
  const std::string status = StatusUnder(vlcd, screen);
  EXPECT_NE(status.find("=1F1F1F1F1F1F1F00"), std::string::npos) << status;
  EXPECT_NE(status.find("=1818181818181800"), std::string::npos) << status;
  run.Signal(SIGINT);
  EXPECT_EQ(run.Wait(), 0) << run.Err();
  vlcd.Signal(SIGTERM);
  EXPECT_EQ(vlcd.Wait(), 0);
}

// The window's start-up notices become one line each; a source that is absent or stuck
// costs neither a wait nor a line per refresh.
TEST(Headless, AbsentSourcesSayOneLineEachAndNeverHoldTheDisplay) {
  TempDir tmp;
  const fs::path com1 = tmp.path / "com1";
  Vlcd vlcd = ZarvikOn(com1);
  ASSERT_TRUE(WaitFor([&] { return fs::is_symlink(com1); })) << vlcd.Err();

  // A media player bridge that takes the connection and never answers.
  const fs::path runtime = tmp.path / "run", windows = runtime / "pixelune" / "windows";
  fs::create_directories(windows);
  for (const fs::path& d : {runtime, runtime / "pixelune", windows})
    fs::permissions(d, fs::perms::owner_all, fs::perm_options::replace);
  const int stuck = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(stuck, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string socketPath = (windows / "Winamp v1.x").string();
  ASSERT_LT(socketPath.size(), sizeof addr.sun_path);
  socketPath.copy(addr.sun_path, socketPath.size());
  ASSERT_EQ(::bind(stuck, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(stuck, 16), 0);
  ASSERT_EQ(::fcntl(stuck, F_SETFL, O_NONBLOCK), 0);

  const bool mbmRunning = fs::exists("/dev/shm/$M$B$M$5$D$");  // a real bridge on this machine
  // The second run also names a sensor bridge account that does not exist.
  const std::string winampSet =
      std::string(kParam16x2)
          .replace(kParam16x2.find("rep_winamp="), 11, "rep_winamp=" + tmp.Folder()) +
      "mbm_uid_pont=pas-de-tel-compte\r\n";
  Write(tmp.path / "lines.txt",
        Profile({"ABCDEFGHIJKLMNOPQRS", "2", "%%winamp_t_ecoule", "0", "", "1", "", "1"}));
  for (const std::string& param : {kParam16x2, winampSet}) {
    const bool winampEmpty = param == kParam16x2;
    Write(tmp.path / "param.ini", param);
    Headless run(tmp.path, {}, runtime.string());
    // The marquee keeps its pace with the bridge stuck: several of its windows go by.
    const std::size_t before = Screens(vlcd.Out()).size();
    const std::string text = "ABCDEFGHIJKLMNOPQRS", doubled = text + "     " + text;
    EXPECT_TRUE(WaitFor([&] {
      const auto screens = Screens(vlcd.Out());
      int shown = 0;
      for (int pos = 0; pos < 16 + 12; ++pos) {
        const std::string want =
            doubled.substr(static_cast<std::size_t>(pos), 16) + "\n00:00           ";
        shown += std::find(screens.begin() + static_cast<std::ptrdiff_t>(before), screens.end(),
                           want) != screens.end();
      }
      return shown >= 3;
    })) << vlcd.Out()
        << run.Err();
    const auto stop = std::chrono::steady_clock::now();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Err();
    EXPECT_LT(std::chrono::steady_clock::now() - stop, std::chrono::seconds(2));

    const std::string err = run.Err();
    EXPECT_EQ(LinesWith(err, "Le chemin de winamp"), winampEmpty ? 1 : 0) << err;
    EXPECT_EQ(LinesWith(err, "Le chemin de seti"), 1) << err;
    EXPECT_EQ(LinesWith(err, "mbm_uid_pont=pas-de-tel-compte n'existe pas"), winampEmpty ? 0 : 1)
        << err;
    // The machine's own sensors stand in for a missing bridge: nothing to tell either way.
    EXPECT_EQ(LinesWith(err, "motherBoard Monitor"), 0) << mbmRunning << err;
    // Every notice is a line of its own, named after the program.
    for (std::size_t from = 0, end; (end = err.find('\n', from)) != std::string::npos;
         from = end + 1)
      EXPECT_EQ(err.compare(from, 19, "pixelune-headless: "), 0) << err;
  }
  // The stuck bridge was indeed asked.
  const int asked = ::accept4(stuck, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  EXPECT_GE(asked, 0);
  if (asked >= 0) ::close(asked);
  ::close(stuck);
}

}  // namespace
}  // namespace pixelune
