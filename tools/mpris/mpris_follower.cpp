/*
 * Follows one MPRIS2 player on the session bus and turns its state into a PlayerView for
 * WinampAnswers. Start subscribes to signals and asks for the names already present; each wanted
 * name gets an entry in players_. Signals and asynchronous replies update an entry, Choose picks
 * the one to follow, and Publish rebuilds the whole view from it. A timer samples the followed
 * player's position between signals. The members change on this object's own thread; reading a
 * file's audio rates is done in the thread pool and comes back as a queued call.
 */
#include "mpris_follower.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QFile>
#include <QPointer>
#include <QThreadPool>
#include <cmath>

namespace pixelune::mpris {
namespace {

const QString kPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kTrackList = QStringLiteral("org.mpris.MediaPlayer2.TrackList");
const QString kProps = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
// A player that does not answer in this time yields an error reply, so the failure handler given
// to Call still runs and can clear its pending flag.
constexpr int kCallTimeoutMs = 500;
constexpr int kPollMs = 250;
// Bounds both the ids asked for and the metadata maps read from a reply, so a huge list cannot
// grow memory without limit.
constexpr int kMaxTracks = 10000;

// Players send what they like: every value is checked for its type before it is used.
QVariant Plain(QVariant v) {
  // A D-Bus variant may hold another variant. At most eight layers are taken off; a value wrapped
  // deeper stays a QDBusVariant and fails the type checks of the callers.
  for (int depth = 0; depth < 8 && v.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
    v = v.value<QDBusVariant>().variant();
  return v;
}

// A map arrives either already converted or, when nested in a variant, as a raw QDBusArgument. The
// signature is compared before the cast, since reading an argument as the wrong type fails;
// anything else gives an empty map.
QVariantMap MapFrom(const QVariant& value) {
  const QVariant v = Plain(value);
  if (v.metaType() == QMetaType::fromType<QVariantMap>()) return v.toMap();
  if (v.metaType() == QMetaType::fromType<QDBusArgument>()) {
    const auto arg = v.value<QDBusArgument>();
    if (arg.currentSignature() == QLatin1String("a{sv}")) return qdbus_cast<QVariantMap>(arg);
  }
  return {};
}

// Accepts whatever numeric type a player chose, for example a length sent as a double or as an
// unsigned number. Strings and other types give nullopt and are not parsed.
std::optional<qint64> IntFrom(const QVariant& value) {
  const QVariant v = Plain(value);
  switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::UInt:
    case QMetaType::LongLong:
      return v.toLongLong();
    case QMetaType::ULongLong:
      // Above this limit the conversion to a signed value would come out negative.
      if (v.toULongLong() > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
        return std::nullopt;
      return v.toLongLong();
    case QMetaType::Double: {
      const double d = v.toDouble();
      // The cast below is undefined outside the range of qint64, which ends near 9.22e18; 9e18
      // stays inside it. NaN and infinity are refused as well.
      if (!std::isfinite(d) || std::fabs(d) > 9e18) return std::nullopt;
      return static_cast<qint64>(d);
    }
    default:
      return std::nullopt;
  }
}

// Object paths count as strings, so a track id compares equal whether the player sends it as a
// path or as plain text.
QString StringFrom(const QVariant& value) {
  const QVariant v = Plain(value);
  if (v.metaType() == QMetaType::fromType<QString>()) return v.toString();
  if (v.metaType() == QMetaType::fromType<QDBusObjectPath>())
    return v.value<QDBusObjectPath>().path();
  return {};
}

// An unexpected type gives an empty list, which RefreshTrackList treats as a player without
// tracks.
QList<QDBusObjectPath> PathsFrom(const QVariant& value) {
  const QVariant v = Plain(value);
  if (v.metaType() == QMetaType::fromType<QList<QDBusObjectPath>>())
    return v.value<QList<QDBusObjectPath>>();
  QList<QDBusObjectPath> out;
  if (v.metaType() == QMetaType::fromType<QDBusArgument>()) {
    const auto arg = v.value<QDBusArgument>();
    if (arg.currentSignature() == QLatin1String("ao")) arg >> out;
  }
  return out;
}

QList<QVariantMap> MapsFrom(const QVariant& value) {
  const QVariant v = Plain(value);
  QList<QVariantMap> out;
  if (v.metaType() != QMetaType::fromType<QDBusArgument>()) return out;
  const auto arg = v.value<QDBusArgument>();
  if (arg.currentSignature() != QLatin1String("aa{sv}")) return out;
  arg.beginArray();
  // The size check ends the loop early on an oversized reply; the maps read so far are kept.
  while (!arg.atEnd() && out.size() < kMaxTracks) {
    QVariantMap m;
    arg >> m;
    out.append(m);
  }
  arg.endArray();
  return out;
}

Track TrackFrom(const QVariantMap& metadata) {
  Track t;
  t.url = StringFrom(metadata.value(QStringLiteral("xesam:url"))).toStdString();
  t.title = StringFrom(metadata.value(QStringLiteral("xesam:title"))).toStdString();
  // A missing, unreadable or negative length leaves lengthUs at its default.
  if (auto len = IntFrom(metadata.value(QStringLiteral("mpris:length"))); len && *len >= 0)
    t.lengthUs = *len;
  return t;
}

QString TrackId(const QVariantMap& metadata) {
  return StringFrom(metadata.value(QStringLiteral("mpris:trackid")));
}

// False for the NoTrack id even if other fields are filled in. Otherwise an id, a URL or a title
// is enough, since a player may leave some of them out.
bool Loaded(const QVariantMap& metadata) {
  const QString id = TrackId(metadata);
  if (id == kNoTrack) return false;
  return !id.isEmpty() || !StringFrom(metadata.value(QStringLiteral("xesam:url"))).isEmpty() ||
         !StringFrom(metadata.value(QStringLiteral("xesam:title"))).isEmpty();
}

}  // namespace

MprisFollower::MprisFollower(QDBusConnection bus, QString wanted, WinampAnswers& answers,
                             QObject* parent)
    : QObject(parent), bus_(std::move(bus)), wanted_(std::move(wanted)), answers_(answers) {
  // Lets the user give the full bus name too: "org.mpris.MediaPlayer2.vlc" becomes "vlc".
  if (wanted_.startsWith(kPrefix)) wanted_ = wanted_.mid(kPrefix.size());
  // Needed for the list of paths to be sent as an argument of GetTracksMetadata.
  qDBusRegisterMetaType<QList<QDBusObjectPath>>();
  poll_.setInterval(kPollMs);
  connect(&poll_, &QTimer::timeout, this, &MprisFollower::PollPosition);
}

// Subscribes before asking for the names, so that a player starting in between is seen at least
// once. If both ways report it, the contains check in the reply keeps the entry that is already
// there.
void MprisFollower::Start() {
  bus_.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
               QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
               SLOT(OnNameOwnerChanged(QString, QString, QString)));
  // An empty service name accepts the signal from any sender; the handlers then drop those that
  // ByOwner does not know.
  bus_.connect(QString(), kPath, kProps, QStringLiteral("PropertiesChanged"), this,
               SLOT(OnPropertiesChanged(QDBusMessage)));
  bus_.connect(QString(), kPath, kPlayer, QStringLiteral("Seeked"), this,
               SLOT(OnSeeked(QDBusMessage)));
  for (const char* name :
       {"TrackListReplaced", "TrackAdded", "TrackRemoved", "TrackMetadataChanged"})
    bus_.connect(QString(), kPath, kTrackList, QString::fromLatin1(name), this,
                 SLOT(OnTrackListSignal(QDBusMessage)));

