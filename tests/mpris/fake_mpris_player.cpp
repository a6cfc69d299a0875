// A scripted MPRIS2 player for the bridge's tests. Usage: fake_mpris_player NAME
// Registers org.mpris.MediaPlayer2.NAME and obeys lines on standard input:
//   status Playing|Paused|Stopped        position MICROSECONDS
//   track ID LENGTH_US URL [TITLE...]    (the current track; LENGTH_US -1 leaves it out)
//   addtrack ID LENGTH_US URL [TITLE...] (appends to the track list; turns the list on)
//   replaced ID                          (TrackListReplaced with ID as the current track)
//   odd | garbage                        (metadata of the wrong types / not even a map)
//   hang                                 (from now on, never answers a call)
//   quit
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QStringList>
#include <cstdio>

namespace {

const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kTrackList = QStringLiteral("org.mpris.MediaPlayer2.TrackList");
const QString kProps = QStringLiteral("org.freedesktop.DBus.Properties");

// The id is wrapped as an object path because D-Bus gives paths a type of their own, distinct from
// a string.
QVariantMap Metadata(const QString& id, qlonglong lengthUs, const QString& url,
                     const QString& title) {
  QVariantMap m{{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(id))},
                {QStringLiteral("xesam:url"), url},
                {QStringLiteral("xesam:title"), title}};
  // A negative length leaves the key out altogether, as for a stream whose length is unknown. A
  // length of 0 is still sent.
  if (lengthUs >= 0) m.insert(QStringLiteral("mpris:length"), lengthUs);
  return m;
}

