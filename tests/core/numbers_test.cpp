#include "common/numbers.h"

#include <gtest/gtest.h>

#include <optional>

namespace pixelune {
namespace {

// The whole text is the number: what the settings file, the LCDproc commands and device
// names are read with.
TEST(ParseWhole, TakesOnlyAWholeDecimalNumber) {
  struct Case {
    const char* text;
    std::optional<long long> whole;
    std::optional<int> asInt;
  };
  const Case cases[] = {
      {"0", 0, 0},
      {"13666", 13666, 13666},
      {"-7", -7, -7},
      {"007", 7, 7},
      {"2147483647", 2147483647LL, 2147483647},
      {"-2147483648", -2147483648LL, -2147483647 - 1},
      {"2147483648", 2147483648LL, {}},  // a long long, but no int
      {"-2147483649", -2147483649LL, {}},
      {"9223372036854775808", {}, {}},  // beyond long long
      {"", {}, {}},
      {"-", {}, {}},
      {"+5", {}, {}},
      {" 5", {}, {}},
      {"5 ", {}, {}},
      {"5\r", {}, {}},
      {"1.5", {}, {}},
      {"0x10", {}, {}},
      {"12ab", {}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseWhole(c.text), c.whole) << '"' << c.text << '"';
    EXPECT_EQ(ParseWholeInt(c.text), c.asInt) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace pixelune
