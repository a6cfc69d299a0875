/*
 * Follows user-defined variables from their file to the text shown. The first tests take the pure
 * steps apart: parsing and formatting definitions, picking a line, cleaning bytes, rounding, and
 * judging who may write the file. The later ones run UserVariables over fakes: Set or Load gives
 * the definitions, Pump starts what is due and collects what has ended, and Shown or a
 * BuiltinExpander reads the result. Time moves when a test sets the clock, and a finished command
 * has no effect until the next Pump.
 */
#include "sources/user_variables.h"

#include <gtest/gtest.h>

#include "fakes/fakes.h"
#include "sources/builtin.h"

namespace pixelune {
namespace {

using testing::FakeClock;
using testing::FakeCommandRunner;
using testing::FakeFileSystem;
using testing::FakePrompts;
using testing::FakeRegional;
using State = FetchOutcome::State;

constexpr std::int64_t kS = 1'000'000'000;

// Valid sections must survive among faulty ones, with CRLF and bare LF endings mixed. Each faulty
// section breaks one rule: a blank in the name, no type, an unknown type, a missing command, an
// interval of 0, an unknown key, a name used twice, authorities without TLS. A line that is no key
// counts as a ninth problem.
TEST(UserVariablesFile, ReadsEachKindAndLeavesOutWhatIsWrong) {
  const std::string text =
      "; comment\r\n"
      "[cpu]\r\n"
      "type=commande\r\n"
      "commande = cat /sys/x | cut -c1-2 \r\n"
      "intervalle=2\r\ndelai=1\r\nligne=3\r\ndecimales=1\r\nunite=\"\xB0"
      "C\"\r\n"
      "attente=\"\"\r\n"
      "[log]\ntype=fichier\nfichier=/var/log/x\n"
      "[meteo]\ntype=web\nurl=https://a.example/x?b=1\nchamp=current.t\n"
      "[salon]\ntype=mqtt\nhote=broker\nport=8883\ntls=1\nutilisateur=ha\n"
      "fichier_mot_de_passe=/home/u/.mqtt\nsujet=homeassistant/sensor/t/state\n"
      "fichier_ca=maison-ca.pem\n"
      // Each of these is left out, with a line saying why.
      "[bad name]\ntype=commande\ncommande=x\n"
      "[noType]\ncommande=x\n"
      "[alien]\ntype=ftp\n"
      "[empty]\ntype=commande\n"
      "[slow]\ntype=commande\ncommande=x\nintervalle=0\n"
      "[typo]\ntype=commande\ncommande=x\ncomand=y\n"
      "[cpu]\ntype=fichier\nfichier=/x\n"
      "[plain]\ntype=mqtt\nhote=h\nsujet=t\nfichier_ca=ca.pem\n"  // authorities without TLS
      "stray line\n";
  const UserVariablesFile file = ParseUserVariables(text);
  ASSERT_EQ(file.variables.size(), 4u);
  const UserVariable& cpu = file.variables[0];
  EXPECT_EQ(cpu.name, "cpu");
  // Still the first [cpu]: the later section of the same name is reported and does not replace it.
  EXPECT_EQ(cpu.kind, "commande");
  // The pipe and inner blanks are kept, the blank at the end of the line is dropped.
  EXPECT_EQ(cpu.command, "cat /sys/x | cut -c1-2");
  EXPECT_EQ(cpu.intervalS, 2);
  EXPECT_EQ(cpu.timeoutS, 1);
  EXPECT_EQ(cpu.line, 3);
  EXPECT_EQ(cpu.decimals, 1);
  EXPECT_EQ(cpu.unit,
            "\xB0"
            "C");
  // An empty pair of quotes asks for an empty placeholder, which differs from leaving the key out:
  // that gives "-", as [log] shows below.
  EXPECT_EQ(cpu.placeholder, "");
  EXPECT_EQ(file.variables[1].path, "/var/log/x");
  EXPECT_EQ(file.variables[1].placeholder, "-");
  EXPECT_EQ(file.variables[2].url, "https://a.example/x?b=1");
  EXPECT_EQ(file.variables[2].field, "current.t");
  const UserVariable& salon = file.variables[3];
  EXPECT_EQ(salon.host, "broker");
  EXPECT_EQ(salon.port, 8883);
  EXPECT_TRUE(salon.tls);
  EXPECT_EQ(salon.user, "ha");
  EXPECT_EQ(salon.passwordFile, "/home/u/.mqtt");
  EXPECT_EQ(salon.topic, "homeassistant/sensor/t/state");
  EXPECT_EQ(salon.caFile, "maison-ca.pem");
  // The exact count catches a section reported twice; the loop after it catches one not named.
  ASSERT_EQ(file.problems.size(), 9u);
  for (const char* named : {"[bad name]", "[noType]", "[alien]", "[empty]", "[slow]", "[typo]",
                            "[cpu]", "[plain]", "stray"})
    EXPECT_TRUE(std::any_of(file.problems.begin(), file.problems.end(), [&](const std::string& p) {
      return p.find(named) != p.npos;
    })) << named;
}

// The values are those a careless writer would lose: quotes and a semicolon inside a command, a
// unit that starts with a blank, an empty placeholder and one that begins with a quote.
TEST(UserVariablesFile, WritesCrLfThatReadsBackTheSame) {
  UserVariable a{.name = "a", .kind = "commande", .command = "echo \"x\" ; date"};
  a.unit = " W";  // blanks kept by quotes
  a.placeholder = "";
  a.decimals = 0;
  UserVariable b{.name = "b",
                 .kind = "mqtt",
                 .host = "h",
                 .port = 1884,
                 .tls = true,
                 .caFile = "/etc/pixelune/ca.pem",
                 .topic = "t/#",
                 .field = "x.0"};
  b.intervalS = 30;
  b.line = 2;
  b.placeholder = "\"q";
  const std::string bytes = FormatUserVariables({a, b});
  // Also fails when there is no line break at all, since npos + 1 wraps to 0. A match means the
  // first break has a byte before it, which the loop reads at at - 1.
  EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1);
  for (std::size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1))
    EXPECT_EQ(bytes[at - 1], '\r');
  const UserVariablesFile back = ParseUserVariables(bytes);
  // The message is built only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(back.problems.empty()) << back.problems.front();
  ASSERT_EQ(back.variables.size(), 2u);
  EXPECT_EQ(back.variables[0], a);
  EXPECT_EQ(back.variables[1], b);
}

