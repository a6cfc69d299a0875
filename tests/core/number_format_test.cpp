/*
 * Tests rounding, writing numbers as text and reading them back under regional settings. A default
 * FakeRegional has a decimal comma and the byte A0 between groups; English() swaps both
 * separators.
 */
#include "engine/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fakes/fakes.h"

namespace pixelune {
namespace {

using testkit::FakeRegional;

FakeRegional English() {
  FakeRegional r;
  r.decimal = ".";
  r.group = ",";
  return r;
}

TEST(NumberFormat, RoundHalfEven2GoesToTheEvenNeighbourOnExactHalvesOnly) {
  const struct {
    double in, out;
  } cases[] = {
      {2.125, 2.12},  {2.375, 2.38},     {-2.125, -2.12},
      {1.5, 1.5},     {2.0 / 3.0, 0.67}, {2.675, 2.67},  // stored just below the half: down
      {0.005, 0.01},                                     // stored just above the half: up
      {1e300, 1e300},
  };
  for (const auto& c : cases) EXPECT_EQ(RoundHalfEven2(c.in), c.out) << c.in;
}

// The range is checked after rounding: 32767.5 goes to the even 32768 and is refused, while
// -32768.5 goes to -32768, which still fits.
TEST(NumberFormat, RoundToInt16HalvesToEvenAndRefusesTheOutOfRange) {
  const struct {
    double in;
    std::optional<std::int16_t> out;
  } cases[] = {
      {2.5, 2},
      {3.5, 4},
      {-2.5, -2},
      {-0.4, 0},
      {32767.4, 32767},
      {32767.5, std::nullopt},
      {-32768.5, -32768},
      {40000, std::nullopt},
      {std::nan(""), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(RoundToInt16(c.in), c.out) << c.in;
}

// Digits past the fifteenth are rounded off and filled with zeros in large numbers, as in the case
// ending in 346000. Negative zero loses its sign, and infinity is written as "0".
TEST(NumberFormat, NumberTextIsShortestWithoutExponentOrGrouping) {
  const FakeRegional french;
  const struct {
    double in;
    const char* out;
  } cases[] = {
      {12.5, "12,5"},
      {40, "40"},
      {0.1 + 0.2, "0,3"},  // 15 significant digits hide the binary noise
      {-3.25, "-3,25"},
      {1.0 / 3.0, "0,333333333333333"},
      {1e20, "100000000000000000000"},
      {1.5e-7, "0,00000015"},
      {123456789012345678.0, "123456789012346000"},
      {-0.0, "0"},
      {std::numeric_limits<double>::infinity(), "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberText(c.in, french), c.out) << c.in;
  EXPECT_EQ(NumberText(12.5, English()), "12.5");
}

TEST(NumberFormat, RegionalNumberHasTwoDecimalsAndGrouping) {
  FakeRegional french;
  FakeRegional english = English();
  FakeRegional indian = English();
  // Group sizes are bytes counted from the right, the last one repeating: 3 then 2 turns 12345678
  // into 1,23,45,678. An empty string means no groups.
  indian.grouping = "\3\2";
  FakeRegional ungrouped = English();
  ungrouped.grouping = "";
  // Rounding comes before grouping, so 999.999 gains a separator as 1000,00, and -0.001 loses its
  // sign. Literals are split after \xA0 so that the digits behind it are not taken into the
  // escape.
  const struct {
    const FakeRegional* regional;
    double in;
    const char* out;
  } cases[] = {
      {&french, 16384,
       "16\xA0"
       "384,00"},
      {&french, 1234567.891,
       "1\xA0"
       "234\xA0"
       "567,89"},
      {&french, 0.5, "0,50"},
      {&french, 999.999,
       "1\xA0"
       "000,00"},
      {&french, -0.001, "0,00"},
      {&english, 16384, "16,384.00"},
      {&indian, 12345678, "1,23,45,678.00"},
      {&ungrouped, 1234567.5, "1234567.50"},
  };
  for (const auto& c : cases) EXPECT_EQ(RegionalNumber(c.in, *c.regional), c.out) << c.in;
}

// A group separator is accepted only with digits before it and three after it, so a misplaced one
// refuses the whole text. At least one digit is needed, on either side of the decimal separator,
// and anything left over, such as an exponent or a letter, gives no number.
TEST(NumberFormat, ParseRegionalNumberReadsWhatTheUserWrites) {
  const FakeRegional french;
  const struct {
    const char* in;
    std::optional<double> out;
  } cases[] = {
      {"50", 50},
      {"-3", -3},
      {"+7", 7},
      {"2,5", 2.5},
      {",5", 0.5},
      {"5,", 5},
      {"16\xA0"
       "384,00",
       16384},  // memory values carry the group separator
      {"1\xA0"
       "23",
       std::nullopt},
      {"\xA0"
       "384",
       std::nullopt},
      {"2.5", std::nullopt},  // not the French decimal separator
      {"", std::nullopt},
      {"-", std::nullopt},
      {",", std::nullopt},
      {"1e3", std::nullopt},
      {"5a", std::nullopt},
      {"1,2,3", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseRegionalNumber(c.in, french), c.out) << c.in;
  EXPECT_EQ(ParseRegionalNumber("2.5", English()), 2.5);
  EXPECT_EQ(ParseRegionalNumber("16,384.5", English()), 16384.5);
}

}  // namespace
}  // namespace pixelune
