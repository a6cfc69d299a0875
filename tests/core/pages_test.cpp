// Pages taking turns on a fake clock: dwell times, conditions with their hysteresis, alerts,
// LCDproc clients' screens in the same rotation, and the page file with its bad input.
#include "shell/pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/text_lines.h"
#include "fakes/engine_rig.h"
#include "fakes/pages_rig.h"

namespace pixelune {
namespace {

using namespace testing;

// A page whose first line is its own name, so the line on the display tells which page is up. The
// dwell is in seconds. The parsed condition is dereferenced unchecked, so the text given must be a
// valid one.
Page Named(const std::string& name, int dwell, std::string condition = {}, bool alert = false) {
  Page p;
  p.name = name;
  p.lines.templates = {name, "", "", ""};
  p.lines.modes = {"1", "1", "1", "1"};
  p.dwell = dwell;
  p.condition = *ParseCondition(condition);
  p.alert = alert;
  return p;
}

// In the second case 0 and -4 both count as one second, and a million is held to 3600: C comes at
// 2000 ms and leaves at 2000 + 3'600'000 = 3'602'000.
TEST(PageTurns, EachPageShowsForItsDwellTime) {
  const struct Case {
    const char* name;
    std::vector<Page> pages;
    std::int64_t untilMs;
    std::vector<Switch> expected;
  } cases[] = {
      {"three dwell times, round and round",
       {Named("A", 2), Named("B", 3), Named("C", 1)},
       11'900,
       {{0, "A"}, {2000, "B"}, {5000, "C"}, {6000, "A"}, {8000, "B"}, {11000, "C"}}},
      {"a dwell of 0 or below is one second, a huge one an hour",
       {Named("A", 0), Named("B", -4), Named("C", 1'000'000)},
       3'602'500,
       {{0, "A"}, {1000, "B"}, {2000, "C"}, {3'602'000, "A"}}},
      {"one page alone stays", {Named("Seule", 2)}, 10'000, {{0, "Seule"}}},
  };
  for (const Case& c : cases) {
    PagesRig r;
    r.turns.SetPages(c.pages);
    r.RunUntil(c.untilMs);
    EXPECT_EQ(r.switches, c.expected) << c.name;
    EXPECT_EQ(r.mismatches, 0) << c.name;
  }
}

// Mode "2" makes the line scroll. Its text is noted at each tick while that page is up, so entries
// 0 to 9 are its first turn and entry 10 opens its second, after B's second has passed.
TEST(PageTurns, ScrollingStartsAfreshWhenAPageComesBack) {
  PagesRig r;
  Page longOne = Named("Marquee", 1);
  longOne.lines.templates[0] = "a text longer than sixteen cells";
  longOne.lines.modes[0] = "2";
  r.turns.SetPages({longOne, Named("B", 1)});
  std::vector<std::string> firstLines;
  r.onTick = [&] {
    if (r.FirstLine() != "B") firstLines.push_back(r.FirstLine());
  };
  r.RunUntil(2'900);
  // An assert, since the lines below index up to 11.
  ASSERT_GE(firstLines.size(), 12u);
  // Ten ticks of the first turn, then the page again from its first window.
  EXPECT_EQ(firstLines[10], firstLines[0]);
  EXPECT_EQ(firstLines[11], firstLines[1]);
  // Without this the two checks above would also pass for a line that never moved.
  EXPECT_NE(firstLines[1], firstLines[0]);
}

// The whole value must read as a number, with a point or a comma; otherwise the comparison is
// false. A skipped page takes no time: A simply stays, with no second switch.
TEST(PageTurns, ConditionalPagesAreSkippedWhileFalse) {
  const struct Case {
    const char* name;
    const char* value;
    std::vector<Switch> expected;
  } cases[] = {
      {"true: it takes its turn", "75", {{0, "A"}, {1000, "Chaud"}, {2000, "A"}}},
      {"false: skipped", "65", {{0, "A"}}},
      {"a word is false", "chaud", {{0, "A"}}},
      {"an error mark is false", "?", {{0, "A"}}},
      {"a number with a unit is false", "75 C", {{0, "A"}}},
      {"a decimal comma is a number", "70,5", {{0, "A"}, {1000, "Chaud"}, {2000, "A"}}},
  };
  for (const Case& c : cases) {
    PagesRig r;
    r.source.value = c.value;
    r.turns.SetPages({Named("A", 1), Named("Chaud", 1, "%%val > 70")});
    r.RunUntil(2'500);
    EXPECT_EQ(r.switches, c.expected) << c.name;
  }
}

TEST(PageTurns, AllConditionsFalseShowTheCurrentLinesOrABlankPageAndTheLoopSleeps) {
  // The same lines without pages: how often the loop wakes for the display's own needs.
  PagesRig alone;
  alone.engine.ApplyLines({"Lignes", "", "", ""}, {"1", "1", "1", "1"});
  alone.RunUntil(60'000);
  for (const bool current : {true, false}) {
    PagesRig r;
    // 10 is neither above 50 nor below 5, so neither page may show.
    r.source.value = "10";
    r.source.changesAtNs = kNeverNs;  // a value that never moves
    if (current) r.turns.SetCurrentLines({"Lignes", "", "", ""}, {"1", "1", "1", "1"});
    r.turns.SetPages({Named("A", 1, "%%val > 50"), Named("B", 1, "%%val < 5")});
    r.RunUntil(60'000);
    EXPECT_EQ(r.FirstLine(), current ? "Lignes" : "") << current;
    // The fallback is put up once and not again each time the conditions are found false.
    EXPECT_EQ(r.switches.size(), 1u) << current;
    // Settled: the loop wakes as seldom as with the lines alone, not at each of the grid's
    // 600 ticks.
    EXPECT_LE(r.ticks, alone.ticks + 1) << current;
  }
}

// "%%step": a value that moves at set moments; it says when, or (as a source that cannot
// tell) that it may move at every tick. It counts its reads.
class StepSource : public Source {
 public:
  // The clock is kept by reference and must outlive the source; reads and changes are both timed
  // on it.
  StepSource(const FakeClock& clock, bool saysWhen) : clock_(clock), saysWhen_(saysWhen) {}

  // Must be in ascending order: Read keeps the last step already reached, and NextChangeNs returns
  // the first one after the last read.
  std::vector<std::pair<std::int64_t, std::string>> steps;  // from when, in ms, what it is
  int reads = 0;

  // The rules are static because the span returned only points at them.
  std::span<const TokenRule> Tokens() const override {
    static constexpr TokenRule kRules[] = {{"%%step"}};
    return kRules;
  }
  bool BeginLine() override { return true; }
  // At 4'500 ms, with the steps of the test below, this gives "45". Before the first step it gives
  // an empty text. The view points into steps, which must stay unchanged while it is in use.
  std::string_view Read(std::size_t, int) override {
    ++reads;
    readNs_ = clock_.now;
    std::string_view value;
    for (const auto& [fromMs, text] : steps)
      if (fromMs * kMs <= clock_.now) value = text;
    return value;
  }
  // Counted from the last read, not from now: a step passed since then gives a time already
  // behind, so the value is known to be stale. After a read at 2'600 ms the answer is 4'000.
  std::int64_t NextChangeNs(std::size_t, std::int64_t nowNs) const override {
    // Now means it may have moved already. That is the answer of a source that cannot tell, and of
    // one not yet read.
    if (!saysWhen_ || readNs_ < 0) return nowNs;
    for (const auto& step : steps)
      if (step.first * kMs > readNs_) return step.first * kMs;
    return kNeverNs;
  }

 private:
  const FakeClock& clock_;
  bool saysWhen_;
  // Negative for no read yet; 0 is a real moment, the first tick of the test.
  std::int64_t readNs_ = -1;
};

// A condition is expanded again only when its value can have changed since the last look;
// the turns stay those of a look at every tick, frame for frame.
TEST(PageTurns, ConditionsAreLookedAtOnlyWhenTheirValuesCanHaveChanged) {
  const struct Case {
    const char* name;
    const char* condition;
    const char* line;            // the conditional page's first line
    int pauseFromMs, pauseToMs;  // a goodbye page reading the value meanwhile; 0, 0: none
    // One look for each of the five steps. -1 leaves the number unchecked where a displayed line
    // reads the value too.
    int reads;                   // the looks when the source says when it moves
  } cases[] = {
      {"a value read by the condition alone", "%%step > 50", "Chaud", 0, 0, 5},
      {"with a hysteresis", "%%step > 50 ~ 10", "Chaud", 0, 0, 5},
      {"the page's own line shows the value", "%%step > 50", "Chaud %%step", 0, 0, -1},
      {"paused while it moves, another line reading it", "%%step > 50", "Chaud", 2'000, 2'600, -1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> trace[2];
    int reads[2] = {};
    // The run without announced changes comes first and is looked at every tick; the bool then
    // serves as index, so trace[0] is the reference for trace[1].
    for (const bool saysWhen : {false, true}) {
      PagesRig r;
      StepSource step(r.clock, saysWhen);
      // The 45 tells the two kinds of condition apart: for "> 50" alone it is false, but with "~
      // 10" a page already held stays until the value is down to 40, so it goes at the 20.
      step.steps = {{0, "10"}, {2'500, "75"}, {4'000, "45"}, {6'200, "20"}, {9'000, "90"}};
      r.registry.Add(step);
      Page hot = Named("Chaud", 1, c.condition);
      hot.lines.templates[0] = c.line;
      r.turns.SetPages({Named("A", 1), hot});
      // The clock is stepped by hand, 121 ticks from 0 to 12'000 ms, so that both runs are sampled
      // at the same moments and can be compared line by line.
      for (std::int64_t ms = 0; ms <= 12'000; ms += 100) {
        r.clock.now = ms * kMs;
        // The value goes from 10 to 75 at 2'500 ms, within the pause, and the goodbye line reads
        // it then. The source now reports no change before 4'000, yet the condition has not seen
        // the 75: the turns must not take another line's read for their own look. The second test
        // keeps the cases without a pause from matching at 0 ms.
        if (ms == c.pauseFromMs && c.pauseToMs > 0) {
          r.turns.Pause(true);
          r.engine.ApplyLines({"Au revoir %%step", "", "", ""}, {"0", "0", "0", "0"});
        }
        if (ms == c.pauseToMs && c.pauseToMs > 0) r.turns.Pause(false);
        r.engine.RefreshTick();
        trace[saysWhen].push_back(std::to_string(ms) + " " + r.ShownName() + ": " + r.FirstLine());
      }
      reads[saysWhen] = step.reads;
    }
    // Time, page and first line agree at each tick, so looking less often has changed nothing on
    // the display.
    EXPECT_EQ(trace[1], trace[0]) << c.name;
    EXPECT_GT(reads[0], 100) << c.name;  // a look at every tick
    if (c.reads >= 0) {
      EXPECT_EQ(reads[1], c.reads) << c.name;
    }
    EXPECT_LT(reads[1], reads[0]) << c.name;
  }
}

// The hysteresis widens the range for a page already held, never for one coming in. With "> 70 ~
// 2", 71 brings it in, 68,5 keeps it, 68 drops it, and 69 is then not enough to bring it back. For
// "= 50 ~ 1" a distance of exactly 1 still holds. A value that is no number drops the page at
// once.
TEST(PageTurns, AValueOnTheEdgeDoesNotMakeThePageFlap) {
  const struct Case {
    const char* condition;
    std::vector<const char*> values;
    std::vector<bool> held;
  } cases[] = {
      {"%%val > 70 ~ 2", {"69", "71", "69", "68,5", "68", "69", "71"}, {0, 1, 1, 1, 0, 0, 1}},
      {"%%val < 10 ~ 1.5", {"10", "9", "11", "11.5", "12", "10", "9.9"}, {0, 1, 1, 0, 0, 0, 1}},
      {"%%val = 50 ~ 1", {"49", "50", "50,8", "51", "51.1", "50.5", "50"}, {0, 1, 1, 1, 0, 0, 1}},
      {"%%val > 70", {"70", "70.01", "70", "71"}, {0, 1, 0, 1}},
      {"%%val > 70 ~ 2", {"71", "?", "69"}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    const auto condition = ParseCondition(c.condition);
    ASSERT_TRUE(condition) << c.condition;
    bool held = false;
    std::vector<bool> seen;
    // The result is both recorded and passed on as the state for the next value; the order of the
    // values therefore matters.
    for (const char* v : c.values) seen.push_back(held = ComparisonHolds(*condition, v, held));
    EXPECT_EQ(seen, c.held) << c.condition;
  }
}

// The value is all that stands before the sign, so it may hold several tokens. Commas serve as
// decimal points, blanks around the sign are optional, and a negative hysteresis or an infinite
// threshold is refused.
TEST(PageTurns, ConditionTexts) {
  using K = PageCondition::Kind;
  const struct Case {
    const char* text;
    bool valid;
    K kind;
    const char* value;
    double threshold, hysteresis;
  } cases[] = {
      {"", true, K::kAlways, "", 0, 0},
      {"  lecture ", true, K::kPlaying, "", 0, 0},
      {"%%cpu_temp > 70 ~ 2", true, K::kAbove, "%%cpu_temp", 70, 2},
      {"%%mem_libre<512", true, K::kBelow, "%%mem_libre", 512, 0},
      {"%%temp1 %%temp2 = -1,5~0,5", true, K::kEqual, "%%temp1 %%temp2", -1.5, 0.5},
      {"%%cpu_temp > chaud", false, K::kAlways, "", 0, 0},
      {"> 70", false, K::kAlways, "", 0, 0},
      {"%%cpu_temp 70", false, K::kAlways, "", 0, 0},
      {"%%cpu_temp > 70 ~ -1", false, K::kAlways, "", 0, 0},
      {"%%cpu_temp > inf", false, K::kAlways, "", 0, 0},
  };
  for (const Case& c : cases) {
    const auto parsed = ParseCondition(c.text);
    ASSERT_EQ(parsed.has_value(), c.valid) << c.text;
    // A refused text has nothing more to compare; the other columns of its row are filler.
    if (!parsed) continue;
    EXPECT_EQ(parsed->kind, c.kind) << c.text;
    EXPECT_EQ(parsed->value, c.value) << c.text;
    EXPECT_DOUBLE_EQ(parsed->threshold, c.threshold) << c.text;
    EXPECT_DOUBLE_EQ(parsed->hysteresis, c.hysteresis) << c.text;
    // Written out and read again, a condition must come back equal, which is what saving it to the
    // page file relies on.
    EXPECT_EQ(ParseCondition(ConditionText(*parsed)), parsed) << c.text;
  }
}

// Playing starts at 2500 ms, in the middle of a turn of A that began at 2000. The turn is not cut
// short: the title page comes at 3000, when it ends.
TEST(PageTurns, WhileThePlayerPlays) {
  PagesRig r;
  bool playing = false;
  r.turns.SetPlaying([&] { return playing; });
  r.turns.SetPages({Named("A", 1), Named("Titre", 1, "lecture")});
  r.RunUntil(2'500);
  playing = true;
  r.RunUntil(5'500);
  EXPECT_EQ(r.switches,
            (std::vector<Switch>{{0, "A"}, {3000, "Titre"}, {4000, "A"}, {5000, "Titre"}}));
}

// The value rises at 1250, between two ticks, so the alert comes at 1300. It holds above 80 - 5 =
// 75, which keeps it on at 78. The 70 set after the tick at 6000 is seen at 6100, and A then gets
// its full three seconds again, up to 9100, rather than what was left of its turn.
TEST(PageTurns, AnAlertInterruptsTheTurnAndStaysUntilItClears) {
  PagesRig r;
  r.settings.backlight = 9;
  r.source.value = "40";
  Page alert = Named("Alerte", 1, "%%val > 80 ~ 5", true);
  alert.blink = true;
  r.turns.SetPages({Named("A", 3), Named("B", 3), alert});
  r.RunUntil(1'250);
  // Mid-turn of A the value rises: the alert shows at the next tick, past its dwell, and the
  // backlight blinks at the user's level.
  r.source.value = "85";
  r.RunUntil(4'000);
  r.source.value = "78";  // inside the hysteresis: still on
  r.RunUntil(6'000);
  r.source.value = "70";
  r.RunUntil(10'000);
  EXPECT_EQ(r.switches,
            (std::vector<Switch>{{0, "A"}, {1300, "Alerte"}, {6100, "A"}, {9100, "B"}}));
  EXPECT_TRUE(r.BacklightSeen(0)) << "dark during the blink";
  EXPECT_TRUE(r.BacklightSeen(9)) << "lit at the user's level";
  // Cleared: the user's level again, and it stays.
  EXPECT_EQ(r.LastBacklight(), 9);
}

// A duration is in eighths of a second, so 16 gives the client's screen two seconds: 4000 to 6000.
// It takes its turn after the last page.
TEST(PageTurns, ClientsScreensTakeTurnsWithThePagesAndTheirAlertsShareTheRule) {
  PagesRig r;
  const int client = r.server.Connect();
  r.server.Receive(client,
                   "hello\nclient_set -name top\nscreen_add s\nscreen_set s -duration 16\n"
                   "widget_add s w string\nwidget_set s w 1 1 Client\n");
  // The client takes its answers, as a live one does.
  r.onTick = [&] { r.server.Sent(client, r.server.Pending(client).size()); };
  r.turns.SetPages({Named("A", 3), Named("B", 1)});
  r.RunUntil(13'000);
  EXPECT_EQ(r.switches, (std::vector<Switch>{{0, "A"},
                                             {3000, "B"},
                                             {4000, "Client"},
                                             {6000, "A"},
                                             {9000, "B"},
                                             {10000, "Client"},
                                             {12000, "A"}}));
  // A client's alert and a page's alert: the first to come holds the display, the other waits.
  r.source.value = "90";
  r.turns.SetPages({Named("A", 1), Named("Alerte", 1, "%%val > 50", true)});
  r.RunUntil(14'000);
  r.server.Receive(client, "screen_set s -priority alert\n");
  // Two seconds is more than the page's dwell of one, so a page that merely took its turn would
  // have given way by now.
  r.RunUntil(16'000);
  EXPECT_EQ(r.FirstLine(), "Alerte");
  // This ends the page's alert, and the client's, waiting since 14'000, gets the display.
  r.source.value = "10";
  r.RunUntil(18'000);
  EXPECT_EQ(r.FirstLine().substr(0, 6), "Client");
}

TEST(PageTurns, PausedTheyLeaveTheDisplayToWhatTheEngineIsGivenAndComeBackAfter) {
  PagesRig r;
  r.turns.SetPages({Named("A", 1), Named("B", 1)});
  r.RunUntil(1'500);
  // Paused before the lines are applied, so that the turns leave them alone. The wait up to 4'000
  // spans more than two dwell times.
  r.turns.Pause(true);
  r.engine.ApplyLines({"Au revoir", "", "", ""}, {"0", "0", "0", "0"});
  r.RunUntil(4'000);
  EXPECT_EQ(r.FirstLine(), "Au revoir");
  r.turns.Pause(false);
  r.RunUntil(4'100);
  // The turns come back with A, although B was up when they were paused.
  EXPECT_EQ(r.FirstLine(), "A");
}

TEST(PageFile, ReadsBackWhatItWrites) {
  Page fromProfile = Named("Horloge", 7, "%%cpu_temp > 70 ~ 2", true);
  fromProfile.blink = true;
  fromProfile.profile = "horloge.ini";
  Page inlined = Named("R\xE9seau", 5, "lecture");
  // Chosen to trip a careless reader of key=value lines: blanks at both ends that must survive, an
  // equals sign inside the text, and an empty line.
  inlined.lines.templates = {" %%ip ", "Lignes = deux", "", "x"};
  const std::string profileText = ProfileFileText(fromProfile.lines);
  const std::string text = PageFileText({fromProfile, inlined});
  EXPECT_NE(text.find("\r\n"), std::string::npos);
  // The page with a profile has its lines fetched through this lookup, from the text made of those
  // same lines, so it can compare equal as a whole page.
  const PageFileRead read = ParsePageFile(text, [&](const std::string& name) {
    return name == "horloge.ini" ? std::optional(profileText) : std::nullopt;
  });
  EXPECT_TRUE(read.problems.empty());
  EXPECT_EQ(read.pages, (std::vector<Page>{fromProfile, inlined}));
}

TEST(PageFile, ABadPageIsLeftOutWithOneMessageAndTheOthersRun) {
  const struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> pages;
    // Words to be found in the single message; an empty list means no message at all.
    std::vector<std::string> problemWords;
  } cases[] = {
      {"a profile that is gone",
       "[page]\r\nnom=Un\r\n[page]\r\nnom=Parti\r\nprofil=parti.ini\r\n[page]\r\nnom=Trois\r\n",
       {"Un", "Trois"},
       {"Parti", "parti.ini", "introuvable"}},
      {"an incomplete profile",
       "[page]\r\nprofil=court.ini\r\n[page]\r\nnom=Deux\r\n",
       {"Deux"},
       {"Page 1", "court.ini", "huit lignes"}},
      {"a condition it cannot read",
       "[page]\r\nnom=Chaud\r\ncondition=%%temp1 chaud\r\n[PAGE]\r\nnom=Deux\r\n",
       {"Deux"},
       {"Chaud", "%%temp1 chaud"}},
      {"comments, blanks and strays are skipped",
       "; pages\r\nnom=avant toute page\r\n\r\n  [page]  \r\n# note\r\nnom = Seule \r\n",
       {"Seule"},
       {}},
      {"more pages than the bound", std::string(), {}, {"plus de 64"}},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    std::vector<std::string> pages = c.pages;
    // An empty text stands for the case built here: three pages over the bound, of which the first
    // 64 are kept. Having no name, they are called by their number, from "Page 1".
    if (text.empty()) {
      for (std::size_t i = 0; i < kMaxPages + 3; ++i) text += "[page]\r\n";
      for (std::size_t i = 0; i < kMaxPages; ++i) pages.push_back("Page " + std::to_string(i + 1));
    }
    // court.ini exists but has two lines, too few for a profile; other names are not found. The
    // two failures are worded differently.
    const PageFileRead read = ParsePageFile(text, [](const std::string& name) {
      return name == "court.ini" ? std::optional<std::string>("1\r\n2\r\n") : std::nullopt;
    });
    std::vector<std::string> names;
    for (const Page& p : read.pages) names.push_back(p.name);
    EXPECT_EQ(names, pages) << c.name;
    // An assert, because problems[0] is read below. Three surplus pages still give one message.
    ASSERT_EQ(read.problems.size(), c.problemWords.empty() ? 0u : 1u) << c.name;
    for (const std::string& word : c.problemWords)
      EXPECT_NE(read.problems[0].find(word), std::string::npos) << c.name << ": " << word;
  }
}

// A missing file is a normal start and stays silent, while one that is there but cannot be used
// gives one message.
TEST(PageFile, AFileThatCannotBeUsedIsToldOnceAndGivesNoPages) {
  const struct Case {
    const char* name;
    std::function<void(FakeFileSystem&, const std::string&)> prepare;
    std::size_t messages;
    std::size_t pages;
  } cases[] = {
      {"missing: no pages, nothing to say", [](FakeFileSystem&, const std::string&) {}, 0, 0},
      {"unreadable",
       [](FakeFileSystem& fs, const std::string& path) {
         fs.files[path] = "[page]\r\n";
         fs.unreadable.insert(path);
       },
       1, 0},
      {"too large",
       [](FakeFileSystem& fs, const std::string& path) {
         // The page header comes on top of the full bound in filler, so the file is just over it.
         fs.files[path] = "[page]\r\n" + std::string(kMaxPagesFileBytes, ';');
       },
       1, 0},
      {"a profile beside it, by its relative name",
       [](FakeFileSystem& fs, const std::string& path) {
         // The relative name is looked up in the program's directory, the absolute one as it
         // stands; both pages must load.
         fs.files[path] = "[page]\r\nprofil=un.ini\r\n[page]\r\nprofil=/ailleurs/deux.ini\r\n";
         fs.files[fs.exeDir + "un.ini"] = ProfileFileText({{"1", "", "", ""}, {}});
         fs.files["/ailleurs/deux.ini"] = ProfileFileText({{"2", "", "", ""}, {}});
       },
       0, 2},
  };
  for (const Case& c : cases) {
    PagesRig r;
    // The files have to be in place before Load, which reads them.
    c.prepare(r.fs, r.turns.FilePath());
    r.turns.Load();
    EXPECT_EQ(r.prompts.messages.size(), c.messages) << c.name;
    EXPECT_EQ(r.turns.Pages().size(), c.pages) << c.name;
  }
}

}  // namespace
}  // namespace pixelune