  const auto msg = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(msg, kCallTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
    watcher->deleteLater();
    const QDBusMessage reply = watcher->reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
    for (const QString& name : reply.arguments().first().toStringList())
      if (Wanted(name) && !players_.contains(name)) AddPlayer(name, QString());
  });
  poll_.start();
  Publish();
}

bool MprisFollower::Wanted(const QString& service) const {
  if (!service.startsWith(kPrefix)) return false;
  if (wanted_.isEmpty()) return true;
  const QString suffix = service.mid(kPrefix.size());
  // The dot matters: "vlc" also matches "vlc.instance7", a second instance of the same player, but
  // not "vlcx".
  return suffix == wanted_ || suffix.startsWith(wanted_ + QLatin1Char('.'));
}

void MprisFollower::OnNameOwnerChanged(const QString& name, const QString&,
                                       const QString& newOwner) {
  if (!Wanted(name)) return;
  // A change of owner means another process behind the same name, so the old entry goes with all
  // its state. An empty new owner means the name has left the bus.
  RemovePlayer(name);
  if (!newOwner.isEmpty()) AddPlayer(name, newOwner);
}

void MprisFollower::AddPlayer(const QString& service, const QString& owner) {
  Player& p = players_[service];
  // A number no earlier entry had. Replies remember it, so an answer meant for a former player of
  // the same name is dropped.
  p.generation = ++counter_;
  p.owner = owner;
  // Signals carry the sender's unique name, such as ":1.42", and not the well-known one. For names
  // found through ListNames it has to be asked for, or ByOwner could not match their signals.
  if (owner.isEmpty()) {
    const auto msg = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    auto* watcher = new QDBusPendingCallWatcher(
        bus_.asyncCall(QDBusMessage(msg) << service, kCallTimeoutMs), this);
    const quint64 gen = p.generation;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, service, gen] {
      watcher->deleteLater();
      const QDBusMessage reply = watcher->reply();
      auto it = players_.find(service);
      if (it == players_.end() || it->generation != gen) return;
      if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        it->owner = reply.arguments().first().toString();
    });
  }
  FetchAll(service);
  Choose();
}