TEST(UserVariableValues, LinesAndBytesAsTheDisplayTakesThem) {
  const struct {
    std::string_view text;
    int line;
    std::optional<std::string_view> want;
  } lines[] = {
      {"a\nb\n", 1, "a"},    {"a\r\nb\r\n", 2, "b"}, {"a\rb", 2, "b"}, {"a\n", 2, std::nullopt},
      {"", 1, std::nullopt}, {"\n\nc", 3, "c"},      {"\nx", 1, ""},
  };
  for (const auto& c : lines) EXPECT_EQ(LineOf(c.text, c.line), c.want) << c.text;

  EXPECT_EQ(ValueText("21 \xC2\xB0"
                      "C"),
            "21 \xB0"
            "C");                              // UTF-8 converted
  EXPECT_EQ(ValueText("caf\xE9"), "caf\xE9");  // not UTF-8: as it is
  EXPECT_EQ(ValueText("\xC3"), "\xC3");        // a sequence cut short
  // The length is given because the text holds a NUL, which would end a plain literal. Tab,
  // escape, DEL and NUL each become one blank, so the ten bytes stay ten.
  EXPECT_EQ(ValueText(std::string("a\tb\x1B[0m\x7F\0z", 10)), "a b [0m  z");
  EXPECT_EQ(ValueText(std::string(5000, 'x')).size(), kMaxUserValueBytes);
}

