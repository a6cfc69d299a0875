/*
 * Checks conversion between Windows-1252 and UTF-8, with a table run in both directions and input
 * that has no exact counterpart.
 */
#include "common/cp1252.h"

#include <gtest/gtest.h>

namespace pixelune {
namespace {

TEST(Cp1252, ConvertsBothWays) {
  struct Case {
    std::string cp1252, utf8;
  } cases[] = {
      {"abc", "abc"},
      {"\xE9t\xE9", "été"},
      {"\x80", "€"},
      {"\x9C", "œ"},
      {"\xA0", "\u00A0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp1252ToUtf8(c.cp1252), c.utf8);
    EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252);
  }
}

TEST(Cp1252, UnmappableAndBrokenInput) {
  EXPECT_EQ(Utf8ToCp1252("\u202F"), "\xA0");  // French grouping blank
  EXPECT_EQ(Utf8ToCp1252("\u4E2D"), "?");
  EXPECT_EQ(Utf8ToCp1252("a\xC3"), "a?");  // truncated sequence
  // 0xFF never occurs in UTF-8; it costs one '?' and the z survives.
  EXPECT_EQ(Utf8ToCp1252("\xFFz"), "?z");
}

}  // namespace
}  // namespace pixelune