void MprisFollower::RemovePlayer(const QString& service) {
  if (players_.remove(service) == 0) return;
  // Cleared so that Choose treats whatever player remains as a new choice and fetches its state.
  if (followed_ == service) followed_.clear();
  Choose();
}

// The pointer leads into players_ and holds only while the entry exists, so callers use it at once
// and do not keep it across a call to the bus.
MprisFollower::Player* MprisFollower::ByOwner(const QString& owner, QString* service) {
  for (auto it = players_.begin(); it != players_.end(); ++it) {
    if (it->owner == owner || it.key() == owner) {
      if (service) *service = it.key();
      return &it.value();
    }
  }
  return nullptr;
}

// Sends a call without blocking. The player is looked up again when the answer comes, and the
// handlers receive that fresh entry: if it has gone or has another generation, neither handler
// runs. Errors and timeouts go to onFail, which may be left out.
void MprisFollower::Call(const QString& service, const QString& interface, const QString& method,
                         const QVariantList& args, Reply onReply, Reply onFail) {
  auto it = players_.find(service);
  if (it == players_.end()) return;
  auto msg = QDBusMessage::createMethodCall(service, kPath, interface, method);
  msg.setArguments(args);
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(msg, kCallTimeoutMs), this);
  const quint64 gen = it->generation;
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, watcher, service, gen, onReply = std::move(onReply), onFail = std::move(onFail)] {
            watcher->deleteLater();
            const QDBusMessage reply = watcher->reply();
            auto p = players_.find(service);
            if (p == players_.end() || p->generation != gen) return;
            if (reply.type() == QDBusMessage::ReplyMessage) {
              if (onReply) onReply(*p, reply.arguments());
            } else if (onFail) {
              onFail(*p, reply.arguments());
            }
          });
}

