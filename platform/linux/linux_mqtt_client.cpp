#include "linux_mqtt_client.h"

#include <mosquitto.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "common/numbers.h"
#include "system_error.h"

namespace pixelune {

namespace {

constexpr int kKeepAliveS = 30;
// How long a connection's thread waits in one pass of its loop when nothing comes. Ending a
// subscription wakes it at once through its connection; one still being made notices
// within this.
constexpr int kLoopWaitMs = 1000;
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
  Connection(const MqttBroker& b, const std::string& t)
      : broker(b), topic(t), ready(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    thread = std::thread([this] { Run(); });
  }
  ~Connection() {
    End();
    thread.join();
    if (ready >= 0) ::close(ready);
  }

  // Under `mutex`: the reading changed. One write until it is read, whatever the flood.
  void Changed() {
    if (signalled) return;
    signalled = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto w = ::write(ready, &one, sizeof one);
  }
  MqttReading Take() {
    std::lock_guard lock(mutex);
    if (signalled) {
      std::uint64_t n = 0;
      [[maybe_unused]] const auto r = ::read(ready, &n, sizeof n);
      signalled = false;
    }
    return reading;
  }

  void End() {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    wake.notify_one();
    // Queued for the connection's thread, which wakes for it. Never under `mutex`: the
    // callbacks take that one while the library holds its own.
    std::lock_guard life(lifeMutex);
    if (client) mosquitto_disconnect(client);
  }
  bool Stopping() {
    std::lock_guard lock(mutex);
    return stop;
  }
  void SetError(std::string text) {
    std::lock_guard lock(mutex);
    reading.connected = false;
    reading.error = std::move(text);
    Changed();
  }

  void Run();
  void Session(mosquitto* m);

  // The callbacks, on this connection's thread.
  void OnConnect(mosquitto* m, int code) {
    if (code != 0) {
      refused = true;
      SetError(MqttRefusalText(code));
      return;
    }
    connectedOnce = true;
    {
      std::lock_guard lock(mutex);
      reading.connected = true;
      reading.error.clear();
      Changed();
    }
    // A retained message comes as soon as the broker takes this.
    mosquitto_subscribe(m, nullptr, topic.c_str(), 0);
  }
  void OnSubscribe(int count, const int* granted) {
    // 0x80: the broker refused this topic to this client.
    if (count > 0 && granted[0] == 0x80) {
      std::lock_guard lock(mutex);
      reading.error = "abonnement à « " + topic + " » refusé par le serveur";
      Changed();
    }
  }
  void OnMessage(const mosquitto_message* msg) {
    std::lock_guard lock(mutex);
    // Only the latest is kept, in the same buffer: a flood costs no memory.
    if (!reading.payload) reading.payload.emplace();
    reading.payload->assign(static_cast<const char*>(msg->payload),
                            static_cast<std::size_t>(std::max(msg->payloadlen, 0)));
    ++reading.count;
    Changed();
  }

  const MqttBroker broker;
  const std::string topic;
  std::mutex mutex;
  std::condition_variable wake;
  MqttReading reading;     // under `mutex`
  bool stop = false;       // under `mutex`
  bool signalled = false;  // under `mutex`: `ready` has been written since the last Take
  const int ready;         // an eventfd
  std::atomic<bool> finished{false};
  std::mutex lifeMutex;
  mosquitto* client = nullptr;  // under `lifeMutex`: while the thread has one
  // This thread's own.
  bool refused = false, connectedOnce = false;
  std::thread thread;  // last: started once the rest is built
};

void LinuxMqttClient::Connection::Run() {
  if (mosquitto_sub_topic_check(topic.c_str()) != MOSQ_ERR_SUCCESS) {
    SetError("sujet MQTT « " + topic + " » mal formé");
    finished = true;
    return;
  }
  // A client name the broker makes up, and no session kept between connections.
  mosquitto* m = mosquitto_new(nullptr, true, this);
  if (!m) {
    SetError(MqttErrorText(MOSQ_ERR_NOMEM, 0));
    finished = true;
    return;
  }
  // Other threads may queue a disconnection: the library then locks, and wakes the loop.
  mosquitto_threaded_set(m, true);
  {
    std::lock_guard life(lifeMutex);
    client = m;
  }
  Session(m);
  {
    std::lock_guard life(lifeMutex);
    client = nullptr;
  }
  mosquitto_destroy(m);
  finished = true;
}

void LinuxMqttClient::Connection::Session(mosquitto* m) {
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
    if (rc != MOSQ_ERR_SUCCESS) {
      SetError(rc == MOSQ_ERR_INVAL ? "certificats illisibles" : MqttErrorText(rc, errno));
      return;
    }
  }
  auto pause = std::chrono::steady_clock::duration(kFirstPause);
  while (!Stopping()) {
    refused = connectedOnce = false;
    int rc = mosquitto_connect_async(m, broker.host.c_str(), broker.port, kKeepAliveS);
    while (rc == MOSQ_ERR_SUCCESS && !Stopping()) rc = mosquitto_loop(m, kLoopWaitMs, 1);
    const int err = errno;
    if (Stopping()) break;
    // A refusal already has its words; the connection it closes says nothing more.
    if (!refused) SetError(MqttErrorText(rc, err));
    mosquitto_disconnect(m);
    if (connectedOnce) pause = kFirstPause;
    std::unique_lock lock(mutex);
    wake.wait_for(lock, pause, [this] { return stop; });
    pause = std::min<std::chrono::steady_clock::duration>(pause * 2, kLongestPause);
  }
  mosquitto_disconnect(m);
}

LinuxMqttClient::LinuxMqttClient() {
  std::call_once(mosquittoInit, [] { mosquitto_lib_init(); });
}

LinuxMqttClient::~LinuxMqttClient() {
  // Every thread told first, so they end together.
  for (auto& [id, c] : live_) c->End();
  for (auto& c : ending_) c->End();
}

MqttClient::Id LinuxMqttClient::Subscribe(const MqttBroker& broker, const std::string& topic) {
  Reap();
  const Id id = ++last_;
  live_.emplace(id, std::make_unique<Connection>(broker, topic));
  return id;
}

void LinuxMqttClient::Unsubscribe(Id id) {
  const auto it = live_.find(id);
  if (it != live_.end()) {
    it->second->End();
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
  return it == live_.end() ? -1 : it->second->ready;
}

void LinuxMqttClient::Reap() {
  std::erase_if(ending_, [](const std::unique_ptr<Connection>& c) { return c->finished.load(); });
}

}  // namespace pixelune
