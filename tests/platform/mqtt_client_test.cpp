#include <gtest/gtest.h>
#include <poll.h>

#include "helpers/free_port.h"
#include "helpers/temp_dir.h"
#include "linux_mqtt_client.h"
#include "platform/mqtt_broker.h"
#include "platform/peer_program.h"
#include "platform/test_certificates.h"

namespace pixelune {
namespace {

using testing::MqttBrokerPeer;
using testing::MqttPublisher;
using testing::TempDir;
using testing::WaitFor;

bool Readable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, timeoutMs) == 1;
}

MqttBroker At(int port) {
  return {.host = "127.0.0.1", .port = static_cast<std::uint16_t>(port)};
}

// Waits until the subscription reads `payload`, within the bound.
bool Shows(MqttClient& client, MqttClient::Id id, const std::string& payload,
           int timeoutMs = 15'000) {
  return WaitFor([&] { return client.Read(id).payload == payload; }, timeoutMs);
}

class MqttClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::MosquittoInstalled()) GTEST_SKIP() << "mosquitto is not installed";
    ASSERT_TRUE(dir_.Made());
    broker_ = std::make_unique<MqttBrokerPeer>(dir_.path);
    ASSERT_TRUE(broker_->Started()) << broker_->Err();
  }
  TempDir dir_;
  std::unique_ptr<MqttBrokerPeer> broker_;
  LinuxMqttClient client_;
};

// A retained state is there as soon as the subscription is; each later message replaces it.
TEST_F(MqttClientTest, RetainedMessageAtOnceThenEachNewOne) {
  MqttPublisher pub(broker_->Port());
  ASSERT_TRUE(pub.Connected());
  ASSERT_TRUE(pub.Publish("maison/salon/temperature", "21.5", /*retain=*/true, /*sure=*/true));
  const auto id = client_.Subscribe(At(broker_->Port()), "maison/salon/temperature");
  ASSERT_TRUE(Shows(client_, id, "21.5"));
  const MqttReading first = client_.Read(id);
  EXPECT_TRUE(first.connected);
  EXPECT_EQ(first.error, "");
  EXPECT_EQ(first.count, 1u);
  ASSERT_TRUE(pub.Publish("maison/salon/humidite", "40", false, true));   // another topic
  ASSERT_TRUE(pub.Publish("maison/salon/temperature", "", false, true));  // empty is a value
  ASSERT_TRUE(Shows(client_, id, ""));
  ASSERT_TRUE(pub.Publish("maison/salon/temperature", std::string("a\0b", 3), false, true));
  ASSERT_TRUE(Shows(client_, id, std::string("a\0b", 3)));
  EXPECT_EQ(client_.Read(id).count, 3u);
}