// Answers raw D-Bus messages instead of using Qt's typed adaptors, so that a script can make it
// send values of the wrong type. Command() changes the state and signals it; handleMessage()
// answers calls from that same state.
class FakePlayer : public QDBusVirtualObject {
 public:
  explicit FakePlayer(QDBusConnection bus) : bus_(std::move(bus)) {}

  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& m, const QDBusConnection& connection) override {
    // Returning true claims the call without replying, so the caller waits until its own timeout.
    // Returning false would make QtDBus send an error at once.
    if (hung_) return true;
    const QVariantList args = m.arguments();
    QDBusMessage reply;
    if (m.interface() == kProps && m.member() == QLatin1String("GetAll") && !args.isEmpty()) {
      reply = m.createReply(QVariant(Properties(args[0].toString())));
    } else if (m.interface() == kProps && m.member() == QLatin1String("Get") && args.size() > 1) {
      // Get takes its value from the same map as GetAll, so the two can't disagree. The value is
      // wrapped because Get returns a D-Bus variant.
      const QVariantMap all = Properties(args[0].toString());
      if (!all.contains(args[1].toString()))
        reply = m.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such property"));
      else
        reply = m.createReply(QVariant::fromValue(QDBusVariant(all.value(args[1].toString()))));
    } else if (m.interface() == kTrackList && m.member() == QLatin1String("GetTracksMetadata")) {
      // Returns the whole list, whatever ids the caller asked for.
      QList<QVariantMap> out;
      for (const auto& t : tracks_) out.append(t);
      reply = m.createReply(QVariant::fromValue(out));
    } else {
      // Also reached by a GetAll without arguments or a Get with fewer than two, so malformed
      // calls get an error and not a crash.
      reply = m.createErrorReply(QDBusError::UnknownMethod, m.member());
    }
    connection.send(reply);
    return true;
  }

  void Command(const QString& line) {
    // value() gives an empty string for a missing word, so a short line can't read out of range.
    const QStringList w = line.split(QLatin1Char(' '));
    const QString cmd = w.value(0);
    auto titleFrom = [&](int i) { return w.mid(i).join(QLatin1Char(' ')); };
    if (cmd == QLatin1String("status")) {
      // The position is stored while the old status still holds. Playing from 1000000 for 2 s and
      // then pausing stores about 3000000; with the new status set first, those 2 s would be lost.
      position_ = Position();
      since_.start();
      status_ = w.value(1);
      Changed(kPlayer, QStringLiteral("PlaybackStatus"), status_);
    } else if (cmd == QLatin1String("position")) {
      // Sends no signal, so a client learns of the jump only by asking for Position.
      position_ = w.value(1).toLongLong();
      since_.start();
    } else if (cmd == QLatin1String("track")) {
      metadata_ = QVariant(Metadata(w.value(1), w.value(2).toLongLong(), w.value(3), titleFrom(4)));
      Changed(kPlayer, QStringLiteral("Metadata"), metadata_);
    } else if (cmd == QLatin1String("addtrack")) {
      tracks_.append(Metadata(w.value(1), w.value(2).toLongLong(), w.value(3), titleFrom(4)));
      // Announced for the first track only. Later ones join the list without any signal.
      if (!hasTrackList_) Changed(kRoot, QStringLiteral("HasTrackList"), true);
      hasTrackList_ = true;
    } else if (cmd == QLatin1String("replaced")) {
      // An id that isn't in the list leaves the metadata as it was, but the signal below still
      // names it as the current track.
      for (const auto& t : tracks_)
        if (t.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path() == w.value(1))
          metadata_ = QVariant(t);
      auto sig = QDBusMessage::createSignal(kPath, kTrackList, QStringLiteral("TrackListReplaced"));
      // The arguments go in the signal's order: all the ids first, then the current one.
      sig << QVariant::fromValue(Ids()) << QVariant::fromValue(QDBusObjectPath(w.value(1)));
      bus_.send(sig);
      Changed(kPlayer, QStringLiteral("Metadata"), metadata_);
    } else if (cmd == QLatin1String("odd")) {
      // The outer map is valid but each value has the wrong type: text for the length, a number
      // for the URL, a list for the title and a double for the id.
      metadata_ = QVariant(QVariantMap{{QStringLiteral("mpris:length"), QStringLiteral("long")},
                                       {QStringLiteral("xesam:url"), 42},
                                       {QStringLiteral("xesam:title"), QStringList{"a", "b"}},
                                       {QStringLiteral("mpris:trackid"), 3.5}});
      Changed(kPlayer, QStringLiteral("Metadata"), metadata_);
    } else if (cmd == QLatin1String("garbage")) {
      metadata_ = QStringLiteral("not a map");
      Changed(kPlayer, QStringLiteral("Metadata"), metadata_);
      // Only the signal carries this text. A later Get still returns the real number for Position.
      Changed(kPlayer, QStringLiteral("Position"), QStringLiteral("nowhere"));
    } else if (cmd == QLatin1String("hang")) {
      // Nothing resets this. Commands on standard input are still obeyed, so quit works.
      hung_ = true;
    } else if (cmd == QLatin1String("quit")) {
      QCoreApplication::quit();
    }
  }

 private:
  QList<QDBusObjectPath> Ids() const {
    QList<QDBusObjectPath> ids;
    for (const auto& t : tracks_)
      ids.append(t.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>());
    return ids;
  }

  // Runs on in real time while playing, like a real player's.
  qlonglong Position() const {
    // Nanoseconds divided by 1000 give the microseconds MPRIS counts in. The timer is valid here
    // because the status command starts it before it sets Playing.
    return status_ == QLatin1String("Playing") ? position_ + since_.nsecsElapsed() / 1000
                                               : position_;
  }

  QVariantMap Properties(const QString& interface) const {
    if (interface == kRoot)
      return {{QStringLiteral("HasTrackList"), hasTrackList_},
              {QStringLiteral("Identity"), QStringLiteral("Fake")}};
    if (interface == kPlayer)
      return {{QStringLiteral("PlaybackStatus"), status_},
              {QStringLiteral("Metadata"), metadata_},
              {QStringLiteral("Position"), Position()},
              {QStringLiteral("Rate"), 1.0}};
    if (interface == kTrackList) return {{QStringLiteral("Tracks"), QVariant::fromValue(Ids())}};
    // For an interface not listed above, GetAll therefore answers with an empty map and Get with
    // an error.
    return {};
  }

  void Changed(const QString& interface, const QString& name, const QVariant& value) {
    auto sig = QDBusMessage::createSignal(kPath, kProps, QStringLiteral("PropertiesChanged"));
    // The last argument lists properties that changed without their new value. It is empty because
    // the value is always sent along.
    sig << interface << QVariant(QVariantMap{{name, value}}) << QStringList();
    bus_.send(sig);
  }

  QDBusConnection bus_;
  QString status_ = QStringLiteral("Stopped");
  // An empty map rather than an unset QVariant, which D-Bus could not send, so a client may ask
  // before the first track.
  QVariant metadata_ = QVariant(QVariantMap());
  qlonglong position_ = 0;
  QElapsedTimer since_;
  bool hasTrackList_ = false;
  QList<QVariantMap> tracks_;
  bool hung_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) return 1;
  // Both list types must be registered before a message carries them, or QtDBus can't encode them.
  qDBusRegisterMetaType<QList<QVariantMap>>();
  qDBusRegisterMetaType<QList<QDBusObjectPath>>();
  QDBusConnection bus = QDBusConnection::sessionBus();
  FakePlayer player(bus);
  // The object goes up before the name, so a client that reacts to the name appearing finds
  // something to call. Exit code 2 also covers a name already taken.
  if (!bus.registerVirtualObject(kPath, &player) ||
      !bus.registerService(QStringLiteral("org.mpris.MediaPlayer2.") +
                           QString::fromLocal8Bit(argv[1])))
    return 2;

  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  // Keeps the unfinished end of a read until the rest of its line arrives.
  QByteArray pending;
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buf[4096];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    // End of input quits too, so the player doesn't outlive a test that closes its pipe.
    if (n <= 0) return QCoreApplication::quit();
    pending.append(buf, n);
    // One read may hold several lines or part of one: "status Paused\nposi" runs the first command
    // and leaves "posi" waiting.
    for (qsizetype nl; (nl = pending.indexOf('\n')) >= 0;) {
      player.Command(QString::fromUtf8(pending.left(nl)));
      pending.remove(0, nl + 1);
    }
    // Answers each read, not each line, so two commands read together get one "ok". It is printed
    // after they have run.
    std::printf("ok\n");
    // Output to a pipe is buffered, so without the flush the waiting test would not see the line.
    std::fflush(stdout);
  });
  // Printed only once the object and the name are registered, so a test that waits for it can call
  // the player straight away.
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}
