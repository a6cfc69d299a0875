#include <gtest/gtest.h>

#include "linux_network_adapters.h"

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

}  // namespace
}  // namespace pixelune
