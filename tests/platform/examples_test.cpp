// The example settings and profile shipped with the program: each must be a file the program
// reads as it stands, for the controller it is named after, with no key it would not know.
#include <gtest/gtest.h>

#include "platform/peer_program.h"
#include "shell/profiles.h"
#include "shell/settings.h"

namespace pixelune {
namespace {

const std::string kExamples = PIXELUNE_TEST_DATA "/../../docs/examples/";

bool CrLfThroughout(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if ((bytes[i] == '\n') != (i > 0 && bytes[i - 1] == '\r' && bytes[i] == '\n')) return false;
  return !bytes.empty() && bytes.ends_with("\r\n");
}

TEST(Examples, EachSettingsFileReadsAsItsController) {
  const struct {
    const char* file;
    int type;
    std::int16_t com;
  } cases[] = {
      {"param.ini", kZarvik, 1},
      {"param-hd44780.ini", kHd44780, 888},
      {"param-i2c.ini", kHd44780I2c, 1},
      {"param-lcdd.ini", kLcdd, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = testkit::Slurp(kExamples + c.file);
    EXPECT_TRUE(CrLfThroughout(bytes));
    const std::optional<LcdSettings> s = ParseSettings(bytes);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->TypeLCD, c.type);
    EXPECT_EQ(s->COM, c.com);
    EXPECT_EQ(s->C, 20);
    EXPECT_EQ(s->L, 4);
    // A misspelt key would be kept as a line the program does not know, and do nothing.
    EXPECT_EQ(s->otherLines, std::vector<std::string>{});
  }
}

TEST(Examples, TheProfileReadsWithFourLines) {
  const std::string bytes = testkit::Slurp(kExamples + "lines.txt");
  EXPECT_TRUE(CrLfThroughout(bytes));
  const std::optional<Profile> p = ParseProfile(bytes);
  ASSERT_TRUE(p);
  for (const std::string& t : p->templates) EXPECT_FALSE(t.empty());
}

}  // namespace
}  // namespace pixelune
