/*
 * Checks that a TcpPort can be made from 1 to 65535, from text with Parse or from a number with
 * Of, and that both return an empty optional when they refuse.
 */
#include "common/tcp_port.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pixelune {
namespace {

TEST(TcpPort, TextIsPlainDecimalFromOneTo65535) {
  struct Case {
    const char* text;
    std::optional<int> number;
  };
  const Case cases[] = {
      {"13666", 13666},
      {"1", 1},
      {"65535", 65535},
      {"013666", 13666},
      {"0", {}},
      {"65536", {}},
      {"99999999999999999999", {}},
      {"", {}},
      {"-1", {}},
      {"+80", {}},
      {" 80", {}},
      {"80 ", {}},
      {"0x50", {}},
      {"80a", {}},
      {"8 0", {}},
  };
  for (const auto& c : cases) {
    const auto port = TcpPort::Parse(c.text);
    ASSERT_EQ(port.has_value(), c.number.has_value()) << '"' << c.text << '"';
    if (port) {
      EXPECT_EQ(port->Number(), *c.number) << c.text;
      // Leading zeros are accepted but not kept: "013666" gives the number 13666 and the text
      // "13666".
      EXPECT_EQ(port->Text(), std::to_string(*c.number));
    }
  }
}

TEST(TcpPort, NumberOutsideTheRangeIsNoPort) {
  for (long long n : {0LL, -1LL, 65536LL, 1LL << 40}) EXPECT_FALSE(TcpPort::Of(n)) << n;
  for (long long n : {1LL, 13666LL, 65535LL}) EXPECT_EQ(TcpPort::Of(n)->Number(), n);
}

}  // namespace
}  // namespace pixelune
