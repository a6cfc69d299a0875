#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bus_peers.h"
#include "fakes/fakes.h"
#include "linux_file_system.h"
#include "linux_window_messages.h"
#include "platform/peer_program.h"
#include "shell/settings.h"
#include "sources/builtin.h"
#include "sources/winamp.h"
#include "window_peer.h"

namespace pixelune {
namespace {

namespace fs = std::filesystem;
using testkit::PrivateBus;
using testkit::Slurp;
using testkit::Spawned;
using testkit::TempDir;
using testkit::WaitFor;

constexpr const char* kClass = "Winamp v1.x";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) break;
    out.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

class Bridge : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!bus_.Ok()) GTEST_SKIP() << "dbus-daemon could not start a private session bus";
  }

  // A bridge whose window lives under `runtime` (its XDG_RUNTIME_DIR).
  std::unique_ptr<Spawned> StartBridge(const std::string& runtime,
                                       std::vector<std::string> extra = {}) {
    std::vector<std::string> args{PIXELUNE_MPRIS, "--folder", Folder()};
    args.insert(args.end(), extra.begin(), extra.end());
    auto bridge = std::make_unique<Spawned>(
        args,
        std::map<std::string, std::string>{{"DBUS_SESSION_BUS_ADDRESS", bus_.Address()},
                                           {"XDG_RUNTIME_DIR", runtime}},
        dir_.str() + "/bridge.log");
    LinuxWindowMessages probe({.root = runtime + "/pixelune"});
    EXPECT_TRUE(WaitFor([&] { return probe.FindWindow(kClass); })) << Log();
    return bridge;
  }

  std::unique_ptr<Spawned> StartPlayer(const std::string& name) {
    auto player = std::make_unique<Spawned>(
        std::vector<std::string>{PIXELUNE_FAKE_MPRIS_PLAYER, name},
        std::map<std::string, std::string>{{"DBUS_SESSION_BUS_ADDRESS", bus_.Address()}});
    EXPECT_EQ(player->ReadLine(), "ready");
    return player;
  }

  std::optional<std::int64_t> Ask(int command, std::int64_t wParam = 0) {
    return messages_.SendUserMessage(kClass, command, wParam);
  }
  bool Becomes(int command, std::int64_t wParam, std::int64_t want) {
    return WaitFor([&] { return Ask(command, wParam) == want; });
  }
  std::string Folder() const { return dir_.str() + "/wa"; }
  std::string Playlist() const { return Slurp(Folder() + "/winamp.m3u"); }
  // The path Pixelune would read: line 2r + 3 after command 120 answered r.
  std::string CurrentPath() {
    const auto r = Ask(120);
    const auto lines = Lines(Playlist());
    if (!r || static_cast<std::size_t>(2 * *r + 2) >= lines.size()) return "?";
    return lines[static_cast<std::size_t>(2 * *r + 2)];
  }
  // The bridge rewrites the playlist on its own thread once the track changed: the path read
  // through command 120 follows shortly.
  bool ShowsPath(const std::string& path) {
    const bool shown = WaitFor([&] { return CurrentPath() == path; });
    if (!shown) ADD_FAILURE() << "reads " << CurrentPath() << ", not " << path;
    return shown;
  }
  std::string Log() const { return Slurp(dir_.str() + "/bridge.log"); }

  PrivateBus bus_;
  TempDir dir_;
  LinuxWindowMessages messages_{{.root = dir_.str() + "/pixelune"}};
};

