#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/network_adapters.h"

namespace pixelune {

// One entry of the system's interface address list.
struct InterfaceAddress {
  std::string name;  // may carry an alias label, "eth0:1"
  unsigned index = 0;
  bool up = false;
  bool loopback = false;
  std::string ipv4;  // dotted decimal; empty for other families
};

// The first IPv4 address of each interface that is up and not loopback, ordered by
// interface index; an interface's aliases count as the interface itself.
std::vector<std::string> FirstIpv4PerInterface(const std::vector<InterfaceAddress>& list);

// Sets the index of the entries FirstIpv4PerInterface may pick, asking indexOf once per
// interface (aliases share it). The list is read on every refresh tick and each question costs
// a socket, so entries that cannot be picked (down, loopback, no IPv4) are not asked about.
void FillInterfaceIndexes(std::vector<InterfaceAddress>& list,
                          const std::function<unsigned(const std::string&)>& indexOf);

// The address list costs a routing-socket dump and a socket per interface, and it is asked
// for on every refresh tick. So the answer is kept and read again only when the kernel
// announces a change of links or IPv4 addresses (or when it could not announce one).
class LinuxNetworkAdapters : public NetworkAdapters {
 public:
  LinuxNetworkAdapters() = default;
  ~LinuxNetworkAdapters() override;
  LinuxNetworkAdapters(const LinuxNetworkAdapters&) = delete;
  LinuxNetworkAdapters& operator=(const LinuxNetworkAdapters&) = delete;
  std::optional<std::vector<std::string>> FirstIpv4PerAdapter() override;
  bool Unchanged() const override {
    return watchedByLoop_ && watch_ >= 0 && !changeTaken_ && kept_.has_value();
  }

  // For an event loop that waits on descriptors anyway: the socket that turns readable when
  // the kernel announces a change, or -1 when there is none. From the first call on, queries
  // no longer look at the socket themselves; the loop calls TakeChanges when it turns
  // readable, which spares every refresh a system call.
  int ChangeDescriptor();
  void TakeChanges();

  // How many times the system's list was read.
  int ListReads() const { return listReads_; }

 private:
  void OpenWatch();
  bool ChangedSinceLastRead();
  std::optional<std::vector<std::string>> ReadList();

  int watch_ = -1;
  bool watchOpened_ = false;
  bool watchedByLoop_ = false;
  bool changeTaken_ = false;
  std::optional<std::vector<std::string>> kept_;
  int listReads_ = 0;
};

}  // namespace pixelune
