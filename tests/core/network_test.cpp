/*
 * Tests the text that lists the machine's addresses and the prefix that hides some of them.
 * NetworkAddressSource takes the adapter addresses, cuts each at its first NUL, drops those
 * starting with the prefix and joins the rest with "+". AskIpExclusionPrefix changes that prefix
 * from a user prompt and returns the state for the button.
 */
#include "sources/network.h"

#include <gtest/gtest.h>

#include "fakes/fakes.h"

namespace pixelune {
namespace {

using namespace testkit;

TEST(Network, TextBeforeNulCutsAtTheFirstNul) {
  using namespace std::string_literals;
  // The s suffix keeps the NULs inside the string. Without it the conversion would already stop at
  // the first one and the test would prove nothing.
  EXPECT_EQ(TextBeforeNul("10.0.0.1\0\0\0\0\0\0\0\0"s), "10.0.0.1");
  EXPECT_EQ(TextBeforeNul("a\0b"s), "a");
  EXPECT_EQ(TextBeforeNul("\0x"s), "");
  EXPECT_EQ(TextBeforeNul("203.0.113.7"), "203.0.113.7");
}

TEST(Network, ExternalIpTextJoinsTheAddressesLeftAfterThePrefix) {
  using namespace std::string_literals;
  using List = std::optional<std::vector<std::string>>;
  const auto Addrs = [](std::vector<std::string> v) { return List(std::move(v)); };
  const struct {
    List addresses;
    std::string prefix, expected;
  } cases[] = {
      {std::nullopt, "", ""},  // the list cannot be read
      {List{std::vector<std::string>{}}, "", ""},
      {Addrs({"192.168.0.2"}), "", "192.168.0.2"},
      {Addrs({"192.168.0.2", "203.0.113.7"}), "", "192.168.0.2+203.0.113.7"},
      {Addrs({"192.168.0.2", "203.0.113.7"}), "192.168.", "203.0.113.7"},
      {Addrs({"203.0.113.7", "192.168.0.2", "198.51.100.1"}), "192.", "203.0.113.7+198.51.100.1"},
      {Addrs({"192.168.0.2", "192.168.1.9"}), "192.168.", ""},
      {Addrs({"10.0.0.1", "100.1.2.3", "110.0.0.1"}), "10", "110.0.0.1"},  // a text prefix
      {Addrs({"192.168.1.1"}), "192.168.100.200.5", "192.168.1.1"},        // longer prefix
      {Addrs({"10.0.0.1\0\0\0\0\0\0\0\0"s, "", "10.0.0.2"}), "", "10.0.0.1++10.0.0.2"},
  };
  for (const auto& c : cases) {
    FakeNetworkAdapters adapters;
    adapters.addresses = c.addresses;
    NetworkAddressSource source(adapters);
    source.SetIpExclusionPrefix(c.prefix);
    EXPECT_EQ(source.ExternalIpText(), c.expected) << c.prefix;
  }
}

TEST(Network, EveryClickAsksForThePrefixAndSetsTheButton) {
  FakeNetworkAdapters adapters;
  adapters.addresses = std::vector<std::string>{"192.168.0.2", "203.0.113.7"};
  NetworkAddressSource source(adapters);
  FakePrompts prompts;
  EXPECT_FALSE(IpExtButtonEnabled(source.IpExclusionPrefix()));

  // The answers are used in order, one per click; the nullopt plays the part of Cancel.
  prompts.inputs = {std::string("192.168."), std::nullopt};
  EXPECT_TRUE(AskIpExclusionPrefix(source, prompts));
  EXPECT_EQ(source.ExternalIpText(), "203.0.113.7");

  // Unchecking asks too; Cancel clears the prefix and every address shows again.
  EXPECT_FALSE(AskIpExclusionPrefix(source, prompts));
  EXPECT_EQ(source.IpExclusionPrefix(), "");
  EXPECT_EQ(source.ExternalIpText(), "192.168.0.2+203.0.113.7");
  EXPECT_EQ(prompts.inputPrompts,
            std::vector<std::string>(2, "Quelle IP souhaitez-vous exclure ?"));
}

}  // namespace
}  // namespace pixelune