TEST_F(Bridge, StartsWithoutAPlayerAndFollowsOneThatComesAndGoes) {
  auto bridge = StartBridge(dir_.str());
  EXPECT_EQ(Ask(124), 0);
  EXPECT_EQ(Ask(125), 0);
  EXPECT_EQ(Ask(105, 0), 0);
  EXPECT_EQ(Ask(105, 1), 0);
  EXPECT_EQ(Ask(126, 0), 0);
  // Written at start, though nobody asked: Pixelune asks for it only once the file exists.
  EXPECT_TRUE(WaitFor([&] { return Playlist() == "#EXTM3U\r\n"; }));
  EXPECT_EQ(Ask(120), 0);

  auto player = StartPlayer("fake");
  ASSERT_TRUE(player->Send("position 89400000"));
  ASSERT_TRUE(player->Send("track /t/1 200000000 file:///music/My%20Song%C3%A9.mp3 My Song"));
  ASSERT_TRUE(player->Send("status Paused"));
  EXPECT_TRUE(Becomes(124, 0, 1));
  EXPECT_TRUE(Becomes(105, 0, 89400));
  EXPECT_EQ(Ask(105, 1), 200);
  EXPECT_EQ(Ask(125), 0);
  // The playlist follows the track by itself, without being asked for.
  EXPECT_TRUE(WaitFor([&] {
    return Playlist() == "#EXTM3U\r\n#EXTINF:200,My Song\r\n/music/My Song\xC3\xA9.mp3\r\n";
  })) << Playlist();
  EXPECT_EQ(Ask(120), 0);

  // A new track: 125 min 30 s, not a file.
  ASSERT_TRUE(player->Send("position 0"));
  ASSERT_TRUE(player->Send("track /t/2 7530000000 https://radio.example/live?a=1 Live"));
  EXPECT_TRUE(Becomes(105, 1, 7530));
  EXPECT_TRUE(Becomes(105, 0, 0));
  EXPECT_TRUE(ShowsPath("https://radio.example/live?a=1"));
  EXPECT_EQ(Ask(126, 0), 0);
  EXPECT_EQ(Ask(126, 1), 0);

  // Playing: the position runs on between the player's reports.
  ASSERT_TRUE(player->Send("position 10000000"));
  ASSERT_TRUE(player->Send("status Playing"));
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitFor([&] { return Ask(105, 0).value_or(0) >= 10000; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  const auto pos = Ask(105, 0).value_or(0);
  const auto ran =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
          .count();
  // Margins for the time a report takes between the player, the bus and the bridge.
  EXPECT_GE(pos, 10300);
  EXPECT_LE(pos, 10000 + ran + 250);

  // The player quits: back to no track, and the bridge keeps serving.
  ASSERT_TRUE(player->Send("quit", false));
  EXPECT_EQ(player->Wait(), 0);
  EXPECT_TRUE(Becomes(124, 0, 0));
  EXPECT_EQ(Ask(105, 1), 0);
  EXPECT_TRUE(WaitFor([&] { return Playlist() == "#EXTM3U\r\n"; })) << Playlist();
  EXPECT_EQ(Ask(120), 0);

  // It comes back.
  player = StartPlayer("fake");
  ASSERT_TRUE(player->Send("track /t/9 1000000 file:///x.mp3 X"));
  EXPECT_TRUE(Becomes(124, 0, 1));
  EXPECT_TRUE(ShowsPath("/x.mp3"));

  bridge->Signal(SIGTERM);
  EXPECT_EQ(bridge->Wait(), 0);
  EXPECT_FALSE(fs::exists(dir_.path / "pixelune" / "windows" / kClass));
}

TEST_F(Bridge, FollowsThePlayingPlayerOrTheNamedOne) {
  auto bridge = StartBridge(dir_.str());
  auto a = StartPlayer("fakeA");
  auto b = StartPlayer("fakeB");
  ASSERT_TRUE(a->Send("track /a 1000000 file:///a.mp3 A"));
  ASSERT_TRUE(b->Send("track /b 1000000 file:///b.mp3 B"));
  ASSERT_TRUE(b->Send("status Paused"));
  ASSERT_TRUE(a->Send("status Playing"));
  EXPECT_TRUE(WaitFor([&] { return CurrentPath() == "/a.mp3"; }));

  ASSERT_TRUE(a->Send("status Paused"));
  ASSERT_TRUE(b->Send("status Playing"));
  EXPECT_TRUE(WaitFor([&] { return CurrentPath() == "/b.mp3"; }));
  // Stopping keeps the player followed while no other plays.
  ASSERT_TRUE(b->Send("status Stopped"));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(ShowsPath("/b.mp3"));

  // One told to follow fakeA stays with it whoever plays.
  TempDir other;
  auto named = StartBridge(other.str(), {"--player", "fakeA"});
  LinuxWindowMessages toNamed({.root = other.str() + "/pixelune"});
  ASSERT_TRUE(b->Send("status Playing"));
  EXPECT_TRUE(WaitFor([&] {
    const auto r = toNamed.SendUserMessage(kClass, 120, 0);
    return r == 0 && Lines(Playlist()).size() == 3 && Lines(Playlist())[2] == "/a.mp3";
  }));
  named.reset();
}

TEST_F(Bridge, ATrackListIsThePlaylist) {
  auto bridge = StartBridge(dir_.str());
  auto player = StartPlayer("lists");
  ASSERT_TRUE(player->Send("addtrack /t/1 60000000 file:///m/one.mp3 One"));
  ASSERT_TRUE(player->Send("addtrack /t/2 -1 https://x.example/two Two"));
  // A name with a line break stays a URL, so it cannot shift the lines after it.
  ASSERT_TRUE(player->Send("addtrack /t/3 1400000 file:///m/a%0Ab.mp3 Th\rree"));
  ASSERT_TRUE(player->Send("replaced /t/2"));
  ASSERT_TRUE(player->Send("status Playing"));
  EXPECT_TRUE(Becomes(124, 0, 3));
  EXPECT_TRUE(Becomes(125, 0, 1));
  EXPECT_TRUE(Becomes(120, 0, 1));
  EXPECT_EQ(Playlist(),
            "#EXTM3U\r\n"
            "#EXTINF:60,One\r\n/m/one.mp3\r\n"
            "#EXTINF:-1,Two\r\nhttps://x.example/two\r\n"
            "#EXTINF:1,Th ree\r\nfile:///m/a%0Ab.mp3\r\n");
  EXPECT_EQ(Ask(105, 1), -1);  // a stream without a length, as Winamp reports it

  ASSERT_TRUE(player->Send("replaced /t/3"));
  EXPECT_TRUE(Becomes(125, 0, 2));
  EXPECT_TRUE(ShowsPath("file:///m/a%0Ab.mp3"));

  // A current track missing from the list: the playlist is that track alone, so the path
  // read for it is its own.
  ASSERT_TRUE(player->Send("track /t/x 5000000 file:///solo.mp3 Solo"));
  EXPECT_TRUE(Becomes(124, 0, 1));
  EXPECT_EQ(Ask(125), 0);
  EXPECT_TRUE(ShowsPath("/solo.mp3"));
}

TEST_F(Bridge, OddMetadataAndHungPlayersDoNotStopIt) {
  auto bridge = StartBridge(dir_.str());
  auto first = StartPlayer("odd");
  ASSERT_TRUE(first->Send("track /t/1 1000000 file:///one.mp3 One"));
  ASSERT_TRUE(first->Send("status Playing"));
  EXPECT_TRUE(Becomes(124, 0, 1));
  for (const char* odd : {"odd", "garbage"}) {
    ASSERT_TRUE(first->Send(odd));
    EXPECT_TRUE(Becomes(124, 0, 0)) << odd;
    EXPECT_EQ(Ask(105, 0), 0) << odd;
    EXPECT_EQ(Ask(120), 0) << odd;
  }

  // A player that stops answering: another one that plays is still taken up, and every
  // question is answered in time meanwhile.
  ASSERT_TRUE(first->Send("track /t/1 1000000 file:///one.mp3 One"));
  ASSERT_TRUE(first->Send("hang"));
  auto second = StartPlayer("fine");
  ASSERT_TRUE(second->Send("track /t/2 3000000 file:///two.mp3 Two"));
  ASSERT_TRUE(second->Send("status Playing"));
  EXPECT_TRUE(WaitFor([&] { return CurrentPath() == "/two.mp3"; }));
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(Ask(105, 0).has_value());

  first->Kill();
  second->Kill();
  EXPECT_TRUE(Becomes(124, 0, 0));
  EXPECT_TRUE(bridge->Running());
}

// Ten seconds of a 440 Hz tone as a 128 kbit/s mono MP3 (lame), with an ID3v1 tag.
std::string MakeTaggedMp3(const std::string& dir) {
  const std::string raw = dir + "/tone.raw", mp3 = dir + "/Tone test.mp3";
  {
    std::ofstream out(raw, std::ios::binary);
    for (int i = 0; i < 44100 * 10; ++i) {
      const auto v = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * i / 44100.0));
      out.put(static_cast<char>(v & 0xff)).put(static_cast<char>((v >> 8) & 0xff));
    }
  }
  Spawned lame({"lame", "-r", "-s", "44.1", "--bitwidth", "16", "--signed", "--little-endian", "-m",
                "m", "-b", "128", "--quiet", raw, mp3},
               {});
  if (!lame.Running() || lame.Wait(30000) != 0) return {};
  auto field = [](const std::string& text, std::size_t size) {
    std::string f = text;
    f.resize(size, ' ');
    return f;
  };
  std::ofstream out(mp3, std::ios::binary | std::ios::app);
  out << "TAG" << field("  My Song ", 30) << field(" The Who", 30) << field("Album", 30)
      << field("2001", 4) << field("", 30) << static_cast<char>(17);
  return mp3;
}