// Reads made only when the descriptor says so, as the loop makes them: every step of the
// connection (its answer, the subscription, the retained message) wakes it, and it is quiet
// once a Read has taken what came, so an idle topic costs no pass.
TEST_F(MqttClientTest, DrivenByItsDescriptorAlone) {
  {
    MqttPublisher pub(broker_->Port());
    ASSERT_TRUE(pub.Publish("d", "0", true, true));
  }
  const auto id = client_.Subscribe(At(broker_->Port()), "d");
  const int fd = client_.Descriptor(id);
  ASSERT_GE(fd, 0);
  const auto readWhenReady = [&](const std::string& payload) {
    for (int step = 0; step < 20; ++step) {
      if (!Readable(fd, 15'000)) return false;
      if (client_.Read(id).payload == payload) return true;
    }
    return false;
  };
  ASSERT_TRUE(readWhenReady("0"));
  EXPECT_TRUE(client_.Read(id).connected);
  EXPECT_FALSE(Readable(fd, 0));
  MqttPublisher pub(broker_->Port());
  ASSERT_TRUE(pub.Publish("d", "1", false, true));
  ASSERT_TRUE(readWhenReady("1"));
  EXPECT_FALSE(Readable(fd, 0));
  EXPECT_EQ(client_.Descriptor(id + 100), -1);
}

// A subscription that cannot even be tried wakes the loop once to say why.
TEST(MqttClientRefusal, WhatCannotBeTriedIsToldThroughTheDescriptor) {
  TempDir dir;
  ASSERT_TRUE(dir.Made());
  MqttBroker unreadable = At(testing::FreePort());
  unreadable.tls = true;
  unreadable.caFile = (dir / "none.pem").string();
  const struct {
    MqttBroker broker;
    std::string topic, error;
  } cases[] = {
      {At(testing::FreePort()), "a/#/b", "sujet MQTT \xC2\xAB a/#/b \xC2\xBB mal form\xC3\xA9"},
      {unreadable, "t", "certificats illisibles"},
  };
  LinuxMqttClient client;
  for (const auto& c : cases) {
    const auto id = client.Subscribe(c.broker, c.topic);
    ASSERT_TRUE(Readable(client.Descriptor(id), 15'000)) << c.topic;
    EXPECT_EQ(client.Read(id).error, c.error);
    EXPECT_FALSE(Readable(client.Descriptor(id), 0)) << c.topic;
  }
}

TEST_F(MqttClientTest, WildcardFollowsAnyMatchingTopic) {
  const auto id = client_.Subscribe(At(broker_->Port()), "maison/+/porte");
  ASSERT_TRUE(WaitFor([&] { return client_.Read(id).connected; }));
  MqttPublisher pub(broker_->Port());
  ASSERT_TRUE(pub.Connected());
  // Subscribed, but perhaps not yet granted: the first message is sent until it shows.
  ASSERT_TRUE(WaitFor([&] {
    pub.Publish("maison/garage/porte", "ouverte");
    return client_.Read(id).payload == "ouverte";
  }));
  ASSERT_TRUE(pub.Publish("maison/cave/porte",
                          "ferm\xC3\xA9"
                          "e",
                          false, true));
  EXPECT_TRUE(Shows(client_, id,
                    "ferm\xC3\xA9"
                    "e"));
}

// Thousands of messages as fast as the broker passes them on: the reading follows the last
// one, counted once each.
TEST_F(MqttClientTest, FloodKeepsOnlyTheLatest) {
  const auto id = client_.Subscribe(At(broker_->Port()), "flood");
  ASSERT_TRUE(WaitFor([&] { return client_.Read(id).connected; }));
  MqttPublisher pub(broker_->Port());
  ASSERT_TRUE(pub.Connected());
  std::uint64_t sent = 0;
  ASSERT_TRUE(WaitFor([&] {
    sent += pub.Publish("flood", "ready");
    return client_.Read(id).payload == "ready";
  }));
  const std::uint64_t before = client_.Read(id).count;
  const std::string filler(512, '.');
  constexpr int kMessages = 20'000;
  for (int i = 0; i < kMessages; ++i) ASSERT_TRUE(pub.Publish("flood", std::to_string(i) + filler));
  sent += kMessages;
  // A broker may drop what a slow subscriber has not taken yet, so the last one is sent until
  // it shows.
  int polls = 0;
  ASSERT_TRUE(WaitFor(
      [&] {
        if (polls++ % 100 == 0) sent += pub.Publish("flood", "last", false, true);
        return client_.Read(id).payload == "last";
      },
      30'000));
  const MqttReading after = client_.Read(id);
  EXPECT_GT(after.count, before);
  EXPECT_LE(after.count, sent) << "a message counted twice";
  EXPECT_TRUE(after.connected);
}

// The broker goes away: the reading says so, keeps its last message, and the subscription comes
// back by itself once the broker is there again.
TEST_F(MqttClientTest, ReconnectsAfterBrokerRestart) {
  const auto id = client_.Subscribe(At(broker_->Port()), "etat");
  {
    MqttPublisher pub(broker_->Port());
    ASSERT_TRUE(pub.Publish("etat", "avant", true, true));
  }
  ASSERT_TRUE(Shows(client_, id, "avant"));
  broker_->Kill();
  ASSERT_TRUE(WaitFor([&] { return !client_.Read(id).connected; }, 15'000));
  const MqttReading down = client_.Read(id);
  EXPECT_NE(down.error, "");
  EXPECT_EQ(down.payload, "avant");
  broker_->Start();
  ASSERT_TRUE(broker_->Started()) << broker_->Err();
  ASSERT_TRUE(WaitFor([&] { return client_.Read(id).connected; }, 30'000));
  MqttPublisher pub(broker_->Port());
  ASSERT_TRUE(pub.Publish("etat", "apres", true, true));
  EXPECT_TRUE(Shows(client_, id, "apres"));
  EXPECT_EQ(client_.Read(id).error, "");
}

// A broker that stops answering while its connection stays open (a frozen machine, a cut
// link) is noticed without any message coming, the loop waiting on the descriptor alone, and
// the subscription comes back once the broker answers again.
TEST(MqttClientSilence, FrozenBrokerNoticedThenBack) {
  if (!testing::MosquittoInstalled()) GTEST_SKIP() << "mosquitto is not installed";
  TempDir dir;
  ASSERT_TRUE(dir.Made());
  MqttBrokerPeer broker(dir.path);
  ASSERT_TRUE(broker.Started()) << broker.Err();
  {
    MqttPublisher pub(broker.Port());
    ASSERT_TRUE(pub.Publish("etat", "avant", true, true));
  }
  LinuxMqttClient client(/*keepAliveS=*/5);
  const auto id = client.Subscribe(At(broker.Port()), "etat");
  ASSERT_TRUE(Shows(client, id, "avant"));
  broker.Freeze();
  const int fd = client.Descriptor(id);
  MqttReading r = client.Read(id);
  for (int wakes = 0; r.connected && wakes < 50 && Readable(fd, 30'000); ++wakes)
    r = client.Read(id);
  EXPECT_FALSE(r.connected);
  EXPECT_EQ(r.error, "le serveur ne r\xC3\xA9pond plus");
  EXPECT_EQ(r.payload, "avant");
  broker.Thaw();
  ASSERT_TRUE(WaitFor([&] { return client.Read(id).connected; }, 30'000));
  MqttPublisher pub(broker.Port());
  ASSERT_TRUE(pub.Publish("etat", "apres", true, true));
  EXPECT_TRUE(Shows(client, id, "apres"));
}

TEST(MqttClientConnect, OutcomesOfAConnection) {
  if (!testing::MosquittoInstalled()) GTEST_SKIP() << "mosquitto is not installed";
  TempDir dir;
  ASSERT_TRUE(dir.Made());
  MqttBrokerPeer open(dir / "open"), locked(dir / "locked", {{"ha", "p4ss word"}});
  ASSERT_TRUE(open.Started()) << open.Err();
  ASSERT_TRUE(locked.Started()) << locked.Err();
  const int nobody = testing::FreePort();
  struct Case {
    const char* what;
    MqttBroker broker;
    std::string topic;
    bool connected;
    std::string error;
  } cases[] = {
      {"anonymous", At(open.Port()), "t", true, ""},
      {"user and password",
       {"127.0.0.1", static_cast<std::uint16_t>(locked.Port()), "ha", "p4ss word"},
       "t",
       true,
       ""},
      {"wrong password",
       {"127.0.0.1", static_cast<std::uint16_t>(locked.Port()), "ha", "nope"},
       "t",
       false,
       "connexion non autoris\xC3\xA9"
       "e par le serveur"},
      {"no user", At(locked.Port()), "t", false,
       "connexion non autoris\xC3\xA9"
       "e par le serveur"},
      {"nobody listens", At(nobody), "t", false,
       "connexion refus\xC3\xA9"
       "e"},
      {"bad topic", At(open.Port()), "a/#/b", false,
       "sujet MQTT \xC2\xAB a/#/b \xC2\xBB mal form\xC3\xA9"},
      {"name unknown",
       {.host = "pixelune-test.invalid", .port = 1883},
       "t",
       false,
       "nom de serveur inconnu"},
  };
  LinuxMqttClient client;
  std::vector<MqttClient::Id> ids;
  for (const auto& c : cases) ids.push_back(client.Subscribe(c.broker, c.topic));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    EXPECT_TRUE(WaitFor(
        [&] {
          const MqttReading r = client.Read(ids[i]);
          return r.connected == c.connected && r.error == c.error;
        },
        15'000))
        << c.what << ": " << client.Read(ids[i]).error;
  }
}

// TLS: the broker's certificate is checked against the system's authorities, or the one given.
TEST(MqttClientConnect, TlsCertificatesAreChecked) {
  if (!testing::MosquittoInstalled()) GTEST_SKIP() << "mosquitto is not installed";
  TempDir dir;
  ASSERT_TRUE(dir.Made());
  const auto certs = testing::MakeTestCertificates(dir.path);
  if (certs.ca.empty()) GTEST_SKIP() << "no openssl to make certificates";
  MqttBrokerPeer secure(dir / "secure", {}, certs.cert, certs.key), plain(dir / "plain");
  ASSERT_TRUE(secure.Started()) << secure.Err();
  ASSERT_TRUE(plain.Started()) << plain.Err();
  const auto tls = [](int port, const std::string& ca) {
    MqttBroker b = At(port);
    b.tls = true;
    b.caFile = ca;
    return b;
  };
  struct Case {
    const char* what;
    MqttBroker broker;
    bool connected;
    std::string error;
  } cases[] = {
      {"its own authority", tls(secure.Port(), certs.ca), true, ""},
      {"the system's authorities", tls(secure.Port(), ""), false,
       "\xC3\xA9"
       "chec de la connexion chiffr\xC3\xA9"
       "e"},
      {"TLS to a plain listener", tls(plain.Port(), certs.ca), false,
       "\xC3\xA9"
       "chec de la connexion chiffr\xC3\xA9"
       "e"},
      {"no such authority file", tls(secure.Port(), (dir / "none.pem").string()), false,
       "certificats illisibles"},
  };
  LinuxMqttClient client;
  std::vector<MqttClient::Id> ids;
  for (const auto& c : cases) ids.push_back(client.Subscribe(c.broker, "t"));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    EXPECT_TRUE(WaitFor(
        [&] {
          const MqttReading r = client.Read(ids[i]);
          return r.connected == c.connected && r.error == c.error;
        },
        15'000))
        << c.what << ": " << client.Read(ids[i]).error;
  }
}

}  // namespace
}  // namespace pixelune
