/*
 * Builds the text of the external address token from the adapters' addresses, leaving out those
 * that start with the user's prefix. Read remembers the prefix it used, so that NextChangeNs can
 * tell whether the text still holds.
 */
#include "sources/network.h"

namespace pixelune {
namespace {

constexpr TokenRule kTokens[] = {{"%%ipext"}};

}  // namespace

std::span<const TokenRule> NetworkAddressSource::Tokens() const {
  return kTokens;
}

std::string_view NetworkAddressSource::Read(std::size_t, int) {
  value_ = ExternalIpText();
  read_ = true;
  readPrefix_ = prefix_;
  return value_;
}

std::int64_t NetworkAddressSource::NextChangeNs(std::size_t, std::int64_t nowNs) const {
  // Until a first read, after a change of prefix or once the adapters report a change, the text is
  // due now.
  return read_ && readPrefix_ == prefix_ && adapters_.Unchanged() ? kNeverNs : nowNs;
}

std::string TextBeforeNul(std::string_view text) {
  return std::string(text.substr(0, text.find('\0')));
}

std::string NetworkAddressSource::ExternalIpText() {
  const auto addresses = adapters_.FirstIpv4PerAdapter();
  if (!addresses) return {};
  std::string result;
  for (const std::string& raw : *addresses) {
    const std::string address = TextBeforeNul(raw);
    // A plain text prefix: "10" also leaves out "100.1.2.3".
    if (!prefix_.empty() && address.compare(0, prefix_.size(), prefix_) == 0) continue;
    result += address;
    result += '+';
  }
  // Each kept address added a "+", so the last one goes; pop_back on an empty string would be
  // undefined.
  if (!result.empty()) result.pop_back();
  return result;
}

bool AskIpExclusionPrefix(NetworkAddressSource& source, Prompts& prompts) {
  source.SetIpExclusionPrefix(
      prompts.Input("Quelle IP souhaitez-vous exclure ?", "Exclusion d'IP", "").value_or(""));
  return IpExtButtonEnabled(source.IpExclusionPrefix());
}

}  // namespace pixelune
