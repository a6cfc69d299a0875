#include "linux_mqtt_client.h"

#include <mosquitto.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

#include "common/numbers.h"
#include "system_error.h"

namespace pixelune {

namespace {

// How long a connection may stay quiet before the library pings the broker, by default:
// short enough that a broker gone silent is noticed well within half a minute.
constexpr int kKeepAliveS = 15;
// The longest a flood is read in one pass, so the loop goes on.
constexpr auto kLongestRead = std::chrono::milliseconds(2);
// How long the connector waits in one pass for the broker's answer; a subscription ended
// meanwhile is noticed within this.
constexpr int kConnectWaitMs = 250;
constexpr auto kFirstPause = std::chrono::seconds(1);
constexpr auto kLongestPause = std::chrono::seconds(30);
constexpr const char* kSystemCertificates = "/etc/ssl/certs";

std::once_flag mosquittoInit;

}  // namespace

std::string MqttErrorText(int mosqResult, int savedErrno) {
  switch (mosqResult) {
    case MOSQ_ERR_ERRNO:
      return SystemErrorText(savedErrno);
    case MOSQ_ERR_EAI:
      return "nom de serveur inconnu";
    case MOSQ_ERR_TLS:
      return "échec de la connexion chiffrée";
    case MOSQ_ERR_CONN_LOST:
      return "connexion perdue";
    case MOSQ_ERR_NO_CONN:
      return "non connecté";
    case MOSQ_ERR_KEEPALIVE:
      return "le serveur ne répond plus";
    case MOSQ_ERR_PROTOCOL:
    case MOSQ_ERR_MALFORMED_PACKET:
      return "réponse du serveur incompréhensible";
    case MOSQ_ERR_INVAL:
      return "adresse du serveur invalide";
    case MOSQ_ERR_NOMEM:
      return "mémoire insuffisante";
    default:
      return "erreur MQTT " + IntText(mosqResult);
  }
}

std::string MqttRefusalText(int connackCode) {
  switch (connackCode) {
    case 1:
      return "version du protocole refusée par le serveur";
    case 2:
      return "identifiant de client refusé par le serveur";
    case 3:
      return "serveur indisponible";
    case 4:
      return "nom d'utilisateur ou mot de passe refusé";
    case 5:
      return "connexion non autorisée par le serveur";
    default:
      return "connexion refusée par le serveur (code " + IntText(connackCode) + ")";
  }
}

struct LinuxMqttClient::Connection {
  Connection(const MqttBroker& b, const std::string& t, int keepAliveS)
      : broker(b),
        topic(t),
        keepAlive(keepAliveS),
        // The ping goes out within a look of the keepalive, and has the rest to come back.
        silentLimit(std::chrono::milliseconds(keepAliveS * 1400)),
        lookAfter(std::chrono::milliseconds(keepAliveS * 200)),
        poll(::epoll_create1(EPOLL_CLOEXEC)),
        done(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
        timer(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {
    Watch(done, EPOLLIN);
    Watch(timer, EPOLLIN);
    Begin();
  }
  ~Connection() {
    stop = true;
    if (connector.joinable()) connector.join();
    if (m) {
      if (phase == Phase::kUp) mosquitto_disconnect(m);
      mosquitto_destroy(m);
    }
    for (int fd : {poll, done, timer})
      if (fd >= 0) ::close(fd);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  enum class Phase {
    kConnecting,  // the connector thread has the client
    kUp,          // the loop has it
    kPausing,     // until the timer, before the next try
    kOver,        // nothing more can come (a topic or a setting refused)
  };

  // Whether the connection can be dropped now; one whose connector still runs is kept until
  // that thread is done.
  bool Idle() const { return phase != Phase::kConnecting || connectorDone.load(); }

  // Everything that is ready, without waiting, then where the subscription stands.
  MqttReading Take() {
    epoll_event events[3];
    const int n = ::epoll_wait(poll, events, 3, 0);
    bool socketReady = false, timed = false, connected = false;
    for (int i = 0; i < n; ++i) {
      if (events[i].data.fd == done) connected = true;
      if (events[i].data.fd == timer) timed = true;
      if (events[i].data.fd == watched) socketReady = true;
    }
    if (timed) {
      std::uint64_t ticks = 0;
      [[maybe_unused]] const auto r = ::read(timer, &ticks, sizeof ticks);
    }
    if (connected) Connected();
    if (phase == Phase::kPausing && timed) Begin();
    if (phase == Phase::kUp) Serve(socketReady);
    std::lock_guard lock(mutex);
    return reading;
  }

  void Watch(int fd, std::uint32_t events) {
    epoll_event e{};
    e.events = events;
    e.data.fd = fd;
    ::epoll_ctl(poll, EPOLL_CTL_ADD, fd, &e);
  }
  // The client's socket in the watched set, for reading and, while something waits to go
  // out, writing; -1 for none.
  void WatchSocket(int fd, bool write) {
    if (fd != watched && watched >= 0) ::epoll_ctl(poll, EPOLL_CTL_DEL, watched, nullptr);
    if (fd < 0) {
      watched = -1;
      return;
    }
    epoll_event e{};
    e.events = EPOLLIN | (write ? EPOLLOUT : 0u);
    e.data.fd = fd;
    if (fd != watched) {
      ::epoll_ctl(poll, EPOLL_CTL_ADD, fd, &e);
    } else if (write != watchedWrite) {
      ::epoll_ctl(poll, EPOLL_CTL_MOD, fd, &e);
    }
    watched = fd;
    watchedWrite = write;
  }
  void Arm(std::chrono::nanoseconds after) {
    itimerspec t{};
    t.it_value.tv_sec = static_cast<time_t>(after.count() / 1'000'000'000);
    t.it_value.tv_nsec = static_cast<long>(after.count() % 1'000'000'000);
    if (t.it_value.tv_sec == 0 && t.it_value.tv_nsec == 0) t.it_value.tv_nsec = 1;
    ::timerfd_settime(timer, 0, &t, nullptr);
  }

  void SetError(std::string text) {
    std::lock_guard lock(mutex);
    reading.connected = reading.subscribed = false;
    reading.error = std::move(text);
  }

  // Nothing more will come: one wake-up for the loop to read why.
  void Over(std::string why) {
    SetError(std::move(why));
    phase = Phase::kOver;
    Arm(std::chrono::nanoseconds(0));
  }

  // A new client and its connector thread, which resolves the name, connects and waits for
  // the broker's answer: the name's look-up and a TLS handshake would hold the loop.
  void Begin() {
    if (!m) {
      if (mosquitto_sub_topic_check(topic.c_str()) != MOSQ_ERR_SUCCESS) {
        Over("sujet MQTT « " + topic + " » mal formé");
        return;
      }
      // A client name the broker makes up, and no session kept between connections.
      m = mosquitto_new(nullptr, true, this);
      if (!m) {
        Over(MqttErrorText(MOSQ_ERR_NOMEM, 0));
        return;
      }
      if (std::string why = Prepare(); !why.empty()) {
        Over(std::move(why));
        return;
      }
    }
    phase = Phase::kConnecting;
    refused = answered = accepted = false;
    connectorDone = false;
    connector = std::thread([this] { Connect(); });
  }
  std::string Prepare();
  void Connect();
  void Connected();
  void Serve(bool socketReady);
  void Lost(int rc, int err);

  // The callbacks, on the connector thread until the broker has answered, then on the loop's.
  void OnConnect(mosquitto* mq, int code) {
    answered = true;
    if (code != 0) {
      refused = true;
      SetError(MqttRefusalText(code));
      return;
    }
    accepted = true;
    {
      std::lock_guard lock(mutex);
      reading.connected = true;
      reading.error.clear();
    }
    // A retained message comes as soon as the broker takes this.
    mosquitto_subscribe(mq, nullptr, topic.c_str(), 0);
  }
  void OnSubscribe(int count, const int* granted) {
    // 0x80: the broker refused this topic to this client.
    std::lock_guard lock(mutex);
    if (count > 0 && granted[0] == 0x80)
      reading.error = "abonnement à « " + topic + " » refusé par le serveur";
    else
      reading.subscribed = true;
  }
  void OnMessage(const mosquitto_message* msg) {
    std::lock_guard lock(mutex);
    // Only the latest is kept, in the same buffer: a flood costs no memory.
    if (!reading.payload) reading.payload.emplace();
    reading.payload->assign(static_cast<const char*>(msg->payload),
                            static_cast<std::size_t>(std::max(msg->payloadlen, 0)));
    ++reading.count;
  }

  const MqttBroker broker;
  const std::string topic;
  const int keepAlive;
  // Quiet for longer than this, even to its ping, a broker counts as gone: sooner than the
  // library's own look, which takes a second keepalive.
  const std::chrono::steady_clock::duration silentLimit;
  // How often a connection with nothing coming is looked at, so its ping goes out in time.
  const std::chrono::steady_clock::duration lookAfter;
  const int poll;   // an epoll set: what the loop waits on
  const int done;   // an eventfd: the connector is through
  const int timer;  // a timerfd: the pause before a try, the keepalive's look
  mosquitto* m = nullptr;
  Phase phase = Phase::kConnecting;
  std::thread connector;
  std::atomic<bool> stop{false}, connectorDone{false};
  // Written by the connector, read by the loop once it has joined it.
  int connectRc = MOSQ_ERR_SUCCESS, connectErrno = 0;
  std::atomic<bool> answered{false}, accepted{false}, refused{false};
  int watched = -1;  // the socket in `poll`
  bool watchedWrite = false;
  std::chrono::steady_clock::time_point lastIn;  // when the broker last sent anything
  std::chrono::steady_clock::duration pause = kFirstPause;
  std::mutex mutex;  // the reading, which the callbacks write on either thread
  MqttReading reading;
};

std::string LinuxMqttClient::Connection::Prepare() {
  mosquitto_connect_callback_set(m, [](mosquitto* mq, void* self, int code) {
    static_cast<Connection*>(self)->OnConnect(mq, code);
  });
  mosquitto_subscribe_callback_set(m,
                                   [](mosquitto*, void* self, int, int count, const int* granted) {
                                     static_cast<Connection*>(self)->OnSubscribe(count, granted);
                                   });
  mosquitto_message_callback_set(m, [](mosquitto*, void* self, const mosquitto_message* msg) {
    static_cast<Connection*>(self)->OnMessage(msg);
  });
  if (!broker.user.empty())
    mosquitto_username_pw_set(m, broker.user.c_str(),
                              broker.password.empty() ? nullptr : broker.password.c_str());
  if (broker.tls) {
    const int rc =
        broker.caFile.empty()
            ? mosquitto_tls_set(m, nullptr, kSystemCertificates, nullptr, nullptr, nullptr)
            : mosquitto_tls_set(m, broker.caFile.c_str(), nullptr, nullptr, nullptr, nullptr);
    if (rc != MOSQ_ERR_SUCCESS)
      return rc == MOSQ_ERR_INVAL ? "certificats illisibles" : MqttErrorText(rc, errno);
  }
  return {};
}

void LinuxMqttClient::Connection::Connect() {
  int rc = mosquitto_connect_async(m, broker.host.c_str(), broker.port, keepAlive);
  int err = errno;
  // A broker that never answers is given up by the library after the keepalive.
  while (rc == MOSQ_ERR_SUCCESS && !answered && !stop) {
    rc = mosquitto_loop(m, kConnectWaitMs, 1);
    err = errno;
  }
  connectRc = rc;
  connectErrno = err;
  connectorDone = true;
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto w = ::write(done, &one, sizeof one);
}

void LinuxMqttClient::Connection::Connected() {
  std::uint64_t n = 0;
  [[maybe_unused]] const auto r = ::read(done, &n, sizeof n);
  if (!connector.joinable()) return;
  connector.join();
  if (accepted && mosquitto_socket(m) >= 0) {
    phase = Phase::kUp;
    pause = kFirstPause;
    lastIn = std::chrono::steady_clock::now();
    Serve(false);
    return;
  }
  Lost(connectRc == MOSQ_ERR_SUCCESS ? MOSQ_ERR_CONN_LOST : connectRc, connectErrno);
}

void LinuxMqttClient::Connection::Serve(bool socketReady) {
  const auto now = std::chrono::steady_clock::now();
  int rc = MOSQ_ERR_SUCCESS;
  // What came since the last look, all of it when it is little: the loop waits on the
  // socket only between two looks, so a busy topic costs one pass per look, not one per
  // message. A flood is read for a bounded time per pass and keeps the socket ready.
  if (socketReady) {
    const int fd = mosquitto_socket(m);
    int pending = 0;
    for (int n = 0; rc == MOSQ_ERR_SUCCESS; ++n) {
      rc = mosquitto_loop_read(m, 1);
      if (rc != MOSQ_ERR_SUCCESS || ::ioctl(fd, FIONREAD, &pending) != 0 || pending <= 0) break;
      if (n % 64 == 63 && std::chrono::steady_clock::now() - now > kLongestRead) break;
    }
    lastIn = now;
  }
  if (rc == MOSQ_ERR_SUCCESS && mosquitto_want_write(m)) rc = mosquitto_loop_write(m, 1);
  if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_loop_misc(m);
  if (rc == MOSQ_ERR_SUCCESS && now - lastIn > silentLimit) rc = MOSQ_ERR_KEEPALIVE;
  const int err = errno;
  if (rc != MOSQ_ERR_SUCCESS || mosquitto_socket(m) < 0) return Lost(rc, err);
  WatchSocket(mosquitto_socket(m), mosquitto_want_write(m));
  Arm(lookAfter);
}

void LinuxMqttClient::Connection::Lost(int rc, int err) {
  WatchSocket(-1, false);
  // A refusal already has its words; the connection it closes says nothing more.
  if (!refused) SetError(MqttErrorText(rc == MOSQ_ERR_SUCCESS ? MOSQ_ERR_CONN_LOST : rc, err));
  mosquitto_disconnect(m);
  phase = Phase::kPausing;
  Arm(pause);
  pause = std::min<std::chrono::steady_clock::duration>(pause * 2, kLongestPause);
}

LinuxMqttClient::LinuxMqttClient() : LinuxMqttClient(kKeepAliveS) {}

LinuxMqttClient::LinuxMqttClient(int keepAliveS) : keepAliveS_(keepAliveS) {
  std::call_once(mosquittoInit, [] { mosquitto_lib_init(); });
}

LinuxMqttClient::~LinuxMqttClient() {
  // Every connector told first, so they end together.
  for (auto& [id, c] : live_) c->stop = true;
  for (auto& c : ending_) c->stop = true;
}

MqttClient::Id LinuxMqttClient::Subscribe(const MqttBroker& broker, const std::string& topic) {
  Reap();
  const Id id = ++last_;
  live_.emplace(id, std::make_unique<Connection>(broker, topic, keepAliveS_));
  return id;
}

void LinuxMqttClient::Unsubscribe(Id id) {
  const auto it = live_.find(id);
  if (it != live_.end()) {
    it->second->stop = true;
    ending_.push_back(std::move(it->second));
    live_.erase(it);
  }
  Reap();
}

MqttReading LinuxMqttClient::Read(Id id) {
  const auto it = live_.find(id);
  if (it == live_.end()) return {};
  return it->second->Take();
}

int LinuxMqttClient::Descriptor(Id id) const {
  const auto it = live_.find(id);
  return it == live_.end() ? -1 : it->second->poll;
}

void LinuxMqttClient::Reap() {
  std::erase_if(ending_, [](const std::unique_ptr<Connection>& c) { return c->Idle(); });
}

}  // namespace pixelune