// A number is rounded and written with the regional separator; either separator is accepted on
// input, and blanks around it go. A result that rounds to zero loses its minus sign. Text that is
// no number, "inf" included, keeps its form but still gets the unit, which is joined as written: "
// W" brings its own blank.
TEST(UserVariableValues, DecimalsAndUnitThroughTheRegionalSeparator) {
  FakeRegional fr;  // ","
  const struct {
    int decimals;
    std::string unit, value, want;
  } cases[] = {
      {1,
       "\xB0"
       "C",
       "21.45",
       "21,4\xB0"
       "C"},  // halves to even, on the exact value
      {1, "", "21.46", "21,5"},
      {0, "%", " 37,6 ", "38%"},
      {2, "", "-0.001", "0,00"},
      {3, "", "+4", "4,000"},
      {1, " W", "high", "high W"},  // not a number: as it came
      {1, "", "1.2.3", "1.2.3"},
      {1, "", "inf", "inf"},
      {-1, "", "21.456", "21.456"},  // no decimals asked: untouched
  };
  for (const auto& c : cases) {
    UserVariable v{.name = "x", .kind = "commande", .command = "c"};
    v.decimals = c.decimals;
    v.unit = c.unit;
    EXPECT_EQ(ShownText(v, {State::kValue, c.value}, fr), c.want) << c.value;
  }
  UserVariable v{.name = "x", .kind = "commande", .command = "c"};
  v.unit = "W";
  // Neither the placeholder nor the error mark takes the unit, and the reason for the error is not
  // shown in place of the value.
  EXPECT_EQ(ShownText(v, {}, fr), "-");
  EXPECT_EQ(ShownText(v, {State::kError, "why"}, fr), "?");
}

// An empty string means the file may be used, and a missing file is no reason to refuse. Otherwise
// the text names the path, with the command to run when rights or owner are at fault.
TEST(UserVariablesFile, RefusedUnlessOwnedAndWritableByNoOneElse) {
  FakeFileSystem fs;
  const std::string path = fs.exeDir + kUserVariablesFileName;
  fs.files[path] = "";
  EXPECT_EQ(PrivateFileRefusal(fs, path), "");
  EXPECT_EQ(PrivateFileRefusal(fs, "/nothing"), "");
  fs.owners[path] = {.regular = true, .ownerTrusted = true, .othersMayWrite = true};
  EXPECT_NE(PrivateFileRefusal(fs, path).find("chmod go-w " + path), std::string::npos);
  fs.owners[path] = {.regular = true, .ownerTrusted = false};
  EXPECT_NE(PrivateFileRefusal(fs, path).find("chown"), std::string::npos);
  fs.owners[path] = {.regular = false, .ownerTrusted = true};
  EXPECT_NE(PrivateFileRefusal(fs, path).find(path), std::string::npos);
}

// A run's variables over fakes: commands answer when the test says.
struct Rig {
  FakeClock clock;
  FakeFileSystem fs;
  FakeCommandRunner commands;
  FakePrompts prompts;
  FakeRegional regional;
  // Declared last because it keeps pointers and references to the fakes above: it is built after
  // them and destroyed before them.
  UserVariables vars{{.clock = &clock, .fs = &fs, .commands = &commands}, prompts, regional};

  void Pump() { vars.Pump(); }
  std::string Shown(std::string_view name) { return vars.Shown(name).value_or("<none>"); }
  // The clock must be set before the pump, which judges what is due and what has timed out by it.
  void At(std::int64_t ns) {
    clock.now = ns;
    Pump();
  }
};

UserVariable Command(std::string name, std::string command) {
  return {.name = std::move(name), .kind = "commande", .command = std::move(command)};
}

