/*
 * Tests the client LinuxWindowMessages and the WindowMessageServer against each other over Unix
 * sockets, and each against peers that hang, die, break the protocol or belong to another user. A
 * window class is a socket file in the "windows" folder of a root, and each test makes its own
 * temporary root. On a connection the server greets first, then answers each request record. Peers
 * that must be stopped, killed or given another uid run in child processes; servers whose counters
 * are checked run in the test process. Time limits on whole loops show that calls return without
 * waiting for a deadline.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "linux_window_messages.h"
#include "window_message_server.h"
#include "window_message_wire.h"
#include "window_peer.h"

namespace pixelune {
namespace {

namespace fs = std::filesystem;
using testkit::ChildProcess;
using testkit::MillisSince;
using testkit::ServeForever;
using testkit::TempDir;
using Steady = std::chrono::steady_clock;

constexpr const char* kClass = "Winamp v1.x";
// The uid that the cross-user tests take on in a child process, which needs root.
constexpr uid_t kOtherUid = 65534;

// Answers command * 1000 + wParam, and -1 to command 999.
std::int32_t Arithmetic(const wire::Request& r) {
  if (r.lParam == 999) return -1;
  // Command 105 with wParam 1 gives 105 * 1000 + 1 = 105001, so one number shows which command and
  // which parameter arrived. This holds while wParam stays below 1000.
  return static_cast<std::int32_t>(r.lParam * 1000 + r.wParam);
}

// A server of this user in a child process.
std::unique_ptr<ChildProcess> ServeInChild(const std::string& root) {
  // ready() is called once the server has started, so callers check Ready() before they send
  // anything. A failed start leaves through _exit, which skips the exit handlers the child shares
  // with the test program.
  return std::make_unique<ChildProcess>([root](const std::function<void()>& ready) {
    std::string error;
    auto server = WindowMessageServer::Start(kClass, Arithmetic, error, {.root = root});
    if (!server) ::_exit(3);
    ready();
    ServeForever();
  });
}

// The raw listening socket of `windowClass`, for peers that break the protocol.
int RawListener(const std::string& root, const std::string& windowClass) {
  ::mkdir((root + "/windows").c_str(), 0700);
  // The folder may already exist, so the result of mkdir is not looked at; if there is no folder,
  // bind fails and the caller gets -1.
  const std::string path = root + "/windows/" + windowClass;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, path.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) return -1;
  // Bound but not yet listening. The caller calls listen() itself and may change its uid first,
  // because Linux shows clients the credentials held at the time of listen().
  return fd;
}

int RawConnect(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, path.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  // Succeeds as soon as the connection is queued, before the server has accepted it. The caller
  // closes the descriptor.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Bytes that arrive within the time; -1 for end of stream at once.
int ReadWithin(int fd, std::uint8_t* buf, std::size_t size, int ms) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, ms) <= 0) return 0;
  // Gives 1 for any number of bytes, not their count, and -1 for end of stream or a failed read.
  // The 0 above means that nothing came in time.
  return static_cast<int>(::recv(fd, buf, size, 0)) > 0 ? 1 : -1;
}

// Whether this process may take on another uid (root without a restricting sandbox).
bool CanSwitchUser() {
  // Tried in a child because the change sets the real, effective and saved uid, after which the
  // process could not go back to root.
  ChildProcess child([](const std::function<void()>&) {
    ::_exit(::setresuid(kOtherUid, kOtherUid, kOtherUid) == 0 ? 0 : 1);
  });
  return child.Wait() == 0;
}

TEST(LinuxWindowMessages, FindsAndAsksAServerInAnotherProcess) {
  TempDir root;
  LinuxWindowMessages messages({.root = root.str()});
  EXPECT_FALSE(messages.FindWindow(kClass));
  EXPECT_EQ(messages.SendUserMessage(kClass, 105, 0), std::nullopt);

  // The client has just missed this class twice. That a missing socket starts no pause shows in
  // the next FindWindow, which must succeed at once.
  auto peer = ServeInChild(root.str());
  ASSERT_TRUE(peer->Ready());
  EXPECT_TRUE(messages.FindWindow(kClass));
  EXPECT_FALSE(messages.FindWindow("Another class"));
  EXPECT_EQ(messages.SendUserMessage(kClass, 105, 1), 105001);
  EXPECT_EQ(messages.SendUserMessage(kClass, 126, 0), 126000);
  EXPECT_EQ(messages.SendUserMessage(kClass, 999, 0), -1);  // the sign survives the trip
  // The class name becomes a file name in the folder, so an empty name, a dot name or one with a
  // slash must never lead to a window.
  for (const char* bad : {"", ".", "..", "../windows/x", "a/b"})
    EXPECT_FALSE(messages.FindWindow(bad)) << bad;
}

TEST(LinuxWindowMessages, KeepsOneConnectionAndServesSeveralClients) {
  TempDir root;
  std::string error;
  auto server = WindowMessageServer::Start(kClass, Arithmetic, error, {.root = root.str()});
  ASSERT_TRUE(server) << error;
  LinuxWindowMessages first({.root = root.str()});
  LinuxWindowMessages second({.root = root.str()});
  // An idle client holding a connection must not hold up the others.
  const int idle = RawConnect(server->Path());
  ASSERT_GE(idle, 0);
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(first.FindWindow(kClass));
    ASSERT_EQ(first.SendUserMessage(kClass, 124, i), 124000 + i);
    ASSERT_EQ(second.SendUserMessage(kClass, 125, i), 125000 + i);
  }
  // 50 rounds of two messages make 100 answers; the FindWindow calls add none. The three
  // connections are the idle one, first and second.
  EXPECT_EQ(server->Answered(), 100u);
  EXPECT_EQ(server->Accepted(), 3u) << "each client keeps its one connection";
  ::close(idle);
}

TEST(LinuxWindowMessages, StaleSocketIsNotFoundAndANewServerReplacesIt) {
  TempDir root;
  LinuxWindowMessages messages({.root = root.str()});
  auto peer = ServeInChild(root.str());
  ASSERT_TRUE(peer->Ready());
  ASSERT_EQ(messages.SendUserMessage(kClass, 105, 0), 105000);

  peer->Kill();  // leaves its socket file behind
  ASSERT_TRUE(fs::exists(root.path / "windows" / kClass));
  // A refused connection is no miss: no deadline is waited for (ten would take 500 ms).
  const auto t0 = Steady::now();
  for (int i = 0; i < 5; ++i) {
    EXPECT_FALSE(messages.FindWindow(kClass));
    EXPECT_EQ(messages.SendUserMessage(kClass, 105, 0), std::nullopt);
  }
  EXPECT_LT(MillisSince(t0), 250);

  // Gone without a miss, so the new server is found at once over a fresh connection.
  auto next = ServeInChild(root.str());
  // Being ready shows that the new server got past the socket file of the killed one, which
  // refuses connections because nobody listens on it.
  ASSERT_TRUE(next->Ready());
  EXPECT_TRUE(messages.FindWindow(kClass));
  EXPECT_EQ(messages.SendUserMessage(kClass, 105, 1), 105001);
}

TEST(LinuxWindowMessages, HungPeerCostsOneDeadlineThenCountsAsAbsentForASecond) {
  TempDir root;
  LinuxWindowMessages messages({.root = root.str()});
  auto peer = ServeInChild(root.str());
  ASSERT_TRUE(peer->Ready());
  // Opens the connection while the peer still runs, so the deadline below is missed on an answer
  // and not on the greeting.
  ASSERT_TRUE(messages.FindWindow(kClass));

  // A stopped process keeps its sockets open and the kernel still takes the bytes, so the client
  // sees no error and just its deadline can end the wait.
  peer->Stop();
  auto t0 = Steady::now();
  EXPECT_EQ(messages.SendUserMessage(kClass, 105, 0), std::nullopt);
  EXPECT_LT(MillisSince(t0), 500);

  // Within the next second nothing more is waited for, even once the peer is back
  // (twenty waits would take a second; the margin is for a busy machine).
  peer->Signal(SIGCONT);
  t0 = Steady::now();
  for (int i = 0; i < 10; ++i) {
    EXPECT_FALSE(messages.FindWindow(kClass));
    EXPECT_EQ(messages.SendUserMessage(kClass, 105, 1), std::nullopt);
  }
  EXPECT_LT(MillisSince(t0), 250);

  // Longer than the second for which the peer counts as absent.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_TRUE(messages.FindWindow(kClass));
  // Uses wParam 1 where the request that timed out had 0: a late 105000 from the woken peer could
  // not pass for this answer.
  EXPECT_EQ(messages.SendUserMessage(kClass, 105, 1), 105001);
}

TEST(LinuxWindowMessages, PeerThatNeverAcceptsIsNotFound) {
  TempDir root;
  LinuxWindowMessages messages({.root = root.str()});
  auto peer = ServeInChild(root.str());
  ASSERT_TRUE(peer->Ready());
  peer->Stop();  // its socket still queues connections, but nobody takes them
  auto t0 = Steady::now();
  // Connecting works, but no greeting follows, so this call pays the one deadline. The ten
  // messages after it must return without waiting.
  EXPECT_FALSE(messages.FindWindow(kClass));
  EXPECT_LT(MillisSince(t0), 500);
  t0 = Steady::now();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(messages.SendUserMessage(kClass, 105, 0), std::nullopt);
  EXPECT_LT(MillisSince(t0), 250);
  peer->Signal(SIGCONT);
}

TEST(LinuxWindowMessages, PeerThatDiesMidAnswer) {
  TempDir root;
  ChildProcess peer([&](const std::function<void()>& ready) {
    const int listener = RawListener(root.str(), kClass);
    if (listener < 0 || ::listen(listener, 4) != 0) ::_exit(3);
    ready();
    const int fd = ::accept(listener, nullptr, nullptr);
    // Without the greeting FindWindow would already fail, and the test would never reach the
    // answer.
    [[maybe_unused]] auto n = ::write(fd, wire::kGreeting.data(), wire::kGreeting.size());
    std::uint8_t record[wire::kRequestSize];
    // Waits for the request first, so that the peer's death falls in the middle of the answer.
    n = ::read(fd, record, sizeof record);
    n = ::write(fd, "\x01\x02", 2);  // half an answer, then gone
    ::_exit(0);
  });
  ASSERT_TRUE(peer.Ready());
  LinuxWindowMessages messages({.root = root.str()});
  ASSERT_TRUE(messages.FindWindow(kClass));
  const auto t0 = Steady::now();
  EXPECT_EQ(messages.SendUserMessage(kClass, 105, 0), std::nullopt);
  EXPECT_LT(MillisSince(t0), 500);
  // The listening process has exited, and its socket file alone must not count as a window.
  EXPECT_FALSE(messages.FindWindow(kClass));
}

TEST(WindowMessageServer, ClosesShortAndMalformedRecordsAndKeepsServing) {
  TempDir root;
  std::string error;
  auto server = WindowMessageServer::Start(kClass, Arithmetic, error, {.root = root.str()});
  ASSERT_TRUE(server) << error;
  std::uint8_t buf[16];

  // A record whose message is not WM_USER.
  int fd = RawConnect(server->Path());
  // The greeting has to be read here, or the next read would return 1 for it and hide whether the
  // server closed the connection.
  ASSERT_EQ(ReadWithin(fd, buf, 4, 500), 1);  // the greeting
  auto bad = wire::EncodeRequest({7, 0, 105});
  ASSERT_EQ(::write(fd, bad.data(), bad.size()), static_cast<ssize_t>(bad.size()));
  // -1 shows that the server closed the connection without sending an answer first.
  EXPECT_EQ(ReadWithin(fd, buf, sizeof buf, 500), -1);
  ::close(fd);

  // Half a record, then silence: dropped after a while.
  fd = RawConnect(server->Path());
  ASSERT_EQ(ReadWithin(fd, buf, 4, 500), 1);
  ASSERT_EQ(::write(fd, bad.data(), 10), 10);
  // The long limit leaves room for the server's own wait for the rest of the record; a whole bad
  // record above is closed within 500 ms.
  EXPECT_EQ(ReadWithin(fd, buf, sizeof buf, 3000), -1);
  ::close(fd);

  // Half a record and gone.
  fd = RawConnect(server->Path());
  ASSERT_EQ(::write(fd, bad.data(), 10), 10);
  ::close(fd);

  LinuxWindowMessages messages({.root = root.str()});
  EXPECT_EQ(messages.SendUserMessage(kClass, 125, 0), 125000);
  // Counts the one valid request; the malformed and partial records before it add nothing.
  EXPECT_EQ(server->Answered(), 1u);
}

TEST(WindowMessageServer, RefusesATakenNameAndLeavesANewerServersSocket) {
  TempDir root;
  std::string error;
  auto first = WindowMessageServer::Start(kClass, Arithmetic, error, {.root = root.str()});
  ASSERT_TRUE(first) << error;
  // The first server still answers, which sets this apart from a leftover socket file, where a new
  // server may take the name.
  EXPECT_FALSE(WindowMessageServer::Start(kClass, Arithmetic, error, {.root = root.str()}));
  EXPECT_NE(error.find("a déjà un programme qui répond"), std::string::npos) << error;

  // A plain file in the way is never removed.
  std::string other = "Other";
  std::ofstream(root.path / "windows" / other) << "keep";
  EXPECT_FALSE(WindowMessageServer::Start(other, Arithmetic, error, {.root = root.str()}));
  EXPECT_TRUE(fs::exists(root.path / "windows" / other));

  // A server that lost its name to a newer one does not remove the newer one's socket.
  fs::remove(first->Path());
  auto second = WindowMessageServer::Start(kClass, Arithmetic, error, {.root = root.str()});
  ASSERT_TRUE(second) << error;
  // Ending the first server must leave that path alone, since the file there now belongs to the
  // second. The answer below proves it is still reachable.
  first.reset();
  LinuxWindowMessages messages({.root = root.str()});
  EXPECT_EQ(messages.SendUserMessage(kClass, 105, 0), 105000);
}

TEST(WindowMessagesFolder, OnlyAPrivateFolderOfThisUserIsUsed) {
  // An absolute runtime folder is used as it is. Null, empty or relative ones fall back to the
  // temporary folder, with the uid in the name to keep users apart.
  EXPECT_EQ(wire::PrivateRoot("/run/user/1000", "/tmp", 1000), "/run/user/1000/pixelune");
  EXPECT_EQ(wire::PrivateRoot(nullptr, "/tmp", 1000), "/tmp/pixelune-1000");
  EXPECT_EQ(wire::PrivateRoot("", "/tmp", 7), "/tmp/pixelune-7");
  EXPECT_EQ(wire::PrivateRoot("relative", "/tmp", 7), "/tmp/pixelune-7");

  TempDir base;
  const uid_t me = ::getuid();
  const std::string root = base.str() + "/pixelune-" + std::to_string(me);
  // The result is empty on success and otherwise a message that starts with the folder at fault,
  // so comparing the first root.size() characters is enough. With false as the last argument
  // nothing is created.
  EXPECT_EQ(wire::PreparePrivateDir(root, root + "/windows", me, false).substr(0, root.size()),
            root);  // missing, not made
  EXPECT_EQ(wire::PreparePrivateDir(root, root + "/windows", me, true), "");
  struct stat st {};
  ASSERT_EQ(::stat((root + "/windows").c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions, which must be for the owner
  // alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  struct Case {
    const char* what;
    std::function<void(const std::string&)> spoil;
  };
  const Case cases[] = {{"open to others", [](const std::string& p) { ::chmod(p.c_str(), 0755); }},
                        {"a link to a private folder",
                         [&](const std::string& p) {
                           fs::remove_all(p);
                           // The target is the private folder made above, which would pass by
                           // itself, so being a link is the one reason to refuse it.
                           fs::create_directory_symlink(root + "/windows", p);
                         }},
                        {"a file", [](const std::string& p) {
                           fs::remove_all(p);
                           std::ofstream(p) << "x";
                         }}};
  for (const Case& c : cases) {
    const std::string spoilt = base.str() + "/spoilt";
    // remove_all deletes a link and not what it points to, so root/windows survives for the server
    // started below.
    fs::remove_all(spoilt);
    ::mkdir(spoilt.c_str(), 0700);
    c.spoil(spoilt);
    // Even when allowed to create folders, the function must refuse a spoilt one instead of
    // repairing it.
    EXPECT_NE(wire::PreparePrivateDir(spoilt, "", me, true), "") << c.what;
  }

  // A live server is no longer found once its folder is opened to others.
  std::string error;
  auto server = WindowMessageServer::Start(kClass, Arithmetic, error, {.root = root});
  ASSERT_TRUE(server) << error;
  LinuxWindowMessages messages({.root = root});
  EXPECT_TRUE(messages.FindWindow(kClass));
  ::chmod((root + "/windows").c_str(), 0711);
  // A new client is needed because the first one already holds an open connection. Mode 0711 lets
  // others pass through without listing, and that is enough to refuse the folder.
  LinuxWindowMessages later({.root = root});
  EXPECT_FALSE(later.FindWindow(kClass));
  EXPECT_FALSE(WindowMessageServer::Start("Third", Arithmetic, error, {.root = root}));
}

TEST(LinuxWindowMessages, AnotherUsersServerIsNeverFound) {
  if (!CanSwitchUser()) GTEST_SKIP() << "needs root to run a peer as uid " << kOtherUid;
  TempDir root;
  int seen[2];
  // Made before the fork so that the peer inherits the write end; it writes one byte there for
  // each request it reads.
  ASSERT_EQ(::pipe(seen), 0);
  // The socket is made as this user, but it listens as another one: only the peer
  // credentials can tell.
  ChildProcess peer([&](const std::function<void()>& ready) {
    const int listener = RawListener(root.str(), kClass);
    // The group changes first, since after giving up uid 0 the process may no longer change it.
    // listen() comes last so that it records the other uid.
    if (listener < 0 || ::setresgid(kOtherUid, kOtherUid, kOtherUid) != 0 ||
        ::setresuid(kOtherUid, kOtherUid, kOtherUid) != 0 || ::listen(listener, 4) != 0)
      ::_exit(3);
    ready();
    for (;;) {
      const int fd = ::accept(listener, nullptr, nullptr);
      if (::fork() == 0) {
        // Greets and answers like a real server, so that nothing but its uid can give it away.
        [[maybe_unused]] auto n = ::write(fd, wire::kGreeting.data(), wire::kGreeting.size());
        std::uint8_t record[wire::kRequestSize];
        while (::read(fd, record, sizeof record) > 0) {
          n = ::write(seen[1], "r", 1);
          n = ::write(fd, "\x2a\0\0\0", 4);
        }
        ::_exit(0);
      }
      ::close(fd);
    }
  });
  ::close(seen[1]);
  ASSERT_TRUE(peer.Ready());
  LinuxWindowMessages messages({.root = root.str()});
  EXPECT_FALSE(messages.FindWindow(kClass));
  EXPECT_EQ(messages.SendUserMessage(kClass, 105, 0), std::nullopt);
  std::uint8_t b;
  // 0 means that no byte came within 100 ms while a peer still held the pipe open; 1 would be a
  // message that got through, -1 that the writers were gone.
  EXPECT_EQ(ReadWithin(seen[0], &b, 1, 100), 0) << "a message reached the other user's window";
  ::close(seen[0]);
}

TEST(WindowMessageServer, AnotherUsersClientIsNeverServed) {
  if (!CanSwitchUser()) GTEST_SKIP() << "needs root to run a client as uid " << kOtherUid;
  TempDir root;
  std::string error;
  auto server = WindowMessageServer::Start(kClass, Arithmetic, error, {.root = root.str()});
  ASSERT_TRUE(server) << error;
  // Give the other user a way in past the private folder: a second name for the socket.
  TempDir open;
  ::chmod(open.path.c_str(), 0755);
  const std::string link = open.str() + "/w";
  // A hard link names the same socket, so a connection through it reaches the server without
  // passing the private folder. The mode set below matters because connecting needs write
  // permission on the socket.
  ASSERT_EQ(::link(server->Path().c_str(), link.c_str()), 0) << std::strerror(errno);
  ::chmod(link.c_str(), 0666);

  // The exit code tells the outcomes apart: 0 when the server closed the connection, 1 when bytes
  // came or a second passed, 3 when the uid could not be changed, 4 when connecting failed.
  ChildProcess client([&link](const std::function<void()>&) {
    if (::setresuid(kOtherUid, kOtherUid, kOtherUid) != 0) ::_exit(3);
    const int fd = RawConnect(link);
    if (fd < 0) ::_exit(4);
    const auto record = wire::EncodeRequest({wire::kUserMessage, 0, 105});
    // The server may have closed the connection already; without MSG_NOSIGNAL the signal from a
    // broken pipe would kill the child before it could report.
    [[maybe_unused]] auto n = ::send(fd, record.data(), record.size(), MSG_NOSIGNAL);
    std::uint8_t buf[8];
    ::_exit(ReadWithin(fd, buf, sizeof buf, 1000) == -1 ? 0 : 1);
  });
  EXPECT_EQ(client.Wait(), 0) << "the other user got a greeting or an answer";
  EXPECT_EQ(server->Answered(), 0u);
  // Shows that the connection did reach the server and was turned away there, not lost on the way.
  EXPECT_EQ(server->Refused(), 1u);
}

}  // namespace
}  // namespace pixelune
