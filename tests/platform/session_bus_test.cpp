/*
 * Checks which D-Bus address SessionBusAddress chooses from a given address and a runtime folder.
 * Three folders are prepared, one with a real socket named bus, one empty and one with a plain
 * file of that name, and a table pairs them with set, empty and missing addresses.
 */
#include "session_bus.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "window_peer.h"

namespace pixelune {
namespace {

// Without a bus to use, the address is one that fails: libdbus must never launch one.
TEST(SessionBus, AnAddressIsGivenTheRuntimeBusOrNone) {
  testkit::TempDir withBus, withoutBus, withFile;
  const std::string socketPath = withBus.str() + "/bus";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
  // bind creates the socket file. Nothing listens on it, so the choice cannot depend on a
  // connection.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  std::ofstream(withFile.str() + "/bus") << "not a socket";

  // The table keeps only c_str() pointers, so these strings must outlive it.
  const std::string busDir = withBus.str(), noBusDir = withoutBus.str(), fileDir = withFile.str();
  const struct {
    const char* given;
    const char* runtime;
    std::string address;
  } cases[] = {
      {"unix:path=/run/user/1000/bus", busDir.c_str(), "unix:path=/run/user/1000/bus"},
      {nullptr, busDir.c_str(), "unix:path=" + socketPath},
      {"", busDir.c_str(), "unix:path=" + socketPath},
      {nullptr, noBusDir.c_str(), "disabled:"},
      {nullptr, fileDir.c_str(), "disabled:"},
      {nullptr, nullptr, "disabled:"},
      {"", "", "disabled:"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SessionBusAddress(c.given, c.runtime), c.address)
        << (c.given ? c.given : "(unset)") << " " << (c.runtime ? c.runtime : "(unset)");
  ::close(fd);
}

}  // namespace
}  // namespace pixelune