std::string MprisPlugin() {
  for (const char* p : {"/usr/lib/mpv-mpris/mpris.so", "/etc/mpv/scripts/mpris.so",
                        "/usr/lib/x86_64-linux-gnu/mpv/scripts/mpris.so"})
    if (fs::exists(p)) return p;
  return {};
}

bool OnPath(const std::string& program) {
  Spawned which({"sh", "-c", "command -v " + program}, {});
  return which.Wait() == 0;
}

TEST_F(Bridge, AnswersForMpvPlayingAnMp3) {
  const std::string plugin = MprisPlugin();
  if (plugin.empty() || !OnPath("mpv") || !OnPath("lame"))
    GTEST_SKIP() << "needs mpv, Debian's mpv-mpris plugin and lame";
  const std::string mp3 = MakeTaggedMp3(dir_.str());
  ASSERT_FALSE(mp3.empty());
  // As a user starts: no playlist folder yet, and nobody asks for the playlist (command 120)
  // before Pixelune's own link does, which asks only once the file exists.
  ASSERT_FALSE(fs::exists(Folder()));
  auto bridge = StartBridge(dir_.str());
  Spawned mpv({"mpv", "--no-config", "--script=" + plugin, "--no-video", "--ao=null", "--pause",
               "--start=2", "--idle=no", mp3},
              {{"DBUS_SESSION_BUS_ADDRESS", bus_.Address()}}, dir_.str() + "/mpv.log");
  ASSERT_TRUE(Becomes(124, 0, 1)) << Slurp(dir_.str() + "/mpv.log");
  EXPECT_TRUE(WaitFor([&] {
    const auto pos = Ask(105, 0).value_or(-1);
    return pos >= 1950 && pos <= 2050;
  })) << Ask(105, 0).value_or(-1);
  EXPECT_TRUE(Becomes(105, 1, 10));  // 10.03 s; mpv tells the length once it has read it
  EXPECT_EQ(Ask(125), 0);
  EXPECT_TRUE(WaitFor([&] {
    const auto lines = Lines(Playlist());
    return lines.size() == 3 && lines[2] == mp3;
  })) << Playlist();
  EXPECT_TRUE(Becomes(126, 0, 44100));
  EXPECT_EQ(Ask(126, 1), 128);

  // What Pixelune shows for it: its own link and expansion, as in a refresh tick.
  LcdSettings settings;
  settings.rep_winamp = Folder() + "/";
  LinuxFileSystem files;
  testkit::FakeRegional regional;
  WinampLink link(messages_, files, settings, regional);
  BuiltinExpander expander({.regional = &regional, .winamp = &link});
  const std::string lines[] = {
      "%%winamp_titre|%%winamp_artiste|%%winamp_album|%%winamp_annee|%%winamp_genre",
      "%%winamp_sample Hz %%winamp_bit kb/s %%winamp_position/%%winamp_total",
      "%%winamp_t_ecoule/%%winamp_t_total -%%winamp_t_restant %%winamp_s_ecoule/%%winamp_s_total"};
  const std::string shown[] = {"My Song|TheWho|Album|2001|Rock", "44100 Hz 128 kb/s 1/1",
                               "00:02/00:10 -00:08 2/10"};
  // Each tick asks within its budget; a loaded machine may need a few ticks for all answers.
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(WaitFor([&] { return expander.Expand(lines[i]) == shown[i]; }))
        << expander.Expand(lines[i]);

  // A bridge that hangs costs the tick one deadline, and the last answers stand in for its
  // values; within the next second it costs nothing.
  bridge->Stop();
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(expander.Expand(lines[i]), shown[i]);
  EXPECT_LT(testkit::MillisSince(t0), 250);
  t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i) expander.Expand(lines[2]);
  EXPECT_LT(testkit::MillisSince(t0), 100);
  // Back, it is asked again once its second is over.
  bridge->Signal(SIGCONT);
  EXPECT_TRUE(WaitFor([&] { return expander.Expand(lines[0]) == shown[0]; }))
      << expander.Expand(lines[0]);
}

