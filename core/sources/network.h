#pragma once
// The "%%ipext" value: the adapters' IPv4 addresses joined by "+", minus an excluded prefix.
#include <string>
#include <string_view>

#include "engine/source_registry.h"
#include "platform/network_adapters.h"
#include "platform/prompts.h"

namespace pixelune {

// The characters before the first NUL, or the whole text when it holds none.
std::string TextBeforeNul(std::string_view text);

class NetworkAddressSource : public Source {
 public:
  explicit NetworkAddressSource(NetworkAdapters& adapters) : adapters_(adapters) {}

  std::span<const TokenRule> Tokens() const override;
  bool BeginLine() override { return true; }
  std::string_view Read(std::size_t token, int index) override;
  // The addresses change when the system announces it, or the exclusion prefix when the user
  // sets another.
  std::int64_t NextChangeNs(std::size_t token, std::int64_t nowNs) const override;

  // Every adapter's address whose start differs from the exclusion prefix, joined by "+";
  // the empty text when the list cannot be read or nothing is left.
  std::string ExternalIpText();

  // Lives until the program exits; never stored.
  const std::string& IpExclusionPrefix() const { return prefix_; }
  void SetIpExclusionPrefix(std::string prefix) { prefix_ = std::move(prefix); }

 private:
  NetworkAdapters& adapters_;
  std::string prefix_;
  std::string value_;  // the last read
  bool read_ = false;
  std::string readPrefix_;  // the prefix of the last read
};

// The "Exclure IP locale" check box, on every click whether it checks or unchecks: asks for
// the prefix (Cancel clears it) and returns whether the "IP externe" button is enabled.
bool AskIpExclusionPrefix(NetworkAddressSource& source, Prompts& prompts);

// The "IP externe" button is enabled exactly while a prefix is set.
inline bool IpExtButtonEnabled(const std::string& prefix) {
  return !prefix.empty();
}

}  // namespace pixelune
