#pragma once
// The adapters' IPv4 addresses from GetAdaptersAddresses, read again only once the system
// has announced a change of addresses (NotifyAddrChange), or on every call where it cannot.
#include <optional>
#include <string>
#include <vector>

#include "platform/network_adapters.h"
#include "win_api.h"

namespace pixelune {

// One adapter as the system lists it.
struct AdapterEntry {
  unsigned index = 0;  // the interface index
  bool up = false;
  bool loopback = false;
  std::vector<std::string> ipv4;  // its unicast IPv4 addresses, dotted decimal, in order
};

// The first usable IPv4 address of each adapter that is up and not loopback, ordered by
// interface index. 0.0.0.0 (an adapter still waiting for its lease) is no address.
std::vector<std::string> FirstIpv4PerAdapter(std::vector<AdapterEntry> list);

class WindowsNetworkAdapters : public NetworkAdapters {
 public:
  WindowsNetworkAdapters();
  ~WindowsNetworkAdapters() override;
  WindowsNetworkAdapters(const WindowsNetworkAdapters&) = delete;
  WindowsNetworkAdapters& operator=(const WindowsNetworkAdapters&) = delete;

  std::optional<std::vector<std::string>> FirstIpv4PerAdapter() override;
  bool Unchanged() const override;

  // The event set when the system announces a change, for an event loop to wait on; null
  // when the system announces none. From the first call that gives one on, queries no longer
  // look at the event themselves: the loop calls TakeChanges when it is set, which spares
  // every refresh a call to the system.
  HANDLE ChangeEvent();
  // After the event was set: the next query reads the list again, and the watch goes on.
  void TakeChanges();

  int ListReads() const { return listReads_; }

 private:
  void Watch();

  HANDLE changed_ = nullptr;
  OVERLAPPED overlapped_{};
  HANDLE notify_ = nullptr;
  bool watching_ = false;
  bool watchedByLoop_ = false;
  bool changeTaken_ = false;
  std::optional<std::vector<std::string>> kept_;
  int listReads_ = 0;
};

}  // namespace pixelune
