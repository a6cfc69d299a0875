/*
 * Gives one IPv4 address per usable interface, rereading the system's list when a netlink socket
 * has announced a change. FirstIpv4PerAdapter asks whether anything was announced, then returns
 * the kept list or has ReadList build a new one. Announcements arrive by two routes: the query
 * drains the socket itself or, once ChangeDescriptor has handed the socket to an event loop,
 * TakeChanges drains it and leaves a flag for the next query.
 */
#include "linux_network_adapters.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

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
    // "eth0:1" gives "eth0"; without a colon, find returns npos and substr keeps the whole name.
    const std::string base = a.name.substr(0, a.name.find(':'));
    const bool seen =
        std::any_of(picks.begin(), picks.end(), [&](const Pick& p) { return p.base == base; });
    if (!seen) picks.push_back({base, a.index, a.ipv4});
  }
  // Stable, so interfaces with equal indexes, such as 0 for a name that could not be looked up,
  // stay in list order.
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

LinuxNetworkAdapters::~LinuxNetworkAdapters() {
  if (watch_ >= 0) ::close(watch_);
}

void LinuxNetworkAdapters::OpenWatch() {
  if (watchOpened_) return;
  // Set before the attempt, so a socket that cannot be opened or bound is not tried again on later
  // calls.
  watchOpened_ = true;
  watch_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR;
  if (watch_ >= 0 && ::bind(watch_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    ::close(watch_);
    watch_ = -1;
  }
}

std::optional<std::vector<std::string>> LinuxNetworkAdapters::FirstIpv4PerAdapter() {
  // Listening before the first read: a change made during it is not missed.
  OpenWatch();
  // The exchange reads and clears the flag together, so one announcement causes one reread. If the
  // socket was closed after an error, watch_ is -1 and ChangedSinceLastRead answers true instead.
  const bool changed =
      watchedByLoop_ && watch_ >= 0 ? std::exchange(changeTaken_, false) : ChangedSinceLastRead();
  // A failed read leaves kept_ empty, so the next call reads again even when no change was
  // announced.
  if (kept_ && !changed) return kept_;
  kept_ = ReadList();
  return kept_;
}

int LinuxNetworkAdapters::ChangeDescriptor() {
  OpenWatch();
  watchedByLoop_ = watch_ >= 0;
  return watch_;
}

void LinuxNetworkAdapters::TakeChanges() {
  // Sets the flag but does not clear it: a change no query has used yet must survive a later call
  // that finds nothing.
  if (ChangedSinceLastRead()) changeTaken_ = true;
}

bool LinuxNetworkAdapters::ChangedSinceLastRead() {
  if (watch_ < 0) return true;  // nobody tells: read every time
  bool changed = false;
  char buf[8192];
  // Drains until the socket would block, so three queued messages cause one reread; any left
  // behind would keep the descriptor readable and report a change again.
  for (;;) {
    const ssize_t n = ::recv(watch_, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      changed = true;  // what changed does not matter: the list is read again whole
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return changed;
    // ENOBUFS: announcements were lost while nobody read them. Anything else: the socket is
    // of no more use, so the list is read on every call from now on.
    if (n < 0 && errno == ENOBUFS) {
      changed = true;
      continue;
    }
    ::close(watch_);
    watch_ = -1;
    return true;
  }
}

std::optional<std::vector<std::string>> LinuxNetworkAdapters::ReadList() {
  ++listReads_;
  ifaddrs* head = nullptr;
  if (::getifaddrs(&head) != 0) return std::nullopt;
  std::vector<InterfaceAddress> list;
  for (const ifaddrs* i = head; i; i = i->ifa_next) {
    if (!i->ifa_name) continue;
    InterfaceAddress a;
    a.name = i->ifa_name;
    a.up = (i->ifa_flags & IFF_UP) != 0;
    a.loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
    // ifa_addr can be null. Such entries, like those of other families, keep an empty ipv4 and are
    // passed over when picking.
    if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET) {
      char text[INET_ADDRSTRLEN] = {};
      const auto* sin = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
      if (::inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text)) a.ipv4 = text;
    }
    list.push_back(std::move(a));
  }
  ::freeifaddrs(head);
  // Indexes must be in place before the picking, which sorts by them.
  FillInterfaceIndexes(list,
                       [](const std::string& base) { return ::if_nametoindex(base.c_str()); });
  return FirstIpv4PerInterface(list);
}

}  // namespace pixelune
