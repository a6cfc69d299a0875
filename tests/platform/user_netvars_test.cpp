// The user's web and MQTT variables against real peers (the test's web server and a mosquitto
// broker): what each definition shows, every way the peer can fail, one message per change.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>

#include "fakes/fakes.h"
#include "helpers/temp_dir.h"
#include "linux_clock.h"
#include "linux_file_system.h"
#include "linux_http_client.h"
#include "linux_mqtt_client.h"
#include "platform/mqtt_broker.h"
#include "platform/peer_program.h"
#include "platform/test_certificates.h"
#include "platform/web_peer.h"
#include "sources/user_variables.h"

namespace pixelune {
namespace {

using testing::FakePrompts;
using testing::FakeRegional;
using testing::MqttBrokerPeer;
using testing::MqttPublisher;
using testing::TempDir;
using testing::WebPeer;

constexpr const char* kWaiting = "<attente>";

struct Rig {
  explicit Rig(const TempDir& dir) : fs{SettingsFolder{dir.Folder(), true}} {}

  // Runs the loop as a front end does (waiting on the variables' descriptors and deadlines)
  // until `done` holds or 20 s have gone; the passes it took.
  int RunUntil(const std::function<bool()>& done, std::int64_t timeoutNs = 20'000'000'000) {
    const std::int64_t end = clock.MonotonicNs() + timeoutNs;
    std::vector<DescriptorWait> waits;
    std::vector<pollfd> fds;
    for (int passes = 1;; ++passes) {
      vars.Pump();
      const std::int64_t now = clock.MonotonicNs();
      if (done() || now > end) return passes;
      waits.clear();
      vars.Waits(waits);
      fds.clear();
      for (const auto& w : waits) fds.push_back({w.descriptor, POLLIN, 0});
      const std::int64_t due = std::min(vars.NextDueNs(), end) - now;
      ::poll(fds.data(), fds.size(),
             static_cast<int>(std::max<std::int64_t>(due, 0) / 1'000'000 + 1));
    }
  }
  // What `name` shows once it shows something else than its placeholder.
  std::string First(std::string_view name) {
    RunUntil([&] { return vars.Shown(name).value_or(kWaiting) != kWaiting; });
    return vars.Shown(name).value_or("<none>");
  }
  bool Shows(std::string_view name, const std::string& text) {
    RunUntil([&] { return vars.Shown(name) == text; });
    return vars.Shown(name) == text;
  }

