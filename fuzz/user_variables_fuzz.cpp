// The user's variables file: whatever it holds, what is kept can run as written and is
// written back to a file that reads the same; loading it says at most one thing and runs
// nothing until the loop pumps.
#include "common/text_lines.h"
#include "fakes/fakes.h"
#include "fuzz_check.h"
#include "sources/user_variables.h"

using namespace pixelune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const UserVariablesFile file = ParseUserVariables(bytes);
  FUZZ_CHECK(file.variables.size() <= kMaxUserVariables);
  for (std::size_t i = 0; i < file.variables.size(); ++i) {
    const UserVariable& v = file.variables[i];
    FUZZ_CHECK(UserVariableProblem(v).empty());
    FUZZ_CHECK(ValidUserVariableName(v.name));
    for (std::size_t j = 0; j < i; ++j) FUZZ_CHECK(file.variables[j].name != v.name);
    for (const std::string* text : {&v.command, &v.path, &v.unit, &v.placeholder, &v.field})
      FUZZ_CHECK(text->find_first_of("\r\n") == std::string::npos);
  }
  for (const std::string& p : file.problems) FUZZ_CHECK(!p.empty());

  const std::string written = FormatUserVariables(file.variables);
  for (std::size_t at = written.find('\n'); at != std::string::npos;
       at = written.find('\n', at + 1))
    FUZZ_CHECK(at > 0 && written[at - 1] == '\r');
  const UserVariablesFile back = ParseUserVariables(written);
  FUZZ_CHECK(back.problems.empty());
  FUZZ_CHECK(back.variables == file.variables);

  testkit::FakeFileSystem fs;
  testkit::FakePrompts prompts;
  testkit::FakeClock clock;
  testkit::FakeCommandRunner commands;
  testkit::FakeRegional regional;
  fs.files[fs.exeDir + kUserVariablesFileName] = bytes;
  UserVariables vars({.clock = &clock, .fs = &fs, .commands = &commands}, prompts, regional);
  FUZZ_CHECK(vars.Load());
  FUZZ_CHECK(vars.Definitions() == file.variables);
  FUZZ_CHECK(prompts.messages.size() == (file.problems.empty() ? 0u : 1u));
  FUZZ_CHECK(commands.runs.empty());
  for (const UserVariable& v : file.variables) FUZZ_CHECK(vars.Shown(v.name) == v.placeholder);

  // The same bytes as a command's output: one line of display text.
  const std::string value = ValueText(LineOf(bytes, 1).value_or(""));
  FUZZ_CHECK(value.size() <= kMaxUserValueBytes);
  for (char c : value) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  return 0;
}
