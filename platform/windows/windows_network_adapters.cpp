/*
 * Lists the machine's IPv4 addresses, one per usable adapter, and keeps the list until the system
 * announces an address change. Watch arms that announcement on a single event, and a query that
 * finds the kept list stale reads the adapters again and filters them. Either the queries test the
 * event themselves or, once ChangeEvent has handed it out, an event loop does and reports through
 * TakeChanges.
 */
#include "windows_network_adapters.h"

#include <iphlpapi.h>

#include <algorithm>
#include <cstdio>

namespace pixelune {
namespace {

std::string Dotted(const sockaddr_in& a) {
  const auto* b = reinterpret_cast<const unsigned char*>(&a.sin_addr);
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return text;
}

std::optional<std::vector<AdapterEntry>> ReadAdapters() {
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  // Starts as an overflow so that the loop makes its first call.
  ULONG result = ERROR_BUFFER_OVERFLOW;
  // The list can grow between the two calls: a few tries with the size the system asks.
  for (int attempt = 0; attempt < 4 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.resize(size);
    result = ::GetAdaptersAddresses(
        AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
        nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  // No addresses at all is a valid, empty answer that can be kept; nullopt means the read failed.
  if (result == ERROR_NO_DATA) return std::vector<AdapterEntry>{};
  if (result != NO_ERROR) return std::nullopt;
  std::vector<AdapterEntry> list;
  for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); a; a = a->Next) {
    AdapterEntry entry;
    entry.index = a->IfIndex;
    entry.up = a->OperStatus == IfOperStatusUp;
    entry.loopback = a->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
    for (auto* u = a->FirstUnicastAddress; u; u = u->Next)
      if (u->Address.lpSockaddr && u->Address.lpSockaddr->sa_family == AF_INET)
        entry.ipv4.push_back(Dotted(*reinterpret_cast<const sockaddr_in*>(u->Address.lpSockaddr)));
    list.push_back(std::move(entry));
  }
  return list;
}

}  // namespace

std::vector<std::string> FirstIpv4PerAdapter(std::vector<AdapterEntry> list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const AdapterEntry& a, const AdapterEntry& b) { return a.index < b.index; });
  std::vector<std::string> out;
  for (const AdapterEntry& a : list) {
    if (!a.up || a.loopback) continue;
    const auto first = std::find_if(a.ipv4.begin(), a.ipv4.end(),
                                    [](const std::string& ip) { return ip != "0.0.0.0"; });
    if (first != a.ipv4.end()) out.push_back(*first);
  }
  return out;
}

WindowsNetworkAdapters::WindowsNetworkAdapters()
    : changed_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  Watch();
}

WindowsNetworkAdapters::~WindowsNetworkAdapters() {
  // Cancelled before the event is closed, as the pending request refers to both overlapped_ and
  // the event.
  if (watching_) ::CancelIPChangeNotify(&overlapped_);
  if (changed_) ::CloseHandle(changed_);
}

void WindowsNetworkAdapters::Watch() {
  // One request in flight on the one OVERLAPPED: a change taken early ends the last one.
  if (watching_) ::CancelIPChangeNotify(&overlapped_);
  watching_ = false;
  if (!changed_) return;
  ::ResetEvent(changed_);
  overlapped_ = OVERLAPPED{};
  overlapped_.hEvent = changed_;
  notify_ = nullptr;
  // ERROR_IO_PENDING is the success answer here; with any other, watching_ stays false and every
  // query reads the list.
  watching_ = ::NotifyAddrChange(&notify_, &overlapped_) == ERROR_IO_PENDING;
}

HANDLE WindowsNetworkAdapters::ChangeEvent() {
  watchedByLoop_ = watching_;
  return watching_ ? changed_ : nullptr;
}

// Once the loop holds the event, its state is not consulted: changeTaken_ alone tells of a change.
bool WindowsNetworkAdapters::Unchanged() const {
  return watching_ && !changeTaken_ && kept_.has_value() &&
         (watchedByLoop_ || ::WaitForSingleObject(changed_, 0) == WAIT_TIMEOUT);
}

void WindowsNetworkAdapters::TakeChanges() {
  changeTaken_ = true;
  Watch();
}

std::optional<std::vector<std::string>> WindowsNetworkAdapters::FirstIpv4PerAdapter() {
  if (Unchanged()) return kept_;
  // Watched again before the read, so a change during it is not lost (the loop's
  // TakeChanges has done so already).
  if (watching_ && !watchedByLoop_ && ::WaitForSingleObject(changed_, 0) != WAIT_TIMEOUT) Watch();
  changeTaken_ = false;
  ++listReads_;
  const auto list = ReadAdapters();
  if (!list) {
    // With nothing kept, the next query tries again instead of returning an outdated list.
    kept_.reset();
    return std::nullopt;
  }
  // Qualified, since the member of the same name hides the free function.
  kept_ = pixelune::FirstIpv4PerAdapter(*list);
  return kept_;
}

}  // namespace pixelune
