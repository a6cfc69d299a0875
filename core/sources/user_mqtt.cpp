#include "sources/user_mqtt.h"

#include "common/cp1252.h"
#include "common/json_field.h"
#include "common/numbers.h"
#include "sources/user_password.h"

namespace pixelune {
namespace {

constexpr std::int64_t kMsNs = 1'000'000;
// A busy topic is looked at no more often than this: what comes meanwhile waits in the
// connection and only the latest is taken, so the loop is woken, and the line redrawn, twice
// a second at most whatever the rate (which costs more than a display can show).
constexpr std::int64_t kMinGapNs = 500 * kMsNs;
// A password file refused is looked at again this often, so that putting it right is enough.
constexpr std::int64_t kRetryNs = 10'000 * kMsNs;
constexpr int kPort = 1883, kTlsPort = 8883;
// A retained message comes right behind the broker's taking of the subscription; none within
// this after it, there is none.
constexpr std::int64_t kRetainedGraceNs = 500 * kMsNs;

class MqttFetcher : public UserVariableFetcher {
 public:
  MqttFetcher(const UserVariable& v, MqttClient& mqtt, FileSystem* fs)
      : def_(v), mqtt_(mqtt), fs_(fs) {}
  ~MqttFetcher() override {
    if (id_) mqtt_.Unsubscribe(id_);
  }

  bool Pump(std::int64_t nowNs) override {
    const FetchOutcome before = outcome_;
    if (!id_) {
      if (nowNs < retryNs_) return false;
      Subscribe(nowNs);
      return outcome_ != before;
    }
    if (nowNs < holdNs_) return false;
    holding_ = false;
    const MqttReading r = mqtt_.Read(id_);
    if (!r.subscribed) subscribedNs_ = 0;
    if (r.subscribed && subscribedNs_ == 0) subscribedNs_ = nowNs;
    noRetained_ = r.subscribed && !r.payload && nowNs - subscribedNs_ >= kRetainedGraceNs;
    if (r.count != seen_ && r.payload) {
      seen_ = r.count;
      value_ = Evaluate(*r.payload);
      // What comes during the gap waits for its end; only the latest is read then.
      holdNs_ = nowNs + kMinGapNs;
      holding_ = true;
    }
    if (!r.error.empty())
      outcome_ = {FetchOutcome::State::kError, Utf8ToCp1252(r.error)};
    else if (r.connected || value_.state != FetchOutcome::State::kNone)
      outcome_ = value_;
    return outcome_ != before;
  }

  void Waits(std::vector<DescriptorWait>& out) const override {
    if (id_ && !holding_) out.push_back({.descriptor = mqtt_.Descriptor(id_), .read = true});
  }
  std::int64_t NextDueNs() const override {
    if (!id_) return retryNs_;
    return holding_ ? holdNs_ : kNeverNs;
  }
  const FetchOutcome& Latest() const override { return outcome_; }
  std::string Awaiting() const override {
    if (!noRetained_ || outcome_.state != FetchOutcome::State::kNone) return {};
    return "connect\xE9, mais le serveur n'a aucun message retenu sur ce sujet : la valeur "
           "viendra avec le prochain qui y sera publi\xE9";
  }

 private:
  void Subscribe(std::int64_t nowNs) {
    retryNs_ = kNeverNs;
    MqttBroker broker{.host = Cp1252ToUtf8(def_.host), .tls = def_.tls};
    const int port = def_.port ? def_.port : def_.tls ? kTlsPort : kPort;
    if (port < 1 || port > 65535) {
      outcome_ = {FetchOutcome::State::kError, "le port " + IntText(port) + " n'existe pas"};
      return;
    }
    broker.port = static_cast<std::uint16_t>(port);
    // As a password file: in the settings folder unless the path says otherwise.
    if (def_.tls && !def_.caFile.empty())
      broker.caFile = (def_.caFile.starts_with('/') || !fs_ ? std::string() : fs_->SettingsDir()) +
                      Cp1252ToUtf8(def_.caFile);
    if (!def_.user.empty()) {
      broker.user = Cp1252ToUtf8(def_.user);
      if (!def_.passwordFile.empty()) {
        std::string why = fs_ ? ReadUserPassword(*fs_, def_.passwordFile, broker.password)
                              : "aucun dossier de param\xE8tres";
        if (!why.empty()) {
          outcome_ = {FetchOutcome::State::kError, std::move(why)};
          retryNs_ = nowNs + kRetryNs;
          return;
        }
      }
    }
    id_ = mqtt_.Subscribe(broker, Cp1252ToUtf8(def_.topic));
  }

  FetchOutcome Evaluate(const std::string& payload) const {
    using State = FetchOutcome::State;
    if (!def_.field.empty()) {
      std::string error;
      const auto value = JsonField(payload, def_.field, error);
      if (!value) return {State::kError, error};
      return {State::kValue, ValueText(Cp1252ToUtf8(*value))};
    }
    // An empty message is a value: a state can be blank.
    if (payload.empty()) return {State::kValue, {}};
    const auto line = LineOf(payload, def_.line);
    if (!line) return {State::kError, "le message n'a pas de ligne " + IntText(def_.line)};
    return {State::kValue, ValueText(*line)};
  }

  const UserVariable def_;
  MqttClient& mqtt_;
  FileSystem* fs_;
  MqttClient::Id id_ = 0;
  std::int64_t retryNs_ = 0;  // when to subscribe: at once, then only after a refused password
  std::uint64_t seen_ = 0;    // the client's count of messages last read
  std::int64_t holdNs_ = 0;
  bool holding_ = false;
  std::int64_t subscribedNs_ = 0;  // when the broker was first seen to take the subscription
  bool noRetained_ = false;
  FetchOutcome value_;  // from the last message
  FetchOutcome outcome_;
};

}  // namespace

std::unique_ptr<UserVariableFetcher> MakeMqttFetcher(const UserVariable& v,
                                                     const UserVariableServices& services) {
  if (!services.mqtt) return nullptr;
  return std::make_unique<MqttFetcher>(v, *services.mqtt, services.fs);
}

}  // namespace pixelune
