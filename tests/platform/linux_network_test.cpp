#include <gtest/gtest.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "linux_network_adapters.h"
#include "platform/peer_program.h"

namespace pixelune {
namespace {

TEST(LinuxNetwork, FirstAddressOfEachUpNonLoopbackInterfaceByIndex) {
  const std::vector<InterfaceAddress> list = {
      {"lo", 1, true, true, "127.0.0.1"},
      {"wlan0", 3, true, false, ""},  // its IPv6 entry
      {"wlan0", 3, true, false, "192.168.1.20"},
      {"eth0", 2, true, false, "10.0.0.5"},
      {"eth0:1", 2, true, false, "10.0.0.6"},  // an alias: not a second adapter
      {"eth0", 2, true, false, "10.0.0.7"},
      {"docker0", 5, false, false, "172.17.0.1"},  // down
      {"tun0", 4, true, false, "100.64.0.2"},
  };
  EXPECT_EQ(FirstIpv4PerInterface(list),
            (std::vector<std::string>{"10.0.0.5", "192.168.1.20", "100.64.0.2"}));
  EXPECT_TRUE(FirstIpv4PerInterface({}).empty());
}

TEST(LinuxNetwork, IndexesAskedOncePerInterfaceThatCanBePicked) {
  std::vector<InterfaceAddress> list = {
      {"lo", 0, true, true, "127.0.0.1"},
      {"eth0", 0, true, false, ""},
      {"eth0", 0, true, false, "10.0.0.5"},
      {"eth0:1", 0, true, false, "10.0.0.6"},
      {"docker0", 0, false, false, "172.17.0.1"},
      {"wlan0", 0, true, false, "192.168.1.20"},
      {"wlan0", 0, true, false, ""},
  };
  std::vector<std::string> asked;
  FillInterfaceIndexes(list, [&](const std::string& base) {
    asked.push_back(base);
    return base == "eth0" ? 7u : 3u;
  });
  EXPECT_EQ(asked, (std::vector<std::string>{"eth0", "wlan0"}));
  EXPECT_EQ(FirstIpv4PerInterface(list), (std::vector<std::string>{"192.168.1.20", "10.0.0.5"}));
  EXPECT_EQ(list[3].index, 7u);  // the alias shares its interface's index
  EXPECT_EQ(list[0].index, 0u);  // loopback: never asked
}

TEST(LinuxNetwork, TheRealListHoldsNoLoopbackAddress) {
  LinuxNetworkAdapters adapters;
  const auto addresses = adapters.FirstIpv4PerAdapter();
  ASSERT_TRUE(addresses.has_value());
  for (const std::string& a : *addresses) {
    EXPECT_FALSE(a.starts_with("127.")) << a;
    EXPECT_LE(a.size(), 15u);
  }
}

// What a shell command prints on its standard output.
std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[512];
    while (const std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// Runs in a child with a network namespace of its own: a kept list is read again exactly
// when links or addresses change. Each step's answer and read count go into the report.
std::string ListThroughChanges() {
  if (::unshare(CLONE_NEWNET) != 0)
    return std::string("skip: no private network namespace: ") + std::strerror(errno);
  if (std::system("ip link add px0 type veth peer name px1 2>/dev/null") != 0)
    return "skip: cannot make a veth pair";
  LinuxNetworkAdapters adapters;
  // The list goes by interface index, and which end of the pair the kernel numbers first is
  // its own business.
  std::string report = ::if_nametoindex("px0") < ::if_nametoindex("px1") ? "" : "peer first: ";
  const auto step = [&](const char* command) {
    if (command && std::system(command) != 0) report += "(failed: " + std::string(command) + ") ";
    const auto list = adapters.FirstIpv4PerAdapter();
    report += list ? "[" : "nullopt";
    if (list)
      for (const std::string& a : *list) report += a + (&a == &list->back() ? "" : " ");
    report += list ? "]" : "";
    report += std::to_string(adapters.ListReads()) + " ";
  };
  // The kernel announces a link's new state a moment after the command returns, from its
  // own work queue: before a step that expects no read, wait until the state has landed.
  const auto settle = [&](std::initializer_list<std::pair<const char*, const char*>> states) {
    for (int i = 0; i < 500; ++i) {
      bool all = true;
      for (const auto& [dev, state] : states) {
        const std::string shown = CommandOutput("ip -o link show dev " + std::string(dev));
        all = all && shown.find(std::string("state ") + state + " ") != std::string::npos;
      }
      if (all) return;
      ::usleep(10'000);
    }
    report += "(never settled) ";
  };
  step(nullptr);
  step(nullptr);
  step("ip addr add 10.9.8.7/24 dev px0");
  step("ip link set px0 up");
  settle({{"px0", "LOWERLAYERDOWN"}});
  step(nullptr);
  step("ip addr add 10.9.8.8/24 dev px0");  // a second address of the same adapter
  step("ip addr add 10.6.5.4/24 dev px1 && ip link set px1 up");
  settle({{"px0", "UP"}, {"px1", "UP"}});
  step(nullptr);
  step("ip link set px0 down");
  step("ip link del px0");

  // Watched by an event loop: the socket says when, and queries alone never look.
  LinuxNetworkAdapters watched;
  const int fd = watched.ChangeDescriptor();
  if (fd < 0) return report + "no descriptor";
  const auto readable = [&] {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
  };
  // Reported: readable; after a change readable and still one read; after TakeChanges
  // drained and read again.
  watched.FirstIpv4PerAdapter();
  report += "| " + std::to_string(readable());
  if (std::system("ip link add px2 type veth peer name px3") != 0) report += " (no second pair)";
  watched.FirstIpv4PerAdapter();
  report += std::to_string(readable()) + std::to_string(watched.ListReads());
  watched.TakeChanges();
  watched.FirstIpv4PerAdapter();
  watched.FirstIpv4PerAdapter();
  report += std::to_string(readable()) + std::to_string(watched.ListReads());
  return report;
}

TEST(LinuxNetwork, KeptListIsReadAgainOnlyWhenTheKernelAnnouncesAChange) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for a network namespace of its own";
  const std::string report = testkit::ReportFromChild(ListThroughChanges);
  if (report.starts_with("skip: ")) GTEST_SKIP() << report.substr(6);
  const std::string both =
      report.starts_with("peer first: ") ? "10.6.5.4 10.9.8.7" : "10.9.8.7 10.6.5.4";
  EXPECT_TRUE(report.ends_with("[]1 []1 []2 [10.9.8.7]3 [10.9.8.7]3 [10.9.8.7]4 [" + both + "]5 [" +
                               both + "]5 [10.6.5.4]6 []7 | 01102"))
      << report;
}

}  // namespace
}  // namespace pixelune