  LinuxClock clock;
  LinuxFileSystem fs;
  LinuxHttpClient http;
  LinuxMqttClient mqtt;
  FakePrompts prompts;
  FakeRegional regional;
  UserVariables vars{{.clock = &clock, .fs = &fs, .http = &http, .mqtt = &mqtt}, prompts, regional};
};

// A password file as the user keeps it: theirs, and no one else may write it.
std::string PasswordFile(const TempDir& dir, const std::string& name, const std::string& text,
                         mode_t mode = 0600) {
  dir.Write(name, text);
  ::chmod((dir / name).c_str(), mode);
  return name;
}

UserVariable Web(const std::string& url) {
  UserVariable v{.name = "w", .kind = "web", .url = url};
  v.intervalS = 3600;
  v.timeoutS = 2;
  v.placeholder = kWaiting;
  return v;
}

TEST(UserWeb, WhatEachDefinitionShows) {
  TempDir dir;
  ASSERT_TRUE(dir.Made());
  WebPeer web(dir.path);
  ASSERT_TRUE(web.Started()) << web.Err();
  const std::string good = PasswordFile(dir, "site.pass", "s3cret\n");
  const std::string open = PasswordFile(dir, "open.pass", "s3cret\n", 0622);
  const struct {
    std::string path, field;
    int line, decimals;
    std::string user, passwordFile, want;
  } cases[] = {
      {"/json", "current.temperature_2m", 1, 0, "", "", "22"},
      {"/json", "current.temperature_2m", 1, -1, "", "", "21.5"},
      {"/json", "list.0.main.temp", 1, -1, "", "", "-3.25"},
      {"/json", "city", 1, -1, "", "", "Besan\xE7on"},
      {"/text", "", 1, -1, "", "",
       "18,5 \xB0"
       "C"},
      {"/text", "", 2, -1, "", "", "second line"},
      {"/moved", "current.time", 1, -1, "", "", "2026-12-31T08:00"},
      {"/private", "", 1, -1, "alice", good, "welcome"},
      // Failures, each the mark and one message.
      {"/text", "current", 1, -1, "", "", "?"},  // not JSON
      {"/html", "a.b", 1, -1, "", "", "?"},
      {"/json", "current.wind", 1, -1, "", "", "?"},
      {"/text", "", 3, -1, "", "", "?"},
      {"/nowhere", "", 1, -1, "", "", "?"},
      {"/loop", "", 1, -1, "", "", "?"},
      {"/huge", "", 1, -1, "", "", "?"},
      {"/slow?s=30", "", 1, -1, "", "", "?"},
      {"/private", "", 1, -1, "", "", "?"},
      {"/private", "", 1, -1, "alice", open, "?"},  // others may write the password
      {"/private", "", 1, -1, "alice", "absent.pass", "?"},
  };
  for (const auto& c : cases) {
    Rig r(dir);
    UserVariable v = Web(web.Url(c.path));
    v.field = c.field;
    v.line = c.line;
    v.decimals = c.decimals;
    v.user = c.user;
    v.passwordFile = c.passwordFile;
    r.vars.Set({v});
    EXPECT_EQ(r.First("w"), c.want) << c.path << " " << c.field;
    EXPECT_EQ(r.prompts.messages.size(), c.want == "?" ? 1u : 0u) << c.path << " " << c.field;
  }
}

TEST(UserWeb, MessagesNameTheCause) {
  TempDir dir;
  ASSERT_TRUE(dir.Made());
  WebPeer web(dir.path);
  ASSERT_TRUE(web.Started()) << web.Err();
  const std::string open = PasswordFile(dir, "open.pass", "x\n", 0622);
  const struct {
    std::string path, field, passwordFile, says;
  } cases[] = {
      {"/nowhere", "", "", "le serveur a r\xE9pondu 404"},
      {"/huge", "", "", "r\xE9ponse de plus de 1 Mio"},
      {"/html", "a", "", "la r\xE9ponse n'est pas du JSON"},
      {"/private", "", open, "chmod go-w " + dir.Folder() + "open.pass"},
  };
  for (const auto& c : cases) {
    Rig r(dir);
    UserVariable v = Web(web.Url(c.path));
    v.field = c.field;
    if (!c.passwordFile.empty()) v.user = "alice";
    v.passwordFile = c.passwordFile;
    r.vars.Set({v});
    ASSERT_EQ(r.First("w"), "?");
    ASSERT_EQ(r.prompts.messages.size(), 1u);
    EXPECT_NE(r.prompts.messages[0].text.find(c.says), std::string::npos)
        << r.prompts.messages[0].text;
    EXPECT_EQ(r.prompts.messages[0].text.find("x\n"), std::string::npos);
  }
}

std::string Hits(Rig& r, WebPeer& web, const std::string& path) {
  HttpClient::Id id = r.http.Start({.url = web.Url("/hits?" + path)});
  std::optional<HttpAnswer> a;
  testing::WaitFor([&] { return (a = r.http.Collect(id)).has_value(); }, 15'000);
  return a ? a->body : "";
}

// Fetched at its interval, the password read again each time: a failure that goes on is told
// once, its end once, the next failure once more.
TEST(UserWeb, OneMessagePerChangeOfState) {
  TempDir dir;
  ASSERT_TRUE(dir.Made());
  WebPeer web(dir.path);
  ASSERT_TRUE(web.Started()) << web.Err();
  PasswordFile(dir, "site.pass", "wrong\n");
  Rig r(dir);
  UserVariable v = Web(web.Url("/private"));
  v.intervalS = 1;
  v.user = "alice";
  v.passwordFile = "site.pass";
  r.vars.Set({v});
  ASSERT_EQ(r.First("w"), "?");
  // Three more failed fetches, still one message.
  r.RunUntil([&] { return std::stoi("0" + Hits(r, web, "/private")) >= 4; }, 30'000'000'000);
  EXPECT_EQ(r.prompts.messages.size(), 1u);
  PasswordFile(dir, "site.pass", "s3cret\n");
  ASSERT_TRUE(r.Shows("w", "welcome"));
  EXPECT_EQ(r.prompts.notices.size(), 1u);
  PasswordFile(dir, "site.pass", "wrong again\n");
  ASSERT_TRUE(r.Shows("w", "?"));
  EXPECT_EQ(r.prompts.messages.size(), 2u);
}

UserVariable Mqtt(int port, const std::string& topic) {
  UserVariable v{.name = "m", .kind = "mqtt", .host = "127.0.0.1", .port = port, .topic = topic};
  v.placeholder = kWaiting;
  return v;
}

// The states Home Assistant's statestream publishes, retained: there at once.
TEST(UserMqtt, WhatEachDefinitionShows) {
  if (!testing::MosquittoInstalled()) GTEST_SKIP() << "mosquitto is not installed";
  TempDir dir;
  ASSERT_TRUE(dir.Made());
  MqttBrokerPeer open(dir / "open"), locked(dir / "locked", {{"pixelune", "p4ss"}});
  ASSERT_TRUE(open.Started()) << open.Err();
  ASSERT_TRUE(locked.Started()) << locked.Err();
  {
    MqttPublisher pub(open.Port()), lockedPub(locked.Port(), "pixelune", "p4ss");
    ASSERT_TRUE(pub.Publish("homeassistant/sensor/salon_temperature/state", "21.46", true, true));
    ASSERT_TRUE(pub.Publish("homeassistant/light/cuisine/state", "on", true, true));
    ASSERT_TRUE(pub.Publish("homeassistant/sensor/salon_temperature/friendly_name",
                            "\"Temp\xC3\xA9rature salon\"", true, true));
    ASSERT_TRUE(
        pub.Publish("zigbee/salon", R"({"temperature": 19.27, "battery": 87})", true, true));
    ASSERT_TRUE(pub.Publish("two/lines", "first\nsecond", true, true));
    ASSERT_TRUE(lockedPub.Publish("secret", "42", true, true));
  }
  const std::string good = PasswordFile(dir, "broker.pass", "p4ss\n");
  const std::string bad = PasswordFile(dir, "bad.pass", "nope\n");
  const int nobody = testing::FreePort();
  const struct {
    int port;
    std::string topic, field;
    int line, decimals;
    std::string user, passwordFile, want;
  } cases[] = {
      {open.Port(), "homeassistant/sensor/salon_temperature/state", "", 1, 1, "", "", "21,5"},
      {open.Port(), "homeassistant/light/cuisine/state", "", 1, -1, "", "", "on"},
      {open.Port(), "homeassistant/sensor/salon_temperature/friendly_name", "", 1, -1, "", "",
       "\"Temp\xE9rature salon\""},  // an attribute's value is JSON
      {open.Port(), "zigbee/salon", "temperature", 1, 1, "", "", "19,3"},
      {open.Port(), "zigbee/salon", "battery", 1, -1, "", "", "87"},
      {open.Port(), "two/lines", "", 2, -1, "", "", "second"},
      {locked.Port(), "secret", "", 1, -1, "pixelune", good, "42"},
      // Failures, each the mark and one message.
      {open.Port(), "zigbee/salon", "humidity", 1, -1, "", "", "?"},
      {open.Port(), "two/lines", "x", 1, -1, "", "", "?"},  // not JSON
      {open.Port(), "bad/#/topic", "", 1, -1, "", "", "?"},
      {locked.Port(), "secret", "", 1, -1, "", "", "?"},
      {locked.Port(), "secret", "", 1, -1, "pixelune", bad, "?"},
      {locked.Port(), "secret", "", 1, -1, "pixelune", "absent.pass", "?"},
      {nobody, "t", "", 1, -1, "", "", "?"},
  };
  for (const auto& c : cases) {
    Rig r(dir);
    UserVariable v = Mqtt(c.port, c.topic);
    v.field = c.field;
    v.line = c.line;
    v.decimals = c.decimals;
    v.user = c.user;
    v.passwordFile = c.passwordFile;
    r.vars.Set({v});
    EXPECT_EQ(r.First("m"), c.want) << c.topic << " " << c.field;
    EXPECT_EQ(r.prompts.messages.size(), c.want == "?" ? 1u : 0u) << c.topic << " " << c.field;
  }
}

// A broker with a certificate of its own authority: trusted through the variable's
// authorities file (in the settings folder unless the path starts with "/"), refused against
// the system's.
TEST(UserMqtt, TlsWithTheUsersOwnAuthorities) {
  if (!testing::MosquittoInstalled()) GTEST_SKIP() << "mosquitto is not installed";
  TempDir dir;
  ASSERT_TRUE(dir.Made());
  const auto certs = testing::MakeTestCertificates(dir.path);
  if (certs.ca.empty()) GTEST_SKIP() << "no openssl to make certificates";
  MqttBrokerPeer secure(dir / "secure", {}, certs.cert, certs.key);
  ASSERT_TRUE(secure.Started()) << secure.Err();
  {
    MqttPublisher pub(secure.Port(), {}, {}, certs.ca);
    ASSERT_TRUE(pub.Connected());
    ASSERT_TRUE(pub.Publish("maison/temperature", "19.5", true, true));
  }
  const struct {
    std::string caFile, want;
  } cases[] = {
      {"ca.pem", "19.5"},  // beside the settings
      {certs.ca, "19.5"},
      {"", "?"},  // the system's authorities know nothing of it
      {"absent.pem", "?"},
  };
  for (const auto& c : cases) {
    Rig r(dir);
    UserVariable v = Mqtt(secure.Port(), "maison/temperature");
    v.tls = true;
    v.caFile = c.caFile;
    r.vars.Set({v});
    EXPECT_EQ(r.First("m"), c.want) << c.caFile;
    EXPECT_EQ(r.prompts.messages.size(), c.want == "?" ? 1u : 0u) << c.caFile;
  }
}

// What "Tester" asks, as it does: a topic with nothing retained is told as such soon after
// the broker takes the subscription, rather than left to its timeout; one with a retained
// message gives it.
TEST(UserMqtt, TesterTellsWhenNothingIsRetained) {
  if (!testing::MosquittoInstalled()) GTEST_SKIP() << "mosquitto is not installed";
  TempDir dir;
  ASSERT_TRUE(dir.Made());
  MqttBrokerPeer broker(dir / "broker");
  ASSERT_TRUE(broker.Started()) << broker.Err();
  {
    MqttPublisher pub(broker.Port());
    ASSERT_TRUE(pub.Publish("garde", "12", true, true));
  }
  LinuxClock clock;
  LinuxMqttClient mqtt;
  const struct {
    std::string topic;
    bool retained;
  } cases[] = {{"garde", true}, {"vide", false}, {"vide/#", false}};
  for (const auto& c : cases) {
    const auto fetcher =
        MakeUserVariableFetcher(Mqtt(broker.Port(), c.topic), {.clock = &clock, .mqtt = &mqtt});
    EXPECT_TRUE(testing::WaitFor(
        [&] {
          fetcher->Pump(clock.MonotonicNs());
          return fetcher->Latest().state != FetchOutcome::State::kNone ||
                 !fetcher->Awaiting().empty();
        },
        15'000))
        << c.topic;
    EXPECT_EQ(fetcher->Latest().state,
              c.retained ? FetchOutcome::State::kValue : FetchOutcome::State::kNone)
        << c.topic;
    EXPECT_EQ(fetcher->Awaiting().empty(), c.retained) << c.topic;
  }
}

// A broker that goes away: the mark and one message, the value again by itself once it is
// back, one notice.
TEST(UserMqtt, BrokerDownThenBack) {
  if (!testing::MosquittoInstalled()) GTEST_SKIP() << "mosquitto is not installed";
  TempDir dir;
  ASSERT_TRUE(dir.Made());
  MqttBrokerPeer broker(dir / "broker");
  ASSERT_TRUE(broker.Started()) << broker.Err();
  Rig r(dir);
  r.vars.Set({Mqtt(broker.Port(), "etat")});
  {
    MqttPublisher pub(broker.Port());
    ASSERT_TRUE(pub.Publish("etat", "avant", true, true));
  }
  ASSERT_TRUE(r.Shows("m", "avant"));
  broker.Kill();
  ASSERT_TRUE(r.Shows("m", "?"));
  EXPECT_EQ(r.prompts.messages.size(), 1u);
  broker.Start();
  ASSERT_TRUE(broker.Started()) << broker.Err();
  {
    MqttPublisher pub(broker.Port());
    ASSERT_TRUE(pub.Publish("etat", "apres", true, true));
  }
  ASSERT_TRUE(r.Shows("m", "apres"));
  EXPECT_EQ(r.prompts.messages.size(), 1u);
  EXPECT_EQ(r.prompts.notices.size(), 1u);
}

// Thousands of messages a second: the value ends on the latest, and the loop is woken no more
// often than the display could show them.
TEST(UserMqtt, FloodWakesTheLoopBoundedly) {
  if (!testing::MosquittoInstalled()) GTEST_SKIP() << "mosquitto is not installed";
  TempDir dir;
  ASSERT_TRUE(dir.Made());
  MqttBrokerPeer broker(dir / "broker");
  ASSERT_TRUE(broker.Started()) << broker.Err();
  Rig r(dir);
  r.vars.Set({Mqtt(broker.Port(), "flood")});
  MqttPublisher pub(broker.Port());
  ASSERT_TRUE(pub.Publish("flood", "0", true, true));
  ASSERT_TRUE(r.Shows("m", "0"));
  std::atomic<bool> stop = false;
  std::thread flood([&] {
    // About 5000 a second, more than any display shows and less than the broker queues up.
    for (int i = 1; !stop; ++i) {
      pub.Publish("flood", std::to_string(i));
      if (i % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  const std::int64_t start = r.clock.MonotonicNs();
  const int passes = r.RunUntil([] { return false; }, 2'000'000'000);
  const std::int64_t elapsedMs = (r.clock.MonotonicNs() - start) / 1'000'000;
  stop = true;
  flood.join();
  // A look at the topic every 500 ms, and a pass for each wait that ends early.
  EXPECT_LE(passes, elapsedMs / 500 * 2 + 4) << "over " << elapsedMs << " ms";
  // A broker may drop what a subscriber has not taken yet: the last one is sent until shown.
  int polls = 0;
  r.RunUntil([&] {
    if (polls++ % 20 == 0) pub.Publish("flood", "last", true, true);
    return r.vars.Shown("m") == "last";
  });
  EXPECT_EQ(r.vars.Shown("m"), "last");
}

}  // namespace
}  // namespace pixelune
