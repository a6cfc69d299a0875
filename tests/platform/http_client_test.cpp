#include <gtest/gtest.h>
#include <poll.h>

#include "helpers/free_port.h"
#include "helpers/temp_dir.h"
#include "linux_http_client.h"
#include "platform/peer_program.h"
#include "platform/test_certificates.h"
#include "platform/web_peer.h"

namespace pixelune {
namespace {

using testkit::TempDir;
using testkit::WaitFor;
using testkit::WebPeer;

bool Readable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, timeoutMs) == 1;
}

std::optional<HttpAnswer> Await(HttpClient& client, HttpClient::Id id, int timeoutMs = 15'000) {
  std::optional<HttpAnswer> answer;
  WaitFor([&] { return (answer = client.Collect(id)).has_value(); }, timeoutMs);
  return answer;
}

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Made());
    ASSERT_TRUE(web_.Started()) << web_.Err();
  }
  TempDir dir_;
  WebPeer web_{dir_.path};
  LinuxHttpClient client_;
};

// Every answer a site can give, all asked at once: the slow ones do not hold up the others.
TEST_F(HttpClientTest, AnswersAndFailures) {
  const std::string json = R"({"current": {"temperature_2m": 21.5, "time": "2026-12-31T08:00"}, )"
                           R"("list": [{"main": {"temp": -3.25}}], "city": "Besan\u00e7on"})";
  struct Case {
    std::string url;
    long status;
    std::string body, error;
  } cases[] = {
      {web_.Url("/json"), 200, json, ""},
      {web_.Url("/text"), 200,
       "18,5 \xC2\xB0"
       "C\r\nsecond line\n",
       ""},
      {web_.Url("/moved"), 200, json, ""},                       // a redirect is followed
      {web_.Url("/exact"), 200, std::string(1 << 20, 'z'), ""},  // the cap itself is allowed
      {web_.Url("/nowhere"), 404, "not found\n", ""},
      {web_.Url("/private"), 401, "no\n", ""},
      {web_.Url("/loop"), 302, "", "trop de redirections"},
      {web_.Url("/huge"), 200, "", "r\xC3\xA9ponse de plus de 1 Mio"},
      {web_.Url("/huge-unsized"), 200, "", "r\xC3\xA9ponse de plus de 1 Mio"},
      // Redirects stay on the web: a server cannot send the client to a local file.
      {web_.Url("/elsewhere"), 302, "", "adresse ni http ni https"},
      {"file:///etc/hostname", 0, "", "adresse ni http ni https"},
      {"ftp://127.0.0.1:" + std::to_string(web_.Port()) + "/", 0, "", "adresse ni http ni https"},
      {"http://127.0.0.1:" + std::to_string(testkit::FreePort()) + "/", 0, "",
       "connexion au serveur impossible"},
      {"http://", 0, "",
       "adresse mal form\xC3\xA9"
       "e"},
  };
  std::vector<HttpClient::Id> ids;
  for (const auto& c : cases) ids.push_back(client_.Start({.url = c.url}));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const auto answer = Await(client_, ids[i]);
    ASSERT_TRUE(answer) << c.url;
    EXPECT_EQ(answer->error, c.error) << c.url;
    EXPECT_EQ(answer->status, c.status) << c.url;
    EXPECT_EQ(answer->body, c.body) << c.url;
    EXPECT_EQ(client_.Collect(ids[i]), std::nullopt) << "collected twice: " << c.url;
  }
  EXPECT_TRUE(WaitFor([&] { return client_.InFlight() == 0; }));
}