void MprisFollower::FetchAll(const QString& service) {
  Call(service, kProps, QStringLiteral("GetAll"), {kPlayer},
       [this](Player& p, const QVariantList& args) {
         if (args.isEmpty()) return;
         ApplyPlayerProperties(p, MapFrom(args.first()));
         Choose();
       });
  // HasTrackList belongs to the root interface, so GetAll on the player interface does not bring
  // it. A player that fails this call keeps the value it had.
  Call(service, kProps, QStringLiteral("Get"), {kRoot, QStringLiteral("HasTrackList")},
       [this, service](Player& p, const QVariantList& args) {
         if (args.isEmpty()) return;
         p.hasTrackList = Plain(args.first()).toBool();
         if (p.hasTrackList) RefreshTrackList(service);
         Publish();
       });
}

// Serves full replies and partial change signals alike: a property absent from props keeps its
// value. Position is handled last, so that one arriving together with a new status or track
// survives the resets above it.
void MprisFollower::ApplyPlayerProperties(Player& p, const QVariantMap& props) {
  if (props.contains(QStringLiteral("PlaybackStatus"))) {
    const QString status = StringFrom(props.value(QStringLiteral("PlaybackStatus")));
    // Stamped only on the change into Playing, so a repeated "Playing" does not move a player
    // ahead of one that started later. The counter is shared with the generations; only its
    // growing order matters.
    if (status == QLatin1String("Playing") && p.status != status) p.playingSince = ++counter_;
    // The position runs on from its last sample only while playing: take a fresh one.
    if (status != p.status) p.sampledAt = {};
    p.status = status;
  }
  if (props.contains(QStringLiteral("Metadata"))) {
    const QVariantMap metadata = MapFrom(props.value(QStringLiteral("Metadata")));
    // Another id or URL means another track, whose position starts from zero until sampled. Mere
    // tag updates, such as a late title, leave the position alone.
    if (TrackId(metadata) != TrackId(p.metadata) ||
        StringFrom(metadata.value(QStringLiteral("xesam:url"))) !=
            StringFrom(p.metadata.value(QStringLiteral("xesam:url")))) {
      p.positionUs = 0;
      p.sampledAt = {};
    }
    p.metadata = metadata;
  }
  if (auto rate = props.value(QStringLiteral("Rate")); rate.isValid()) {
    const QVariant v = Plain(rate);
    // Refuses non-numbers, negative rates and absurdly large ones; the last good rate then stays.
    if (v.metaType() == QMetaType::fromType<double>() && std::isfinite(v.toDouble()) &&
        v.toDouble() >= 0 && v.toDouble() <= 1000)
      p.rate = v.toDouble();
  }
  if (auto pos = IntFrom(props.value(QStringLiteral("Position")))) {
    p.positionUs = *pos;
    p.sampledAt = std::chrono::steady_clock::now();
  }
}

void MprisFollower::OnPropertiesChanged(const QDBusMessage& message) {
  QString service;
  Player* p = ByOwner(message.service(), &service);
  const QVariantList args = message.arguments();
  // The signal carries the interface, the changed values and the names of invalidated properties;
  // the third may be missing, the first two not.
  if (p == nullptr || args.size() < 2) return;
  const QString interface = args.at(0).toString();
  const QStringList invalidated = args.size() > 2 ? args.at(2).toStringList() : QStringList();
  const QVariantMap changed = MapFrom(args.at(1));
  if (interface == kPlayer) {
    ApplyPlayerProperties(*p, changed);
    // An invalidated property is named without its new value, so it has to be fetched.
    if (invalidated.contains(QStringLiteral("Metadata")) ||
        invalidated.contains(QStringLiteral("PlaybackStatus")))
      FetchAll(service);
    // The sample was just reset or never taken. Asking now spares the wait for the next tick of
    // the timer.
    if (service == followed_ && p->sampledAt == std::chrono::steady_clock::time_point{})
      FetchPosition(service);
    Choose();
  } else if (interface == kTrackList) {
    RefreshTrackList(service);
  } else if (interface == kRoot && (changed.contains(QStringLiteral("HasTrackList")) ||
                                    invalidated.contains(QStringLiteral("HasTrackList")))) {
    FetchAll(service);
  }
}

