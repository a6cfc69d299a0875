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
#include <cstdlib>
#include <cstring>
#include <string>

#include "command_line.h"
#include "mpris_follower.h"
#include "sources/winamp_wire.h"
#include "system_error.h"
#include "winamp_answers.h"
#include "window_message_server.h"
#include "window_message_wire.h"

namespace {

using namespace pixelune;

constexpr const char* kProgram = "pixelune-mpris";

// A function and not a constant, because the default folder is worked out at run time. Some
// literals are cut right after a \x escape: a following letter from a to f, as in "dia", would
// otherwise be read as part of the escape.
std::string UsageText() {
  return "Utilisation : pixelune-mpris [--folder DOSSIER] [--player NOM]\n"
         "              pixelune-mpris --print-folder | --help | --version\n"
         "\n"
         "R\xC3\xA9pond aux variables Winamp de Pixelune d'apr\xC3\xA8s le lecteur multim\xC3\xA9"
         "dia MPRIS2\n"
         "qui joue (mpv, VLC, Rhythmbox, Audacious, Spotify...). Tourne jusqu'\xC3\xA0 son "
         "arr\xC3\xAAt.\n"
         "\n"
         "  --folder DOSSIER  o\xC3\xB9 \xC3\xA9"
         "crire winamp.m3u (par d\xC3\xA9"
         "faut : " +
         wire::DefaultPrivateRoot() +
         "/winamp/)\n"
         "                    Tapez ce dossier, termin\xC3\xA9 par \"/\", dans l'onglet Winamp\n"
         "                    de Pixelune et appuyez sur Entr\xC3\xA9"
         "e.\n"
         "  --player NOM      ne suit que ce lecteur (ce qui suit\n"
         "                    org.mpris.MediaPlayer2., par exemple vlc)\n"
         "  --print-folder    affiche le dossier et termine\n"
         "  --help            cette aide\n"
         "  --version         la version\n"
         "Codes de sortie : 0 arr\xC3\xAAt normal, 1 mauvais usage, 2 \xC3\xA9"
         "chec.\n";
}

// A connected pair of sockets: OnSignal writes to [1], the event loop watches [0].
int signalPipe[2] = {-1, -1};

// Runs in signal context, where few functions may be called. write() is one of them, while Qt's
// quit() is not, so the handler just sends a byte that wakes the event loop.
void OnSignal(int) {
  const char c = 1;
  [[maybe_unused]] const auto n = ::write(signalPipe[1], &c, 1);
}

}  // namespace

int main(int argc, char** argv) {
  const auto parsed =
      cli::Parse(argc, argv, {{"--folder", true}, {"--player", true}, {"--print-folder"}});
  if (const auto* problem = std::get_if<std::string>(&parsed))
    return cli::BadUse(kProgram, *problem, UsageText());
  const cli::Options& given = std::get<cli::Options>(parsed);
  if (auto done = cli::HelpOrVersion(given, kProgram, UsageText(), PIXELUNE_VERSION)) return *done;
  const bool folderGiven = given.Has("--folder");
  // A default is formed even when --print-folder is the only option, so that the option shows the
  // folder a normal run would use.
  std::string folder = given.Value("--folder").value_or(wire::DefaultPrivateRoot() + "/winamp");
  const std::string player = given.Value("--player").value_or("");
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // Trailing slashes were cut above, so "/a/b//" and "/a/b" both print "/a/b/". This ends before
  // any folder is made or the bus is contacted.
  if (given.Has("--print-folder")) {
    std::printf("%s/\n", folder.c_str());
    return cli::kExitOk;
  }
  // The default folder lies under the private root and goes through PreparePrivateDir with the
  // user's id. A folder the user names is taken as it is, as long as it is a directory.
  if (!folderGiven) {
    const std::string root = wire::DefaultPrivateRoot();
    if (std::string why = wire::PreparePrivateDir(root, folder, ::getuid(), true); !why.empty())
      return cli::Failed(kProgram, why);
  } else {
    struct stat st {};
    // Makes the last path component only, open to its owner alone. The result of mkdir is not
    // looked at: if it failed, the stat below fails too and its errno gives the reason.
    if (::stat(folder.c_str(), &st) != 0 && errno == ENOENT) ::mkdir(folder.c_str(), 0700);
    if (::stat(folder.c_str(), &st) != 0)
      return cli::Failed(kProgram, folder + " : " + SystemErrorText(errno));
    if (!S_ISDIR(st.st_mode))
      return cli::Failed(kProgram, folder + " : " + SystemErrorText(ENOTDIR));
  }

  // Must exist before the bus connection and the notifiers, which depend on its event loop.
  QCoreApplication app(argc, argv);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    // Read for the error message alone; Qt has already tried to connect by itself.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return cli::Failed(kProgram,
                       address != nullptr && *address != '\0'
                           ? std::string("bus de session D-Bus injoignable \xC3\xA0 ") + address
                           : "pas de bus de session D-Bus (DBUS_SESSION_BUS_ADDRESS "
                             "n'est pas d\xC3\xA9"
                             "fini)");
  }

  // Declared before the server and the follower, which both keep using it, so it is destroyed
  // after them.
  mpris::WinampAnswers answers(folder);
  // The playlist is written per list, so the empty one goes out before any player is found.
  answers.Publish({});
  std::string error;
  // Null on failure, with the reason in error. The handler holds answers by reference.
  auto server = WindowMessageServer::Start(
      kWinampWindowClass, [&answers](const wire::Request& r) { return answers.Answer(r); }, error);
  if (!server) return cli::Failed(kProgram, error);

  // The sockets and the notifier come before the sigaction calls, so that a signal caught by
  // OnSignal finds a valid descriptor to write to. From then on a signal makes [0] readable, the
  // notifier calls quit, and exec returns 0.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
    return cli::Failed(kProgram, SystemErrorText(errno));
  QSocketNotifier quitNotifier(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(&quitNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGHUP, &sa, nullptr);

  mpris::MprisFollower follower(bus, QString::fromStdString(player), answers);
  // Connected before Start, so that the first player chosen is announced too.
  QObject::connect(&follower, &mpris::MprisFollower::FollowedChanged, [](const QString& s) {
    cli::Say(kProgram, s.isEmpty() ? std::string("aucun lecteur \xC3\xA0 suivre")
                                   : "suit " + s.toStdString());
  });
  // A failed playlist write has no caller to return to, so its text is collected here once a
  // second.
  QTimer errors;
  QObject::connect(&errors, &QTimer::timeout, [&answers] {
    if (std::string why = answers.TakeWriteError(); !why.empty())
      cli::Say(kProgram,
               "impossible d'\xC3\xA9"
               "crire la liste de lecture : " +
                   why);
  });
  errors.start(1000);
  follower.Start();
  cli::Say(kProgram, std::string("r\xC3\xA9pond comme \xC2\xAB ") + kWinampWindowClass +
                         " \xC2\xBB ; liste de lecture dans " + folder + "/");

  const int status = app.exec();
  // No more queries are taken once the loop has ended. The wait that follows lets a running read
  // of audio rates finish while the follower still exists, since the follower is destroyed only
  // when main returns.
  server.reset();
  QThreadPool::globalInstance()->waitForDone();
  return status == 0 ? cli::kExitOk : cli::kExitFailed;
}
