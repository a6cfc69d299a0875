#include "linux_network_adapters.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>

namespace pixelune {

std::vector<std::string> FirstIpv4PerInterface(const std::vector<InterfaceAddress>& list) {
  struct Pick {
    std::string base;
    unsigned index;
    std::string address;
  };
  std::vector<Pick> picks;
  for (const InterfaceAddress& a : list) {
    if (!a.up || a.loopback || a.ipv4.empty()) continue;
    const std::string base = a.name.substr(0, a.name.find(':'));
    const bool seen =
        std::any_of(picks.begin(), picks.end(), [&](const Pick& p) { return p.base == base; });
    if (!seen) picks.push_back({base, a.index, a.ipv4});
  }
  std::stable_sort(picks.begin(), picks.end(),
                   [](const Pick& x, const Pick& y) { return x.index < y.index; });
  std::vector<std::string> out;
  for (Pick& p : picks) out.push_back(std::move(p.address));
  return out;
}

void FillInterfaceIndexes(std::vector<InterfaceAddress>& list,
                          const std::function<unsigned(const std::string&)>& indexOf) {
  std::vector<std::pair<std::string, unsigned>> known;
  for (InterfaceAddress& a : list) {
    if (!a.up || a.loopback || a.ipv4.empty()) continue;
    const std::string base = a.name.substr(0, a.name.find(':'));
    auto it =
        std::find_if(known.begin(), known.end(), [&](const auto& k) { return k.first == base; });
    if (it == known.end()) it = known.insert(known.end(), {base, indexOf(base)});
    a.index = it->second;
  }
}

std::optional<std::vector<std::string>> LinuxNetworkAdapters::FirstIpv4PerAdapter() {
  ifaddrs* head = nullptr;
  if (::getifaddrs(&head) != 0) return std::nullopt;
  std::vector<InterfaceAddress> list;
  for (const ifaddrs* i = head; i; i = i->ifa_next) {
    if (!i->ifa_name) continue;
    InterfaceAddress a;
    a.name = i->ifa_name;
    a.up = (i->ifa_flags & IFF_UP) != 0;
    a.loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
    if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET) {
      char text[INET_ADDRSTRLEN] = {};
      const auto* sin = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
      if (::inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text)) a.ipv4 = text;
    }
    list.push_back(std::move(a));
  }
  ::freeifaddrs(head);
  FillInterfaceIndexes(list,
                       [](const std::string& base) { return ::if_nametoindex(base.c_str()); });
  return FirstIpv4PerInterface(list);
}

}  // namespace pixelune