void MprisFollower::OnSeeked(const QDBusMessage& message) {
  Player* p = ByOwner(message.service());
  if (p == nullptr || message.arguments().isEmpty()) return;
  // A jump within the track replaces the sample, or the position would go on running from the old
  // place.
  if (auto pos = IntFrom(message.arguments().first())) {
    p->positionUs = *pos;
    p->sampledAt = std::chrono::steady_clock::now();
    Publish();
  }
}

void MprisFollower::OnTrackListSignal(const QDBusMessage& message) {
  QString service;
  Player* p = ByOwner(message.service(), &service);
  if (p == nullptr) return;
  p->hasTrackList = true;  // it just spoke of its track list
  RefreshTrackList(service);
}

// Reads the track ids, then their metadata, in two calls. One refresh runs at a time per player:
// signals that come meanwhile only set trackListDirty, so five of them lead to one further
// refresh, not five.
void MprisFollower::RefreshTrackList(const QString& service) {
  auto it = players_.find(service);
  if (it == players_.end() || !it->hasTrackList) return;
  if (it->trackListPending) {
    it->trackListDirty = true;
    return;
  }
  it->trackListPending = true;
  // Both success and failure end here. The pending flag must be cleared before the repeated
  // refresh, which would otherwise only mark the list dirty again and never start.
  auto done = [this, service](Player& p) {
    p.trackListPending = false;
    if (p.trackListDirty) {
      p.trackListDirty = false;
      RefreshTrackList(service);
    }
    Publish();
  };
  // After a failure the former list stays in place.
  auto fail = [done](Player& p, const QVariantList&) { done(p); };
  Call(
      service, kProps, QStringLiteral("Get"), {kTrackList, QStringLiteral("Tracks")},
      [this, service, done, fail](Player& p, const QVariantList& args) {
        QList<QDBusObjectPath> ids =
            args.isEmpty() ? QList<QDBusObjectPath>() : PathsFrom(args.first());
        if (ids.size() > kMaxTracks) ids.resize(kMaxTracks);
        if (ids.isEmpty()) {
          p.trackIds.clear();
          p.tracks.clear();
          return done(p);
        }
        Call(
            service, kTrackList, QStringLiteral("GetTracksMetadata"), {QVariant::fromValue(ids)},
            [ids, done](Player& q, const QVariantList& reply) {
              // Matched by id, because the reply may leave out tracks or order them differently.
              QMap<QString, QVariantMap> byId;
              for (const QVariantMap& m : MapsFrom(reply.isEmpty() ? QVariant() : reply.first()))
                byId.insert(TrackId(m), m);
              q.trackIds.clear();
              q.tracks.clear();
              for (const QDBusObjectPath& id : ids) {
                q.trackIds.append(id.path());
                // An id without metadata gets an empty Track. That keeps trackIds and tracks equal
                // in length and order, which Publish relies on when it uses an index from one in
                // the other.
                q.tracks.push_back(TrackFrom(byId.value(id.path())));
              }
              done(q);
            },
            fail);
      },
      fail);
}

void MprisFollower::FetchPosition(const QString& service) {
  auto it = players_.find(service);
  if (it == players_.end() || it->positionPending) return;
  // The timer ticks every 250 ms but a call may take 500 ms; the flag keeps requests to a slow
  // player from piling up. Both handlers clear it.
  it->positionPending = true;
  Call(
      service, kProps, QStringLiteral("Get"), {kPlayer, QStringLiteral("Position")},
      [this](Player& p, const QVariantList& args) {
        p.positionPending = false;
        if (auto pos = args.isEmpty() ? std::nullopt : IntFrom(args.first())) {
          p.positionUs = *pos;
          p.sampledAt = std::chrono::steady_clock::now();
          Publish();
        }
      },
      [](Player& p, const QVariantList&) { p.positionPending = false; });
}

