// pixelune-mpris: answers Pixelune's Winamp queries from the MPRIS2 media player that plays.
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QSocketNotifier>
#include <QThreadPool>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "mpris_follower.h"
#include "winamp_answers.h"
#include "window_message_server.h"
#include "window_message_wire.h"

namespace {

using namespace pixelune;

constexpr int kBadUse = 1;
constexpr int kFailed = 2;
const char* const kWindowClass = "Winamp v1.x";

void Usage(FILE* out) {
  std::fprintf(out,
               "usage: pixelune-mpris [--folder DIR] [--player NAME]\n"
               "       pixelune-mpris --print-folder | --help | --version\n"
               "\n"
               "Answers Pixelune's Winamp variables from the MPRIS2 media player that plays\n"
               "(mpv, VLC, Rhythmbox, Audacious, Spotify...). Runs until stopped.\n"
               "\n"
               "  --folder DIR    where winamp.m3u is written (default: %s/)\n"
               "                  Type this folder, ending with '/', in Pixelune's Winamp\n"
               "                  tab and press Enter.\n"
               "  --player NAME   follow only this player (the part after\n"
               "                  org.mpris.MediaPlayer2., e.g. vlc)\n"
               "  --print-folder  print the folder and exit\n"
               "  --help          show this help and exit\n"
               "  --version       show the version and exit\n",
               (wire::DefaultPrivateRoot() + "/winamp").c_str());
}

int BadUse(const std::string& why) {
  std::fprintf(stderr, "pixelune-mpris: %s\n", why.c_str());
  Usage(stderr);
  return kBadUse;
}

int signalPipe[2] = {-1, -1};

void OnSignal(int) {
  const char c = 1;
  [[maybe_unused]] const auto n = ::write(signalPipe[1], &c, 1);
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder, player;
  bool folderGiven = false, printFolder = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const std::string& name, std::string& out) {
      if (arg == name) {
        if (i + 1 >= argc) return false;
        out = argv[++i];
        return true;
      }
      out = arg.substr(name.size() + 1);
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("pixelune-mpris %s\n", PIXELUNE_VERSION);
      return 0;
    } else if (arg == "--print-folder") {
      printFolder = true;
    } else if (arg == "--folder" || arg.rfind("--folder=", 0) == 0) {
      if (!value("--folder", folder) || folder.empty()) return BadUse("--folder needs a folder");
      folderGiven = true;
    } else if (arg == "--player" || arg.rfind("--player=", 0) == 0) {
      if (!value("--player", player) || player.empty()) return BadUse("--player needs a name");
    } else {
      return BadUse("unknown option '" + arg + "'");
    }
  }

  if (!folderGiven) folder = wire::DefaultPrivateRoot() + "/winamp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (printFolder) {
    std::printf("%s/\n", folder.c_str());
    return 0;
  }
  if (!folderGiven) {
    const std::string root = wire::DefaultPrivateRoot();
    if (std::string why = wire::PreparePrivateDir(root, folder, ::getuid(), true); !why.empty()) {
      std::fprintf(stderr, "pixelune-mpris: %s\n", why.c_str());
      return kFailed;
    }
  } else {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 && errno == ENOENT) ::mkdir(folder.c_str(), 0700);
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      std::fprintf(stderr, "pixelune-mpris: %s is not a folder that can be written\n",
                   folder.c_str());
      return kFailed;
    }
  }

  QCoreApplication app(argc, argv);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    std::fprintf(stderr, "pixelune-mpris: cannot reach the D-Bus session bus: %s\n",
                 qPrintable(bus.lastError().message()));
    return kFailed;
  }

  mpris::WinampAnswers answers(folder);
  // The playlist is written per list, so the empty one goes out before any player is found.
  answers.Publish({});
  std::string error;
  auto server = WindowMessageServer::Start(
      kWindowClass, [&answers](const wire::Request& r) { return answers.Answer(r); }, error);
  if (!server) {
    std::fprintf(stderr, "pixelune-mpris: %s\n", error.c_str());
    return kFailed;
  }

  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return kFailed;
  QSocketNotifier quitNotifier(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(&quitNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGHUP, &sa, nullptr);

  mpris::MprisFollower follower(bus, QString::fromStdString(player), answers);
  QObject::connect(&follower, &mpris::MprisFollower::FollowedChanged, [](const QString& s) {
    std::fprintf(stderr, "pixelune-mpris: following %s\n",
                 s.isEmpty() ? "no player" : qPrintable(s));
  });
  QTimer errors;
  QObject::connect(&errors, &QTimer::timeout, [&answers] {
    if (std::string why = answers.TakeWriteError(); !why.empty())
      std::fprintf(stderr, "pixelune-mpris: cannot write the playlist: %s\n", why.c_str());
  });
  errors.start(1000);
  follower.Start();
  std::fprintf(stderr, "pixelune-mpris: answering as \"%s\"; playlist folder %s/\n", kWindowClass,
               folder.c_str());

  const int status = app.exec();
  server.reset();
  QThreadPool::globalInstance()->waitForDone();
  return status == 0 ? 0 : kFailed;
}