// Runs start at 5, 15, 25, 35 and 45 s: the interval of 10 s counts from a run's start, not its
// end. The runs at 15, 25 and 35 fail in different ways and the one at 45 works again, so one
// message and one notice are expected in all.
TEST(UserVariableSource, PlaceholderThenValueKeptWhileTheNextRunsAndOneMessagePerChange) {
  Rig r;
  r.clock.now = 5 * kS;
  r.vars.Set({Command("t", "sensors")});
  EXPECT_EQ(r.vars.NextDueNs(), 0);  // the first run at once
  r.Pump();
  ASSERT_EQ(r.commands.runs.size(), 1u);
  EXPECT_EQ(r.commands.runs[0]->command, "sensors");
  EXPECT_EQ(r.Shown("t"), "-");
  EXPECT_EQ(r.vars.NextDueNs(), 10 * kS);  // its timeout, 5 s
  // Finish alone changes nothing shown; the pump one nanosecond later collects the answer and
  // keeps its first line.
  r.commands.Finish("41\nrest\n");
  r.At(5 * kS + 1);
  EXPECT_EQ(r.Shown("t"), "41");
  EXPECT_EQ(r.vars.NextDueNs(), 15 * kS);  // every 10 s from its start
  r.At(15 * kS);
  EXPECT_EQ(r.commands.Running(), 1);
  EXPECT_EQ(r.Shown("t"), "41");  // the last good value while the next runs
  r.At(18 * kS);
  EXPECT_EQ(r.commands.runs.size(), 2u);  // one at a time

  // Failures of every sort: one message for the change, none for the runs after it.
  r.commands.Finish("42\n", "warning: x\n");
  r.At(19 * kS);
  // The output was "42", yet text on the error stream makes the run a failure, and the mark
  // replaces the last good value 41.
  EXPECT_EQ(r.Shown("t"), "?");
  ASSERT_EQ(r.prompts.messages.size(), 1u);
  EXPECT_NE(r.prompts.messages[0].text.find("%%u_t"), std::string::npos);
  EXPECT_NE(r.prompts.messages[0].text.find("warning: x"), std::string::npos);
  r.At(25 * kS);
  r.commands.Finish("", "", 2);
  r.At(26 * kS);
  r.At(35 * kS);  // never ends: killed at its timeout
  r.At(40 * kS);
  EXPECT_TRUE(r.commands.runs[3]->killed);
  EXPECT_EQ(r.Shown("t"), "?");
  EXPECT_EQ(r.prompts.messages.size(), 1u);
  r.At(45 * kS);
  r.commands.Finish("43\n");
  r.At(46 * kS);
  EXPECT_EQ(r.Shown("t"), "43");
  EXPECT_EQ(r.prompts.notices.size(), 1u);  // back: a notice, not a box
  EXPECT_EQ(r.prompts.messages.size(), 1u);
}

TEST(UserVariableSource, ACommandThatCannotRunIsOneMessageAndTheMark) {
  Rig r;
  r.commands.refuse = "trop de processus";
  r.vars.Set({Command("t", "x")});
  // Four attempts, at 0, 10, 20 and 30 s, are all refused, and the one message comes from the
  // first.
  for (int s = 0; s < 40; s += 10) r.At(s * kS);
  EXPECT_EQ(r.Shown("t"), "?");
  ASSERT_EQ(r.prompts.messages.size(), 1u);
  EXPECT_NE(r.prompts.messages[0].text.find("trop de processus"), std::string::npos);
}

TEST(UserVariableSource, TokensLongestFirstAndATickOnlyWhenAValueChanged) {
  Rig r;
  r.vars.Set({Command("a", "ca"), Command("ab", "cab")});
  BuiltinExpander expander({.user = &r.vars});
  // The longest defined name wins, so "%%u_abc" is the value of "ab" followed by "c". A prefix
  // with no known name stays as typed.
  EXPECT_EQ(expander.Expand("%%u_ab|%%u_a|%%u_abc|%%u_"), "-|-|-c|%%u_");
  r.Pump();
  // Set on the run itself because two are going at once; runs follow the order of the definitions,
  // so 0 is "a".
  r.commands.runs[0]->result.out = "1\n";
  r.commands.runs[0]->over = true;
  // The command has ended but has not been collected, so there is nothing new to draw yet.
  EXPECT_EQ(expander.NextChangeNs("%%u_a", 0), kNeverNs);
  r.Pump();
  EXPECT_EQ(expander.NextChangeNs("%%u_a", 7), 7);  // a new value to show
  EXPECT_EQ(expander.Expand("%%u_ab|%%u_a"), "-|1");
  // Expand has shown the new value in the meantime, which clears the pending change.
  EXPECT_EQ(expander.NextChangeNs("%%u_a", 7), kNeverNs);
  // A value is never searched for the built-in tokens, which come before.
  r.commands.runs[1]->result.out = "%%date\n";
  r.commands.runs[1]->over = true;
  r.Pump();
  EXPECT_EQ(expander.Expand("%%u_ab"), "%%date");
}