// The loop sleeps on the descriptor: readable exactly while an answer waits.
TEST_F(HttpClientTest, DescriptorWhileAnAnswerWaits) {
  const int fd = client_.Descriptor();
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(Readable(fd, 0));
  const auto a = client_.Start({.url = web_.Url("/text")});
  const auto b = client_.Start({.url = web_.Url("/nowhere")});
  ASSERT_TRUE(WaitFor([&] { return client_.InFlight() == 0; }, 15'000));
  EXPECT_TRUE(Readable(fd, 0));
  ASSERT_TRUE(client_.Collect(b));
  EXPECT_TRUE(Readable(fd, 0)) << "one answer still waits";
  ASSERT_TRUE(client_.Collect(a));
  EXPECT_FALSE(Readable(fd, 0));
  client_.Cancel(client_.Start({.url = web_.Url("/text")}));
  const auto c = client_.Start({.url = web_.Url("/text")});
  ASSERT_TRUE(Readable(fd, 15'000));
  client_.Cancel(c);  // an answer cancelled once come is no longer waiting
  EXPECT_FALSE(Readable(fd, 0));
}

TEST_F(HttpClientTest, BasicAuthentication) {
  struct Case {
    std::string user, password;
    long status;
    std::string body;
  } cases[] = {
      {"alice", "s3cret", 200, "welcome\n"},
      {"alice", "wrong", 401, "no\n"},
      {"", "s3cret", 401, "no\n"},  // no user: no authentication at all
  };
  for (const auto& c : cases) {
    const auto answer =
        Await(client_,
              client_.Start({.url = web_.Url("/private"), .user = c.user, .password = c.password}));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status) << c.user << ":" << c.password;
    EXPECT_EQ(answer->body, c.body);
  }
}

// A server that takes too long is given up at the request's own timeout, while a quick answer
// asked after it comes first.
TEST_F(HttpClientTest, SlowAnswerTimesOutAlone) {
  const auto slow = client_.Start({.url = web_.Url("/slow?s=30"), .timeoutMs = 1500});
  const auto quick = Await(client_, client_.Start({.url = web_.Url("/text")}));
  ASSERT_TRUE(quick);
  EXPECT_EQ(quick->status, 200);
  EXPECT_EQ(client_.Collect(slow), std::nullopt);
  const auto late = Await(client_, slow);
  ASSERT_TRUE(late);
  EXPECT_EQ(late->error, "pas de r\xC3\xA9ponse dans le d\xC3\xA9lai");
}

TEST_F(HttpClientTest, CancelledTransferIsNeverCollected) {
  const auto slow = client_.Start({.url = web_.Url("/slow?s=30")});
  const auto queued = client_.Start({.url = web_.Url("/slow?s=30")});
  client_.Cancel(queued);  // perhaps before the worker even took it
  ASSERT_TRUE(WaitFor([&] { return client_.InFlight() == 1; }));
  client_.Cancel(slow);
  EXPECT_TRUE(WaitFor([&] { return client_.InFlight() == 0; }));
  EXPECT_EQ(client_.Collect(slow), std::nullopt);
  EXPECT_EQ(client_.Collect(queued), std::nullopt);
  client_.Cancel(12345);  // an id it never gave: nothing happens
  const auto after = Await(client_, client_.Start({.url = web_.Url("/text")}));
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 200);
}

// Certificates are checked as curl does: a server whose authority the system does not know is
// refused, and taken once that authority is the one given.
TEST(HttpClientTls, CertificatesAreChecked) {
  TempDir dir;
  ASSERT_TRUE(dir.Made());
  const auto certs = testkit::MakeTestCertificates(dir.path);
  if (certs.ca.empty()) GTEST_SKIP() << "no openssl to make certificates";
  WebPeer web(dir.path, certs.cert, certs.key);
  ASSERT_TRUE(web.Started()) << web.Err();
  LinuxHttpClient client;
  const auto refused = Await(client, client.Start({.url = web.Url("/text", "https")}));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->error, "certificat du serveur refus\xC3\xA9");
  EXPECT_EQ(refused->body, "");
  const auto taken =
      Await(client, client.Start({.url = web.Url("/text", "https"), .caFile = certs.ca}));
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->error, "");
  EXPECT_EQ(taken->status, 200);
}

}  // namespace
}  // namespace pixelune