void MprisFollower::PollPosition() {
  auto it = players_.find(followed_);
  if (it == players_.end()) return;
  // A paused or stopped player is asked only until it has given one sample, since its position
  // then stands still.
  if (it->status == QLatin1String("Playing") ||
      it->sampledAt == std::chrono::steady_clock::time_point{})
    FetchPosition(followed_);
}

void MprisFollower::Choose() {
  // The player that started playing last; while none plays, the one followed so far, then one
  // that is paused, then any.
  QString best;
  quint64 latest = 0;
  for (auto it = players_.cbegin(); it != players_.cend(); ++it)
    if (it->status == QLatin1String("Playing") && it->playingSince >= latest)
      latest = it->playingSince, best = it.key();
  if (best.isEmpty() && players_.contains(followed_)) best = followed_;
  for (auto it = players_.cbegin(); best.isEmpty() && it != players_.cend(); ++it)
    if (it->status == QLatin1String("Paused")) best = it.key();
  if (best.isEmpty() && !players_.isEmpty()) best = players_.firstKey();
  // Runs its body only when the choice changes. FetchAll's reply calls Choose again, which then
  // finds the same player and so does not fetch forever. The fetch is needed because only the
  // followed player's position is kept fresh.
  if (best != followed_) {
    followed_ = best;
    if (!best.isEmpty()) FetchAll(best);
    emit FollowedChanged(best);
  }
  Publish();
}

void MprisFollower::Publish() {
  PlayerView view;
  auto it = players_.find(followed_);
  // Without a followed player or a loaded track the default view goes out, which clears what was
  // shown before.
  if (it != players_.end() && Loaded(it->metadata)) {
    const Player& p = *it;
    const Track current = TrackFrom(p.metadata);
    // With ids a, b, c and b playing, the index is 1 and all three tracks are published. If the
    // player has no list or its list does not hold the current track yet, the index is -1 and the
    // view gets that track as its single entry.
    const qsizetype index = p.hasTrackList ? p.trackIds.indexOf(TrackId(p.metadata)) : -1;
    if (index >= 0 && static_cast<std::size_t>(index) < p.tracks.size()) {
      view.entries = p.tracks;
      view.entries[static_cast<std::size_t>(index)] = current;  // the freshest word on it
      view.current = static_cast<int>(index);
    } else {
      view.entries = {current};
    }
    view.positionUs = p.positionUs;
    view.sampledAt = p.sampledAt;
    // Without a sample there is no time to count from, so the player is not reported as playing
    // until one arrives.
    view.playing = p.status == QLatin1String("Playing") &&
                   p.sampledAt != std::chrono::steady_clock::time_point{};
    view.rate = p.rate;
    // Comes before the two copies below, since for a URL without a local file it sets them at
    // once. While a file is being read the former pair still goes out; its URL tells which track
    // it belongs to.
    RequestRates(current.url);
    view.ratesUrl = ratesUrl_;
    view.rates = rates_;
  }
  answers_.Publish(std::move(view));
}

void MprisFollower::RequestRates(const std::string& url) {
  // Publish runs several times a second, so the URL is noted when asked for, not when answered;
  // otherwise each call would start another read of the same file.
  if (url == ratesAsked_) return;
  ratesAsked_ = url;
  const auto path = LocalPathFromFileUrl(url);
  if (!path) {
    ratesUrl_ = url;
    rates_ = {};
    return;
  }
  // Reading the file can take a moment: off this thread, and only the latest request counts.
  QPointer<MprisFollower> self(this);
  QThreadPool::globalInstance()->start([self, url, file = *path] {
    const AudioRates rates = ReadAudioRates(file);
    QMetaObject::invokeMethod(
        self.data(),
        [self, url, rates] {
          // Back on the follower's thread. If track A is still being read when B is asked for, A's
          // late result no longer matches ratesAsked_ and is dropped.
          if (!self || self->ratesAsked_ != url) return;
          self->ratesUrl_ = url;
          self->rates_ = rates;
          self->Publish();
        },
        Qt::QueuedConnection);
  });
}

}  // namespace pixelune::mpris