TEST(UserVariableSource, NewDefinitionsKeepTheUnchangedAndRestartTheOthers) {
  Rig r;
  r.vars.Set({Command("a", "ca"), Command("b", "cb")});
  r.Pump();
  r.commands.runs[0]->result.out = "A\n";
  r.commands.runs[0]->over = true;
  r.Pump();
  int waitChanges = 0;
  const Subscription waits = r.vars.OnWaitChanged([&] { ++waitChanges; });
  UserVariable b2 = Command("b", "cb2");
  // The order is swapped as well: "a" is recognised by its definition, not its position, and keeps
  // its value without a new run. "b" has another command, so its run is killed at once and the new
  // one waits for the next pump.
  r.vars.Set({b2, Command("a", "ca")});
  EXPECT_EQ(waitChanges, 1);
  EXPECT_EQ(r.Shown("a"), "A");
  EXPECT_TRUE(r.commands.runs[1]->killed);  // the old "b" run ends with it
  r.Pump();
  EXPECT_EQ(r.commands.runs.back()->command, "cb2");
  r.vars.Set({});
  // A removed variable has no value at all, not even its placeholder.
  EXPECT_EQ(r.vars.Shown("a"), std::nullopt);
  EXPECT_TRUE(r.vars.Tokens().empty());
}

TEST(UserVariableSource, FileLinesAtTheInterval) {
  Rig r;
  UserVariable v{.name = "f", .kind = "fichier", .path = "/run/caf\xE9"};
  v.line = 2;
  v.intervalS = 3;
  r.fs.files["/run/caf\xC3\xA9"] = "first\r\nsecond \x01line\r\nthird";  // named in UTF-8
  // Reads now return four bytes at a time, so the wanted line arrives in several pieces.
  r.fs.pieceSize = 4;
  r.vars.Set({v});
  r.At(0);
  EXPECT_EQ(r.Shown("f"), "second  line");
  r.fs.files["/run/caf\xC3\xA9"] = "only one";
  r.At(2 * kS);
  EXPECT_EQ(r.Shown("f"), "second  line");  // not yet due
  r.At(3 * kS);
  // The file is readable but has no second line, which counts as a failure. Its removal afterwards
  // is another cause of the same state, so the total stays at one message.
  EXPECT_EQ(r.Shown("f"), "?");
  r.fs.files.erase("/run/caf\xC3\xA9");
  r.At(6 * kS);
  EXPECT_EQ(r.prompts.messages.size(), 1u);
}

TEST(UserVariableSource, TheFileIsReadOnlyWhenPrivateAndABadOneKeepsWhatRuns) {
  Rig r;
  const std::string path = r.fs.exeDir + kUserVariablesFileName;
  EXPECT_TRUE(r.vars.Load());  // no file: no variables, nothing said
  EXPECT_TRUE(r.prompts.messages.empty());
  r.fs.files[path] = "[a]\r\ntype=commande\r\ncommande=ca\r\n[b]\r\ntype=x\r\n";
  // A faulty section does not make the load fail: "a" is taken and [b] is reported.
  EXPECT_TRUE(r.vars.Load());
  ASSERT_EQ(r.vars.Definitions().size(), 1u);
  ASSERT_EQ(r.prompts.messages.size(), 1u);  // [b] is named
  EXPECT_NE(r.prompts.messages[0].text.find("[b]"), std::string::npos);
  r.fs.files[path] = "[c]\r\ntype=commande\r\ncommande=rm -rf ~\r\n";
  r.fs.owners[path] = {.regular = true, .ownerTrusted = true, .othersMayWrite = true};
  // A refused file leaves the definitions in place. It defines "c", so finding "a" below proves
  // its content was not taken.
  EXPECT_FALSE(r.vars.Load());
  EXPECT_EQ(r.vars.Definitions().front().name, "a");
  EXPECT_NE(r.prompts.messages.back().text.find("chmod go-w"), std::string::npos);
  // Lifts the ownership refusal, so that the next failure comes from reading.
  r.fs.owners.erase(path);
  r.fs.unreadable.insert(path);
  EXPECT_FALSE(r.vars.Load());
  EXPECT_EQ(r.vars.Definitions().front().name, "a");

  r.fs.unreadable.clear();
  // An empty string means the file was written; Load then takes "z" from it in place of "a".
  EXPECT_EQ(r.vars.Save({Command("z", "cz")}), "");
  EXPECT_TRUE(r.vars.Load());
  EXPECT_EQ(r.vars.Definitions().front().name, "z");
}

}  // namespace
}  // namespace pixelune
