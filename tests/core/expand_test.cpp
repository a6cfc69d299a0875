/*
 * Runs templates through a BuiltinExpander whose sources read in-memory fakes, and compares both
 * the resulting text and how often the fakes were asked. ExpandRig builds the fakes, the sources
 * over them and then the expander, so a test changes a fake and expands again to see what is read
 * afresh and what is kept. Expand takes one line by itself, while ExpandVariables does a whole
 * tick over the display lines and shares one memory reading among them. The last tests cover the
 * replacement helpers and the registry through which sources are added and removed.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "fakes/fakes.h"
#include "sources/builtin.h"
#include "sources/disks.h"
#include "sources/network.h"
#include "sources/seti.h"

namespace pixelune {
namespace {

using namespace testkit;

constexpr std::uint64_t kMiB = 1024ull * 1024;
constexpr std::uint64_t kGiB = 1024 * kMiB;

class FakeSensors : public SensorValues {
 public:
  bool present = true;
  std::map<std::pair<MbmKind, int>, double> values;
  // Holds the reads in the order they came, repeats included, so a test can prove that a token
  // typed twice costs one read.
  std::vector<std::pair<MbmKind, int>> asked;
  bool MbmPresent() const override { return present; }
  double MbmSensorValue(int n, MbmKind kind) override {
    asked.emplace_back(kind, n);
    // A sensor with no value set reads as 0, because operator[] adds the missing entry.
    return values[{kind, n}];
  }
};

class FakeWinamp : public WinampValues {
 public:
  std::map<WinampField, std::string> values;
  // Counts the track loads, which must happen once for a line however many winamp tokens it holds.
  int loads = 0;
  void LoadWinampTrackInfo() override { ++loads; }
  std::string Value(WinampField field) override { return values[field]; }
};

// Every source wired to a fake, French regional settings.
struct ExpandRig {
  FakeMemoryStatus memory;
  FakeRegional regional;
  FakeClock clock;
  FakeDrives drives;
  DiskSource disks{drives, regional};
  FakeNetworkAdapters adapters;
  NetworkAddressSource network{adapters};
  FakeFileSystem fs;
  LcdSettings settings;
  SetiSource seti{fs, settings};
  FakeSensors sensors;
  FakeWinamp winamp;
  FakeSystemFiles system;
  // Declared last so that it is destroyed first, while the sources it was given pointers to still
  // exist.
  std::unique_ptr<BuiltinExpander> expander;

  ExpandRig() {
    // Total and available physical memory, then the same pair for the "%%memp_" tokens. The extra
    // half MiB makes 6144.5 MiB available, which shows that the two decimals are real, and leaves
    // 16384 - 6144.5 = 10239.5 MiB in use.
    memory.counts = {16 * kGiB, 6 * kGiB + kMiB / 2, 8 * kGiB, 2 * kGiB};
    clock.local = {2026, 12, 15, 9, 5, 7};
    // The tokens name these volumes by letter: "/" answers to c and "/home" to d.
    drives.volumes = {{"/", ""}, {"/home", "DATA"}};
    // Total and free space. 25 GiB / 2 is 12.5 GiB free, so "%%_fc" gives 12,5 and "%%_uc" gives
    // 40 - 12.5 = 27,5.
    drives.space["/"] = {40 * kGiB, 25 * kGiB / 2};
    drives.space["/home"] = {100 * kGiB, 75 * kGiB};
    adapters.addresses = std::vector<std::string>{"192.168.0.2", "203.0.113.7"};
    settings.rep_seti = "/seti/";
    // The progress comes from the "prog=" line: 0.4321 shows as 43, and the template has to supply
    // the percent sign itself.
    fs.files["/seti/Work0/state.sah"] = "1\n2\n3\n4\nprog=0.4321\n";
    fs.files["/seti/Todo/scmd_work_unit.1"] = "";
    fs.files["/seti/Todo/scmd_work_unit.2"] = "";
    fs.files["/seti/Done/scmd_work_unit.1"] = "";
    // Sensors 1 and 10 are both set, so a "%%temp1" that also matched the start of "%%temp10"
    // would show up as "41,50" instead of 55.
    sensors.values = {{{MbmKind::Temp, 1}, 41.5}, {{MbmKind::Temp, 10}, 55},
                      {{MbmKind::Volt, 7}, 12.1}, {{MbmKind::Fan, 3}, 4500},
                      {{MbmKind::Freq, 1}, 2400}, {{MbmKind::Charge, 1}, 37}};
    winamp.values = {{WinampField::Title, "Intro %%winamp_artiste"},
                     {WinampField::Artist, "Air"},
                     {WinampField::ElapsedTime, "01:02"}};
    ExpanderSources sources;
    sources.memory = &memory;
    sources.regional = &regional;
    sources.clock = &clock;
    sources.disks = &disks;
    sources.network = &network;
    sources.seti = &seti;
    sources.sensors = &sensors;
    sources.winamp = &winamp;
    sources.system = &system;
    // The drive list is taken here, so the volumes must be filled in before this line.
    expander = std::make_unique<BuiltinExpander>(sources, disks.FillDriveList());
  }
};

TEST(Expand, ReplacesEveryKnownTokenAndLeavesTheRestAsTyped) {
  const struct {
    const char* in;
    // The literals are split after "\xA0" because a hex escape takes in every hex digit that
    // follows: "\xA0144" would be read as one oversized escape. The byte itself is the no-break
    // space that separates thousands.
    const char* out;
  } cases[] = {
      {"Libre %%mem_l/%%mem_t",
       "Libre 6\xA0"
       "144,50/16\xA0"
       "384,00"},
      {"%%mem_u",
       "10\xA0"
       "239,50"},
      {"%%memp_t %%memp_u %%memp_l",
       "8\xA0"
       "192,00 6\xA0"
       "144,00 2\xA0"
       "048,00"},
      {"%%date %%time", "15/12/2026 09:05:07"},
      {"%%date|%%date", "15/12/2026|15/12/2026"},      // every occurrence
      {"%%DATE %%Time %%dat", "%%DATE %%Time %%dat"},  // case-sensitive, exact
      {"%%foo 100%% %%", "%%foo 100%% %%"},
      {"%%ipext", "192.168.0.2+203.0.113.7"},
      {"%%seti_progress% %%seti_cache/%%seti_fini", "43% 2/1"},
      {"%%_fc %%_uc %%_tc %%_fd %%_td", "12,5 27,5 40 75 100"},
      {"%%_fz %%_f %%_u", "%%_fz %%_f %%_u"},  // no drive Z; bare prefixes
      {"%%_fcd", "12,5d"},
      {"T%%temp1 T%%temp10", "T41,5 T55"},
      {"%%temp11 %%temp0 %%fan10 %%volt8", "%%temp11 %%temp0 %%fan10 %%volt8"},
      {"%%volt7 %%fan3 %%frq MHz %%charge%", "12,1 4500 2400 MHz 37%"},
      // The title holds a later token, which the next replacement takes as well.
      {"%%winamp_titre", "Intro Air"},
      {"%%winamp_t_ecoule %%winamp_x", "01:02 %%winamp_x"},
  };
  ExpandRig r;
  // Sizes are in MiB with two decimals, disk figures in GiB with a decimal only where needed. A
  // number must match as a whole, so "%%temp11" stays although it begins with "%%temp1". A drive
  // token ends after its single letter, so "%%_fcd" is "%%_fc" followed by a plain d.
  for (const auto& c : cases) EXPECT_EQ(r.expander->Expand(c.in), c.out) << c.in;
}

TEST(Expand, SensorTokensStayWhileTheMonitorIsAbsent) {
  ExpandRig r;
  r.sensors.present = false;
  EXPECT_EQ(r.expander->Expand("%%temp1 %%frq %%charge"), "%%temp1 %%frq %%charge");
  // Sources can be taken away after construction. A null one leaves its tokens as typed, just as
  // an absent monitor does.
  r.expander->SetSensors(nullptr);
  r.expander->SetWinamp(nullptr);
  EXPECT_EQ(r.expander->Expand("%%temp1 %%winamp_titre"), "%%temp1 %%winamp_titre");
  // Absence is found out through MbmPresent alone, before a single value is requested.
  EXPECT_TRUE(r.sensors.asked.empty());
}

TEST(Expand, SourcesAreAskedOnlyForTokensPresent) {
  ExpandRig r;
  r.expander->Expand("%%temp1 %%temp1 %%temp10 %%_fd %%date");
  // Three sensor tokens but two reads: the second "%%temp1" reuses the value of the first.
  EXPECT_EQ(r.sensors.asked,
            (std::vector<std::pair<MbmKind, int>>{{MbmKind::Temp, 1}, {MbmKind::Temp, 10}}));
  // Only the volume named by the token is queried. On a real system, asking the others could be
  // slow for nothing.
  EXPECT_EQ(r.drives.spaceQueries, std::vector<std::string>{"/home"});
  EXPECT_EQ(r.memory.queries, 0);
  EXPECT_EQ(r.winamp.loads, 0);

  r.expander->Expand("%%mem_t %%mem_u %%mem_l %%memp_l");
  EXPECT_EQ(r.memory.queries, 1);  // one query serves the whole line
  r.expander->Expand("%%winamp_titre %%winamp_album");
  EXPECT_EQ(r.winamp.loads, 1);
}

TEST(Expand, MemoryAboveFourGibibytesAndAvailableAboveTotal) {
  ExpandRig r;
  // 64 GiB is 65536 MiB. Used memory is total minus available, which in unsigned arithmetic would
  // wrap to a huge figure here, so the result has to stop at 0.
  r.memory.counts = {64 * kGiB, 65 * kGiB, 0, 0};  // a racing reader saw avail > total
  EXPECT_EQ(r.expander->Expand("%%mem_t %%mem_u %%memp_u"),
            "65\xA0"
            "536,00 0,00 0,00");
}

TEST(Expand, ExpandVariablesRebuildsLiveLinesAndRenewsEveryLength) {
  ExpandRig r;
  DisplayLines lines{};
  const LineTexts templates{"%%time", "plain text", "%%date", "%%mem_t"};
  for (int i = 0; i < 4; ++i) {
    // Each line starts out holding its own template, so a line that is not rebuilt can be told
    // from one that is.
    lines[i].text = templates[i];
    lines[i].live = 1;
    // Zero matches none of the texts, so a right length afterwards proves that it was computed by
    // the call.
    lines[i].length = 0;
  }
  lines[1].text = "applied text";  // without "%%" the applied text stays
  lines[2].live = 0;               // not live: never rebuilt
  r.expander->ExpandVariables(lines, templates, 3);
  EXPECT_EQ(lines[0].text, "09:05:07");
  EXPECT_EQ(lines[0].length, 8);
  EXPECT_EQ(lines[1].text, "applied text");
  // The length follows the 12 characters of the applied text, not the 10 of the template "plain
  // text".
  EXPECT_EQ(lines[1].length, 12);
  EXPECT_EQ(lines[2].text, "%%date");
  EXPECT_EQ(lines[2].length, 6);
  EXPECT_EQ(lines[3].text, "%%mem_t");  // beyond the line count: untouched
  EXPECT_EQ(lines[3].length, 0);

  // The next tick starts again from the template, not from the last value.
  r.clock.local.second = 8;
  r.expander->ExpandVariables(lines, templates, 3);
  EXPECT_EQ(lines[0].text, "09:05:08");
}

TEST(Expand, OneClockReadingPerLineAndOneFormattingPerSecondShown) {
  ExpandRig r;
  EXPECT_EQ(r.expander->Expand("%%date %%time"), "15/12/2026 09:05:07");
  // Both tokens share one reading. With two, a line expanded right at midnight could pair the old
  // date with the new time.
  EXPECT_EQ(r.clock.nowCalls, 1);
  // One formatting for the date and one for the time. The clock is read on every expansion, but
  // these texts are kept until the second changes.
  EXPECT_EQ(r.regional.formats, 2);
  // Further ticks within the same second format nothing again.
  EXPECT_EQ(r.expander->Expand("%%time|%%date"), "09:05:07|15/12/2026");
  EXPECT_EQ(r.regional.formats, 2);
  // The next second: the time changes, and so does the date at midnight.
  r.clock.local = {2026, 12, 16, 0, 0, 0};
  EXPECT_EQ(r.expander->Expand("%%date %%time"), "16/12/2026 00:00:00");
  // Two more than before: the new second makes both the date and the time be formatted again.
  EXPECT_EQ(r.regional.formats, 4);
  // Three expansions, three readings. Only the formatting is saved within a second.
  EXPECT_EQ(r.clock.nowCalls, 3);
}

TEST(Expand, OneMemoryReadServesEveryLineAndTheTicksOfHalfASecond) {
  ExpandRig r;
  DisplayLines lines{};
  // Lines that are not live are never rebuilt, so without this no memory token would be expanded.
  for (DisplayLine& l : lines) l.live = 1;
  const LineTexts templates{"%%mem_t", "%%memp_t", "%%date", "%%mem_l"};
  r.memory.counts = {2 * kGiB, 1 * kGiB, 3 * kGiB, 2 * kGiB};
  r.expander->ExpandVariables(lines, templates, 4);
  EXPECT_EQ(r.memory.queries, 1);
  EXPECT_EQ(lines[0].text,
            "2\xA0"
            "048,00");
  EXPECT_EQ(lines[3].text,
            "1\xA0"
            "024,00");

  // The ticks inside the sample keep its figures; the first tick after it reads again.
  r.memory.counts = {2 * kGiB, kGiB / 2, 3 * kGiB, 2 * kGiB};
  r.clock.now += kMemorySampleNs - 1;
  r.expander->ExpandVariables(lines, templates, 4);
  EXPECT_EQ(r.memory.queries, 1);
  EXPECT_EQ(lines[3].text,
            "1\xA0"
            "024,00");
  // The sample's age now equals kMemorySampleNs exactly, which already counts as expired, and 512
  // MiB appears.
  r.clock.now += 1;
  r.expander->ExpandVariables(lines, templates, 4);
  EXPECT_EQ(r.memory.queries, 2);
  EXPECT_EQ(lines[3].text, "512,00");
  // Outside a tick every line reads afresh.
  r.expander->Expand("%%mem_t");
  r.expander->Expand("%%mem_t");
  // Two ticks have read so far and each Expand adds one, although the clock has not moved since
  // the last tick.
  EXPECT_EQ(r.memory.queries, 4);
}

TEST(Expand, ReplaceAllDoesNotSearchInsertedValues) {
  std::string text = "a%%x b%%x";
  // The inserted value contains the token itself. The search has to resume after it, otherwise it
  // would find the same token again without end.
  ReplaceAll(text, "%%x", "%%x%%x");
  EXPECT_EQ(text, "a%%x%%x b%%x%%x");
  text = "%%temp1%%temp1";
  // "%%temp10" begins with "%%temp1", so this also needs the search to skip what it has just
  // inserted.
  ReplaceNumbered(text, "%%temp", 1, "%%temp10");
  EXPECT_EQ(text, "%%temp10%%temp10");
  // A value that forms a token with the text after it is not searched either.
  text = "%%xx|%%xx";
  // Replacing the first three characters of "%%xx" leaves "%%" in front of the remaining x, which
  // spells "%%x" again. Going back to the start of the inserted value would take it a second time.
  ReplaceAll(text, "%%x", "%%");
  EXPECT_EQ(text, "%%x|%%x");
  text = "%%temp1%%temp12%%temp1";
  // Both copies of number 1 vanish, while "%%temp12" stays because its digits go on after the 1.
  // Removing the first copy must not shift the search past the text behind it.
  ReplaceNumbered(text, "%%temp", 1, "");
  EXPECT_EQ(text, "%%temp12");
}

// Every token the program offers, as the insert buttons and the help name them.
TEST(SourceRegistry, EveryBuiltInTokenResolvesThroughItAndAnUnknownOneStaysAsTyped) {
  // Written out by hand rather than taken from the sources, so that a token lost or added by
  // accident fails the comparison at the end. Numbered and keyed tokens appear by their prefix
  // alone. A new built-in token has to be added here too.
  const std::set<std::string> builtIn = {"%%mem_t",
                                         "%%mem_u",
                                         "%%mem_l",
                                         "%%memp_t",
                                         "%%memp_u",
                                         "%%memp_l",
                                         "%%temp",
                                         "%%volt",
                                         "%%fan",
                                         "%%frq",
                                         "%%charge",
                                         "%%_f",
                                         "%%_u",
                                         "%%_t",
                                         "%%ipext",
                                         "%%date",
                                         "%%time",
                                         "%%seti_progress",
                                         "%%seti_cache",
                                         "%%seti_fini",
                                         "%%winamp_total",
                                         "%%winamp_position",
                                         "%%winamp_sample",
                                         "%%winamp_bit",
                                         "%%winamp_t_total",
                                         "%%winamp_t_ecoule",
                                         "%%winamp_t_restant",
                                         "%%winamp_titre",
                                         "%%winamp_artiste",
                                         "%%winamp_album",
                                         "%%winamp_annee",
                                         "%%winamp_genre",
                                         "%%winamp_comment",
                                         "%%winamp_s_total",
                                         "%%winamp_s_ecoule",
                                         "%%winamp_s_restant",
                                         "%%coeur",
                                         "%%cpu_charge",
                                         "%%cpu_temp",
                                         "%%cpu_frq",
                                         "%%moy1",
                                         "%%moy5",
                                         "%%moy15",
                                         "%%uptime",
                                         "%%hote",
                                         "%%gpu_temp",
                                         "%%gpu_charge",
                                         "%%nvme_temp",
                                         "%%sata_temp",
                                         "%%upload",
                                         "%%download",
                                         "%%debit_up",
                                         "%%debit_down"};
  ExpandRig r;
  std::set<std::string> registered;
  for (const Source* source : r.expander->Registry().Sources()) {
    for (const TokenRule& rule : source->Tokens()) {
      // insert reports false for a name already seen, which catches two sources claiming the same
      // token.
      const std::string name(rule.name);
      EXPECT_TRUE(registered.insert(name).second) << name << " is registered twice";
      // Neither holds the other: a user's "%%u_<name>" is never read as a built-in.
      EXPECT_FALSE(name.starts_with(kUserTokenPrefix) || kUserTokenPrefix.starts_with(name))
          << name;
      // What a user would really type for this rule, since a bare prefix such as "%%temp" does not
      // resolve.
      std::vector<std::string> typed;
      switch (rule.form) {
        case TokenForm::kExact:
          typed = {name};
          break;
        case TokenForm::kNumbered:
          // Both ends of the accepted range. The values just outside, such as "%%temp0" and
          // "%%volt8", are tried further down.
          typed = {name + "1", name + std::to_string(rule.last)};
          break;
        case TokenForm::kKeyed:
          // The two drive letters that the rig provides.
          typed = {name + "c", name + "d"};
          break;
      }
      for (const std::string& token : typed) {
        // The brackets show that the replacement takes the token and nothing around it.
        const std::string line = "<" + token + ">";
        const std::string shown = r.expander->Expand(line);
        // Only the token's disappearance is checked, because a fake with no value set may well
        // give an empty text.
        EXPECT_EQ(shown.find(token), std::string::npos) << token << " gave " << shown;
        EXPECT_TRUE(shown.starts_with("<") && shown.ends_with(">")) << token;
      }
    }
  }
  // Equality works in both directions: nothing missing from the registry and nothing extra in it.
  EXPECT_EQ(registered, builtIn);

  // Near misses: a wrong name, wrong case, a bare prefix, a drive that does not exist, and numbers
  // below and above the range.
  for (const char* unknown : {"%%nothing", "%%mem_x", "%%seti_", "%%winamp_x", "%%_fq", "%%temp0",
                              "%%volt8", "%%Date", "%%", "100%%"})
    EXPECT_EQ(r.expander->Expand(unknown), unknown);
}

// A source is one class and one line that adds it; taken out, its tokens stay as typed.
TEST(SourceRegistry, AnAddedSourceAnswersInItsTurnAndARemovedOneNoMore) {
  struct Greeting : Source {
    TokenRule token{"%%hello"};
    std::span<const TokenRule> Tokens() const override { return {&token, 1}; }
    bool BeginLine() override { return true; }
    std::string_view Read(std::size_t, int) override { return "%%time!"; }
  } greeting;
  // The rig comes after greeting, so it is destroyed first and its registry never outlives the
  // source added to it.
  ExpandRig r;
  SourceRegistry& registry = r.expander->Registry();
  registry.Add(greeting);
  // Added after the clock: a value holding an earlier source's token is not searched again.
  EXPECT_EQ(r.expander->Expand("%%hello %%time"), "%%time! 09:05:07");
  // Only the registration ends here. The source still belongs to the test.
  registry.Remove(greeting);
  EXPECT_EQ(r.expander->Expand("%%hello"), "%%hello");
}

}  // namespace
}  // namespace pixelune