TEST(BridgeCommandLine, BadUseAndFailedRunsHaveTheirExitCodes) {
  TempDir dir;
  const std::string file = dir.str() + "/plain";
  std::ofstream(file) << "x";
  struct Case {
    std::vector<std::string> args;
    std::string bus;
    int status;
    const char* out;
  };
  const Case cases[] = {
      {{"--help"}, "", 0, "Utilisation : pixelune-mpris"},
      {{"--version"}, "", 0, "pixelune-mpris "},
      {{"--print-folder"}, "", 0, "/pixelune/winamp/"},
      {{"--bogus"}, "", 1, ""},
      {{"--folder"}, "", 1, ""},
      {{"--player="}, "", 1, ""},
      {{"extra"}, "", 1, ""},
      {{"--folder", file}, "", 2, ""},
      {{"--folder", dir.str()}, "unix:path=" + dir.str() + "/no-bus", 2, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{PIXELUNE_MPRIS};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Spawned run(args,
                {{"DBUS_SESSION_BUS_ADDRESS", c.bus.empty() ? "unix:path=/nonexistent" : c.bus},
                 {"XDG_RUNTIME_DIR", dir.str()}},
                dir.str() + "/err");
    const std::string out = run.ReadLine();
    EXPECT_EQ(run.Wait(), c.status) << c.args[0];
    EXPECT_NE(out.find(c.out), std::string::npos) << c.args[0] << ": " << out;
  }
}

TEST_F(Bridge, TheDefaultFolderIsPrivate) {
  const std::map<std::string, std::string> env{{"DBUS_SESSION_BUS_ADDRESS", bus_.Address()},
                                               {"XDG_RUNTIME_DIR", dir_.str()}};
  const std::string folder = dir_.str() + "/pixelune/winamp";
  {
    Spawned bridge({PIXELUNE_MPRIS}, env);
    ASSERT_TRUE(WaitFor([&] { return messages_.FindWindow(kClass); }));
    EXPECT_EQ(Ask(120), 0);
    // The list is written on the bridge's own thread, not before its answer.
    EXPECT_TRUE(WaitFor([&] { return Slurp(folder + "/winamp.m3u") == "#EXTM3U\r\n"; }))
        << Slurp(folder + "/winamp.m3u");
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  // Opened to others (or replaced by someone else's folder), it is refused.
  ::chmod(folder.c_str(), 0755);
  Spawned refused({PIXELUNE_MPRIS}, env, dir_.str() + "/refused.log");
  EXPECT_EQ(refused.Wait(), 2);
  EXPECT_NE(Slurp(dir_.str() + "/refused.log").find("est ouvert aux autres utilisateurs"),
            std::string::npos);
}

TEST_F(Bridge, OnlyOneBridgeAnswersAsWinamp) {
  auto bridge = StartBridge(dir_.str());
  Spawned second({PIXELUNE_MPRIS, "--folder", Folder()},
                 {{"DBUS_SESSION_BUS_ADDRESS", bus_.Address()}, {"XDG_RUNTIME_DIR", dir_.str()}},
                 dir_.str() + "/second.log");
  EXPECT_EQ(second.Wait(), 2);
  EXPECT_NE(Slurp(dir_.str() + "/second.log").find("a déjà un programme qui répond"),
            std::string::npos);
  EXPECT_EQ(Ask(124), 0);
}

}  // namespace
}  // namespace pixelune
