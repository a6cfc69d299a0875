#pragma once
// Follows the MPRIS2 players on the session bus: the one that plays (or the one the user
// named), switching as players come, go, start and stop. Every call to a player is
// asynchronous with a time-out, so a hung player only leaves its last known state; what is
// known is published to WinampAnswers for the window-message server's thread.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <chrono>
#include <functional>

#include "winamp_answers.h"

namespace pixelune::mpris {

class MprisFollower : public QObject {
  Q_OBJECT

 public:
  // `wanted`: a player's name after "org.mpris.MediaPlayer2." (its instances match too), or
  // empty to follow whichever plays.
  MprisFollower(QDBusConnection bus, QString wanted, WinampAnswers& answers,
                QObject* parent = nullptr);
  void Start();
  QString Followed() const { return followed_; }

 signals:
  void FollowedChanged(const QString& service);

 private slots:
  void OnNameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);
  void OnPropertiesChanged(const QDBusMessage& message);
  void OnSeeked(const QDBusMessage& message);
  void OnTrackListSignal(const QDBusMessage& message);
  void PollPosition();

 private:
  struct Player {
    quint64 generation = 0;
    QString owner;
    QString status;
    quint64 playingSince = 0;
    QVariantMap metadata;
    qint64 positionUs = 0;
    std::chrono::steady_clock::time_point sampledAt{};
    double rate = 1.0;
    bool hasTrackList = false;
    QStringList trackIds;
    std::vector<Track> tracks;
    bool positionPending = false, trackListPending = false, trackListDirty = false;
  };
  using Reply = std::function<void(Player&, const QVariantList&)>;

  bool Wanted(const QString& service) const;
  void AddPlayer(const QString& service, const QString& owner);
  void RemovePlayer(const QString& service);
  Player* ByOwner(const QString& owner, QString* service = nullptr);
  // Calls a method of the player's object; `onReply` runs only on a good reply from the same
  // player instance, `onFail` on an error or time-out.
  void Call(const QString& service, const QString& interface, const QString& method,
            const QVariantList& args, Reply onReply, Reply onFail = {});
  void FetchAll(const QString& service);
  void FetchPosition(const QString& service);
  void RefreshTrackList(const QString& service);
  void ApplyPlayerProperties(Player& p, const QVariantMap& props);
  void Choose();
  void Publish();
  void RequestRates(const std::string& url);

  QDBusConnection bus_;
  QString wanted_;
  WinampAnswers& answers_;
  QMap<QString, Player> players_;
  QString followed_;
  quint64 counter_ = 0;
  QTimer poll_;
  std::string ratesUrl_, ratesAsked_;
  AudioRates rates_;
};

}  // namespace pixelune::mpris
