#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <map>

#include "engine/number_format.h"
#include "fakes/fakes.h"
#include "linux_memory_status.h"
#include "linux_regional_settings.h"
#include "sources/seti.h"

#ifdef __SANITIZE_ADDRESS__
// glibc keeps (and never frees) its copy of LOCPATH on each locale load that uses it; only
// these tests set LOCPATH.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:__argz_add_sep\n";
}
#endif

namespace pixelune {
namespace {

namespace fs = std::filesystem;

const char* const kLocales[] = {"fr_FR.UTF-8", "en_US.UTF-8", "de_DE.UTF-8"};

bool Installed(const char* name) {
  locale_t loc = ::newlocale(LC_ALL_MASK, name, nullptr);
  if (loc) ::freelocale(loc);
  return loc != nullptr;
}

// Build machines often carry only the C locale: compile the ones the tests need once, into
// a folder shared by the test processes, and point the C library at it.
bool EnsureLocales() {
  static const bool ready = [] {
    bool all = true;
    for (const char* name : kLocales) all &= Installed(name);
    if (all) return true;
    const fs::path dir = "/tmp/pixelune-test-locales-" + std::to_string(::getuid());
    if (!fs::exists(dir / "de_DE.UTF-8" / "LC_TIME")) {
      char pattern[] = "/tmp/pixelune-locales-XXXXXX";
      if (!::mkdtemp(pattern)) return false;
      for (const char* name : kLocales) {
        const std::string source = std::string(name).substr(0, 5);
        const std::string command =
            "localedef -i " + source + " -f UTF-8 " + pattern + "/" + name + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return false;
      }
      std::error_code ec;
      fs::rename(pattern, dir, ec);  // another test process may have won the race
      if (ec) fs::remove_all(pattern, ec);
    }
    ::setenv("LOCPATH", dir.c_str(), 1);
    for (const char* name : kLocales)
      if (!Installed(name)) return false;
    return true;
  }();
  return ready;
}

LinuxRegionalSettings::Environment Env(std::map<std::string, std::string> vars) {
  return [vars](const char* name) {
    const auto it = vars.find(name);
    return it == vars.end() ? std::string() : it->second;
  };
}

const LocalDateTime kMorning{2026, 12, 5, 9, 5, 7};

TEST(LinuxRegional, FormatsOfTheUsersLocale) {
  if (!EnsureLocales()) GTEST_SKIP() << "locales cannot be built here";
  const struct {
    std::map<std::string, std::string> env;
    const char *decimal, *group, *grouping, *date, *time;
  } cases[] = {
      // The French narrow no-break space has no Windows-1252 byte: it becomes 0xA0.
      {{{"LANG", "fr_FR.UTF-8"}}, ",", "\xA0", "\3", "05/12/2026", "09:05:07"},
      {{{"LANG", "en_US.UTF-8"}}, ".", ",", "\3\3", "12/05/2026", "09:05:07 AM"},
      {{{"LANG", "de_DE.UTF-8"}}, ",", ".", "\3\3", "05.12.2026", "09:05:07"},
      // Per-category settings beat LANG; LC_ALL beats them all.
      {{{"LANG", "en_US.UTF-8"}, {"LC_NUMERIC", "fr_FR.UTF-8"}},
       ",",
       "\xA0",
       "\3",
       "12/05/2026",
       "09:05:07 AM"},
      {{{"LANG", "en_US.UTF-8"}, {"LC_TIME", "de_DE.UTF-8"}},
       ".",
       ",",
       "\3\3",
       "05.12.2026",
       "09:05:07"},
      {{{"LC_ALL", "fr_FR.UTF-8"}, {"LC_NUMERIC", "en_US.UTF-8"}, {"LC_TIME", "en_US.UTF-8"}},
       ",",
       "\xA0",
       "\3",
       "05/12/2026",
       "09:05:07"},
      // Unknown or absent: the C locale, with a four-digit year.
      {{{"LANG", "xx_YY.UTF-8"}}, ".", "", "", "12/05/2026", "09:05:07"},
      {{}, ".", "", "", "12/05/2026", "09:05:07"},
  };
  for (const auto& c : cases) {
    const LinuxRegionalSettings r(Env(c.env));
    const std::string where = c.env.empty() ? "(empty)" : c.env.begin()->second;
    EXPECT_EQ(r.DecimalSeparator(), c.decimal) << where;
    EXPECT_EQ(r.GroupSeparator(), c.group) << where;
    EXPECT_EQ(r.Grouping().substr(0, 2), std::string(c.grouping).substr(0, 2)) << where;
    EXPECT_EQ(r.ShortDate(kMorning), c.date) << where;
    EXPECT_EQ(r.Time(kMorning), c.time) << where;
  }
  const LinuxRegionalSettings french(Env({{"LANG", "fr_FR.UTF-8"}}));
  EXPECT_EQ(RegionalNumber(16384, french),
            "16\xA0"
            "384,00");
}

// The GUI toolkit switches the C library into the user's locale; nothing read from files
// or /proc may change with it.
TEST(LinuxRegional, ReadingIsIndependentOfTheProcessLocale) {
  if (!EnsureLocales()) GTEST_SKIP() << "locales cannot be built here";
  ASSERT_NE(std::setlocale(LC_ALL, "fr_FR.UTF-8"), nullptr);
  testkit::FakeRegional english;
  english.decimal = ".";
  english.group = ",";
  EXPECT_EQ(NumberText(1.5, english), "1.5");
  EXPECT_EQ(RegionalNumber(1234.5, english), "1,234.50");
  EXPECT_EQ(ParseRegionalNumber("2.5", english), 2.5);
  EXPECT_EQ(SetiPercentFromState("1\n2\n3\n4\nprog=0.5\n"), 50);
  EXPECT_EQ(ParseMeminfo("MemTotal: 2 kB\n").totalPhys, 2048u);
  std::setlocale(LC_ALL, "C");
}

TEST(LinuxRegional, LocaleTextBecomesWindows1252) {
  EXPECT_EQ(LocaleTextToCp1252("\xC3\xA9t\xC3\xA9", "UTF-8"), "\xE9t\xE9");
  EXPECT_EQ(LocaleTextToCp1252("\xE2\x80\xAF", "UTF-8"), "\xA0");
  EXPECT_EQ(LocaleTextToCp1252("\xE9t\xE9", "ISO-8859-1"), "\xE9t\xE9");
  EXPECT_EQ(LocaleTextToCp1252("\xA4", "ISO-8859-15"), "\x80");  // the euro sign
  EXPECT_EQ(LocaleTextToCp1252("12:00", "ANSI_X3.4-1968"), "12:00");
}

}  // namespace
}  // namespace pixelune
