// What the TCP client and listener answer when a peer is quiet, sends, closes in order or
// resets, and why they fail: each outcome told apart, the reason in core text.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "helpers/free_port.h"
#include "helpers/io_result_print.h"
#include "linux_tcp_listener.h"
#include "linux_tcp_socket.h"

namespace pixelune {
namespace {

using namespace testing;

// "connexion coupée par l'autre bout", as the interfaces give it.
const std::string kReset =
    "connexion coup\xE9"
    "e par l'autre bout";

// Waits, bounded, until the descriptor has something to say (data, an end, an error).
bool Stirs(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 5000) == 1;
}

// The far end resets the connection: a close that discards instead of ending in order.
void Reset(int fd) {
  const linger abort{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  ::close(fd);
}

// A peer's side of a connection and how it leaves the connection before the read or write.
struct Case {
  const char* name;
  std::function<void(int peer)> act;  // may close the peer; returns with it closed or open
  bool peerClosed;
  IoResult read;
};

const Case kReads[] = {
    {"quiet", [](int) {}, false, IoResult::WouldBlock()},
    {"sends", [](int peer) { ::send(peer, "abc", 3, MSG_NOSIGNAL); }, false, IoResult::Moved(3)},
    {"ends in order", [](int peer) { ::close(peer); }, true, IoResult::Closed()},
    {"resets", [](int peer) { Reset(peer); }, true, IoResult::Failed(kReset)},
};

TEST(TcpResults, ClientReadsTellQuietDataEndAndResetApart) {
  for (const Case& c : kReads) {
    SCOPED_TRACE(c.name);
    LinuxTcpListener server;
    const int port = FreePort();
    ASSERT_EQ(server.Listen("127.0.0.1", static_cast<std::uint16_t>(port)), IoResult::Moved());
    LinuxTcpSocket client;
    IoResult connect = client.Connect("127.0.0.1", static_cast<std::uint16_t>(port));
    for (int i = 0; i < 500 && connect.Blocked(); ++i) {
      pollfd p{client.Descriptor(), POLLOUT, 0};
      ::poll(&p, 1, 10);
      connect = client.Finish();
    }
    ASSERT_EQ(connect, IoResult::Moved());
    ASSERT_TRUE(Stirs(server.Descriptor()));
    const int peer = server.Accept();
    ASSERT_GE(peer, 0);
    c.act(peer);
    if (!c.read.Blocked()) {
      ASSERT_TRUE(Stirs(client.Descriptor()));
    }
    std::uint8_t buffer[16];
    EXPECT_EQ(client.Read(buffer, sizeof buffer), c.read);
    if (!c.peerClosed) server.Close(peer);
  }
}

// The listener on a free loopback port with one client accepted.
void AcceptOne(LinuxTcpListener& server, int& client, int& connection) {
  const int port = FreePort();
  ASSERT_EQ(server.Listen("127.0.0.1", static_cast<std::uint16_t>(port)), IoResult::Moved());
  client = ConnectLoopback(port);
  ASSERT_GE(client, 0);
  ASSERT_TRUE(Stirs(server.Descriptor()));
  connection = server.Accept();
  ASSERT_GE(connection, 0);
}

TEST(TcpResults, ListenerReadsTellQuietDataEndAndResetApart) {
  for (const Case& c : kReads) {
    SCOPED_TRACE(c.name);
    LinuxTcpListener server;
    int client = -1, connection = -1;
    ASSERT_NO_FATAL_FAILURE(AcceptOne(server, client, connection));
    c.act(client);
    if (!c.read.Blocked()) {
      ASSERT_TRUE(Stirs(connection));
    }
    char buffer[16];
    EXPECT_EQ(server.Read(connection, buffer, sizeof buffer), c.read);
    server.Close(connection);
    if (!c.peerClosed) ::close(client);
  }
}

TEST(TcpResults, AWriteToAResetPeerFailsWithItsReason) {
  LinuxTcpListener server;
  int client = -1, connection = -1;
  ASSERT_NO_FATAL_FAILURE(AcceptOne(server, client, connection));
  Reset(client);
  ASSERT_TRUE(Stirs(connection));
  // No SIGPIPE either: the run goes on to look at the answer.
  const IoResult first = server.Write(connection, "x", 1);
  EXPECT_EQ(first, IoResult::Failed(kReset));
  EXPECT_EQ(server.Write(connection, "x", 1), IoResult::Failed("connexion ferm\xE9"
                                                               "e par l'autre bout"));
  server.Close(connection);
}

TEST(TcpResults, ConnectAndListenFailuresSayWhy) {
  LinuxTcpSocket client;
  EXPECT_EQ(client.Connect("lcdd.exemple", 13666),
            IoResult::Failed("l'adresse doit \xEAtre num\xE9rique (127.0.0.1, ::1)"));
  EXPECT_EQ(client.Finish(), IoResult::Failed("descripteur invalide"));

  // Nobody listens: refused at once, or once the attempt is finished.
  IoResult refused = client.Connect("127.0.0.1", static_cast<std::uint16_t>(FreePort()));
  for (int i = 0; i < 500 && refused.Blocked(); ++i) {
    pollfd p{client.Descriptor(), POLLOUT, 0};
    ::poll(&p, 1, 10);
    refused = client.Finish();
  }
  EXPECT_EQ(refused, IoResult::Failed("connexion refus\xE9"
                                      "e"));
  EXPECT_EQ(client.Descriptor(), -1);

  LinuxTcpListener first, second;
  const int port = FreePort();
  ASSERT_EQ(first.Listen("127.0.0.1", static_cast<std::uint16_t>(port)), IoResult::Moved());
  EXPECT_EQ(second.Listen("127.0.0.1", static_cast<std::uint16_t>(port)),
            IoResult::Failed("d\xE9j\xE0 utilis\xE9 par un autre programme"));
  EXPECT_EQ(second.Descriptor(), -1);
  EXPECT_FALSE(second.Listen("127.1", 13666).Ok());
}

}  // namespace
}  // namespace pixelune
